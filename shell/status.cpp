// The status line at the foot of the screen, and the quit question.
#include <stdlib.h>
#include <string.h>
#include "shell.h"
#include "ui.h"
#include "../model/model.h"

char mystring[80];

// Whether the memory screen at (x, y) holds the top h rows of b already.
static int ScreenHolds(BITMAP *b, int x, int y, int h)
{
   if (!is_memory_bitmap(screen) || bitmap_color_depth(screen) != bitmap_color_depth(b) || x + b->w > screen->w ||
       y + h > screen->h)
      return 0;
   int pixel = (bitmap_color_depth(b) + 7) / 8;
   for (int r = 0; r < h; r++)
      if (memcmp(screen->line[y + r] + x * pixel, b->line[r], b->w * pixel) != 0)
         return 0;
   return 1;
}

/* Status: shows msg on the status line; it stays until the next call. A
   message the line shows already is not drawn again, so a command that says
   the same in every pass of a drag costs nothing. */
void Status(const char *msg)
{
   clear_bitmap(bmpStatus);
   textout_ex(bmpStatus, font, msg, 2, 2, 0xFFFF, -1);
   rect(bmpStatus, 0, 0, 599, 11, makecol(0, 128, 255));
   if (ScreenHolds(bmpStatus, 0, 588, 12))
      return;
   scare_mouse();
   blit(bmpStatus, screen, 0, 0, 0, 588, 600, 12);
   unscare_mouse();
}

/* AskQuit: with changes not saved, the question says so instead of the
   general reminder. */
int AskQuit(void)
{
   DrawButton(BTN_QUIT, -1);
   int modified = ModelModified();
   if (ui.alert("Are you sure you want to quit?", modified ? "(The model has" : "(Make sure that you have saved",
                modified ? "unsaved changes!)" : "your work!)", "&OK", "&Cancel", 'o', 'c') == 1)
      return -1;
   ui.rest(500);
   DrawButton(BTN_QUIT, 0);
   return 0;
}

void ConfirmQuit(void)
{
   if (AskQuit())
      exit(0);
}
