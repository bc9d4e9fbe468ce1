// The console view in the editor: the switch between the two views, the VRAM the console view reads, and its settings dialog.
#include <stdio.h>
#include "shell.h"
#include "ui.h"
#include "../render/console.h"
#include "../textures/textures.h"

char str_conlight[3][FIELDBYTES], str_conambient[3][FIELDBYTES], str_connear[FIELDBYTES];

// The widths of the width buttons, in button order (CON_W256 ..).
static const int conwidths[NUMCONWIDTHS] = {256, 320, 368, 512, 640};

static unsigned short vram[VRAMW * VRAMH];   // the console's VRAM as the pages fill it
static int vramstale = 1;                    // non-zero: the pages changed since vram was made

void PagesChanged(void)
{
   vramstale = 1;
}

/* EditorVram: the VRAM of the texture pages as they stand, made again only
   after they changed: making it quantises pages made from pictures, which
   takes far longer than a frame. The one place the editor's console view
   takes its VRAM from. */
static const unsigned short *EditorVram(void)
{
   if (vramstale) {
      BuildVram(vram);
      vramstale = 0;
   }
   return vram;
}

void InitConsoleView(void)
{
   consoleview = 0;
   ConsoleDefaults(&consolesettings);
   consolevram = EditorVram;
   vramstale = 1;
}

void SwitchConsoleView(void)
{
   consoleview = consoleview ? 0 : -1;
}

int ConsoleViewCmd(void)
{
   SwitchConsoleView();
   DrawButton(BTN_CONSOLE, consoleview);
   if (consoleview) {
      // The settings are on the same button: say where, as nothing else shows it.
      snprintf(mystring, sizeof mystring, "Console view, %d x %d (right click its button for the settings).",
               consolesettings.width, consolesettings.height);
      Status(mystring);
   } else {
      Status("Editor's view.");
   }
   return 1;
}

void PutConsoleDlgVals(const ConsoleSettings *s)
{
   for (int k = 0; k < NUMCONWIDTHS; k++)
      DialogChoose(dlg_console, CON_W256 + k, s->width == conwidths[k]);
   DialogChoose(dlg_console, CON_H240, s->height == 240);
   DialogChoose(dlg_console, CON_H480, s->height == 480);
   for (int c = 0; c < 3; c++) {
      snprintf(str_conlight[c], FIELDBYTES, "%d", s->lightcolour[c]);
      snprintf(str_conambient[c], FIELDBYTES, "%d", s->ambient[c]);
   }
   snprintf(str_connear, FIELDBYTES, "%d", s->nearlimit);
   DialogChoose(dlg_console, CON_DITHER, s->dither != 0);
}

/* GetConsoleDlgVals: the dialog's values into s, each checked as it is
   read; at the first refused one the rest stay as they were and the status
   line says why. The caller keeps its settings until all are taken. */
int GetConsoleDlgVals(ConsoleSettings *s)
{
   static const char *const channel[3] = {"red", "green", "blue"};
   int k;
   for (k = 0; k < NUMCONWIDTHS && !DialogChosen(dlg_console, CON_W256 + k); k++)
      ;
   if (k == NUMCONWIDTHS) {
      Status("Please set one of the Width radio buttons!");
      return 1;
   }
   s->width = conwidths[k];
   if (!DialogChosen(dlg_console, CON_H240) && !DialogChosen(dlg_console, CON_H480)) {
      Status("Please set one of the Height radio buttons!");
      return 1;
   }
   s->height = DialogChosen(dlg_console, CON_H480) ? 480 : 240;
   for (int c = 0; c < 6; c++) {
      int *v = c < 3 ? &s->lightcolour[c] : &s->ambient[c - 3];
      ReadDialogInt(c < 3 ? str_conlight[c] : str_conambient[c - 3], v);
      if ((unsigned)*v > 255) {
         snprintf(mystring, sizeof mystring, "Invalid %s %s - must be between 0 and 255 !",
                  c < 3 ? "light" : "ambient", channel[c % 3]);
         Status(mystring);
         return 1;
      }
   }
   ReadDialogInt(str_connear, &s->nearlimit);
   if ((unsigned)s->nearlimit > 65535) {
      Status("Invalid near limit - must be between 0 and 65535 !");
      return 1;
   }
   s->dither = DialogChosen(dlg_console, CON_DITHER);
   return 0;
}

/* ConsoleSettingsFlow: shown again while a value is refused; the settings
   change only with "OK" (or Return) once every value passes. The button
   shows pressed while the dialog is up, then as the view stands. */
int ConsoleSettingsFlow(void)
{
   DrawButton(BTN_CONSOLE, -1);
   PutConsoleDlgVals(&consolesettings);
   int changed = 0;
   for (;;) {
      if (ui.popup_dialog(dlg_console, CON_LIGHTR) != CON_OK)
         break;
      ConsoleSettings s = consolesettings;
      if (GetConsoleDlgVals(&s) == 0) {
         consolesettings = s;
         snprintf(mystring, sizeof mystring, "Console view settings: %d x %d, dither %s.", s.width, s.height,
                  s.dither ? "on" : "off");
         Status(mystring);
         changed = 1;
         break;
      }
   }
   DrawButton(BTN_CONSOLE, consoleview);
   return changed;
}
