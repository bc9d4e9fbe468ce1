// Key presses and what has used them up: once-per-press keys, and keys that answered a question.
#include <string.h>
#include "shell.h"
#include "ui.h"

void KeysInit(Keys *k, int heldspent)
{
   for (int i = 0; i < KEY_MAX; i++)
      k->spent[i] = heldspent && key[i];
   k->modals = uimodals;
}

// Keys held since the last question ended answered it.
static void CatchUp(Keys *k)
{
   if (k->modals == uimodals)
      return;
   for (int i = 0; i < KEY_MAX; i++)
      if (uiheld[i] && key[i])
         k->spent[i] = 1;
   k->modals = uimodals;
}

void KeysWatch(Keys *k)
{
   CatchUp(k);
   for (int i = 0; i < KEY_MAX; i++)
      if (!key[i])
         k->spent[i] = 0;
}

int KeyDown(Keys *k, int which)
{
   CatchUp(k);
   if (!key[which]) {
      k->spent[which] = 0;
      return 0;
   }
   return !k->spent[which];
}

int KeyOnce(Keys *k, int which)
{
   if (!KeyDown(k, which))
      return 0;
   k->spent[which] = 1;
   return 1;
}
