// The editor's entry point: start-up in its fixed order, then the endless main loop.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "shell.h"
#include "desk.h"
#include "rescue.h"
#include "ui.h"
#include "log.h"
#include "../model/model.h"
#include "../render/render.h"
#include "../render/zbpoly3d.h"
#include "../formats/formats.h"
#include "../textures/textures.h"

/* GraphicsModeFailed: one line on the text screen saying why there is no
   screen, then exit status 1. The library gives no reason when it finds no
   display at all, so that case is named from the environment. */
static void GraphicsModeFailed(void)
{
   const char *display = getenv("DISPLAY");
   if (allegro_error[0])
      printf("Vyk cannot open its screen: %s\n", allegro_error);
   else if (display == NULL || display[0] == '\0')
      printf("Vyk cannot open its screen: no display (DISPLAY is not set).\n");
   else
      printf("Vyk cannot open its screen: no display at %s.\n", display);
   fflush(stdout);
   exit(1);
}

int main(int argc, char **argv)
{
   LogStart();
   // The options first: a usage error or --help needs no display.
   DeskOptions opts;
   char err[160];
   argc = ParseOptions(argc, argv, &opts, err, sizeof(err));
   if (argc < 0) {
      fprintf(stderr, "vyk: %s\n\n", err);
      PrintUsage(stderr);
      return 64;
   }
   if (opts.help) {
      PrintUsage(stdout);
      return 0;
   }
   EndingSignalsToThread();
   // File names as the desktop has them: the library's text in UTF-8, so
   // the selector lists and opens names beyond ASCII and the font shows
   // them. Every text buffer the library edits is sized for it.
   set_uformat(U_UTF8);
   if (allegro_init() != 0)
      GraphicsModeFailed();
   check_cpu();
   install_timer();
   install_keyboard();
   install_mouse();
   set_color_depth(16);
   int r = OpenScreen(&opts);
   fprintf(stderr, "set_gfx_mode returned %d\n", r);
   fprintf(stderr, "allegro_error is %s\n", allegro_error);
   if (r < 0)
      GraphicsModeFailed();
   printf("set_gfx_mode returned %d\n", r);
   printf("allegro_error is %s\n", allegro_error);
   WatchDisplay();

   CreateBitmaps();
   RescueStart();

   datafile = LoadDatafile();
   if (!datafile) {
      int c = makecol(255, 128, 0);
      textout_ex(screen, font, "Error - a file required for this program was not found!", 2, 2, c, -1);
      textout_ex(screen, font, "Datafile vyk.dat must reside in the same directory as this program.", 2, 12, c, -1);
      ui.rest(6600);
      exit(3);
   }

   font = (FONT *)datafile[45].dat;
   gui_fg_color = 0xFFFF;
   gui_bg_color = makecol(96, 96, 96);
   InitDialogColours();
   mycamera = Camera{{0.1f, 0.1f, -15.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
   InitTexturePages();
   asktimplace = AskTimPlace;
   asknormals = AskNormals;
   editcol[0] = editcol[1] = editcol[2] = 0.5f;
   cursor[0] = cursor[1] = cursor[2] = 0.0f;

   numbuttons = InitButtons();
   numzones = InitZones();
   fprintf(stderr, "No of buttons: %d\n", numbuttons);
   fprintf(stderr, "No of zones:   %d\n", numzones);

   // Text without a background; the old name is kept for the text calls that take no colour.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
   text_mode(-1);
#pragma GCC diagnostic pop
   DrawBackGround();
   DrawRGB();

   grid = snaptogrid = snaptovert = 0;
   gridcol = 0x630C;
   numselected = 0;
   polyselected = -1;
   edwin[1] = EditWindow{1, 1.0f, 0.0f, 0.0f};
   edwin[2] = EditWindow{2, 1.0f, 0.0f, 0.0f};
   perspzoom = 15.0f;
   fullscreen = 0.0f;
   InitConsoleView();

   // The chosen views and zooms.
   DrawButton(BTN_VIEW1, -1);
   DrawButton(BTN_VIEW2 + 1, -1);
   DrawButton(BTN_ZOOM1 + 4, -1);
   DrawButton(BTN_ZOOM2 + 4, -1);
   DrawPolyProps();

   LoopState ls;
   InitLoopState(&ls);
   // A model named at start-up loads as one chosen with "Load" does, and the
   // file selector then opens on it. A texture list after it loads as one
   // chosen with "Load List" does.
   if (argc == 2 || argc == 3) {
      if (strlen(argv[1]) < sizeof(ls.path)) {
         strcpy(ls.path, argv[1]);
         // The model the editor starts on is where undo starts: nothing to
         // take back, and nothing unsaved when the file did not load.
         LoadModelFile(ls.path);
         UndoClear();
      } else {
         Status("File name too long!");
      }
   }
   if (argc == 3) {
      char list[PATH_MAX];
      if (strlen(argv[2]) < sizeof(list)) {
         strcpy(list, argv[2]);
         LoadListFile(list);
         // Its pages are part of where the editor starts, as the model is.
         UndoClear();
      } else {
         Status("File name too long!");
      }
   }

   DrawPerspView();
   DrawView(2);
   DrawView(1);

   // A scale asked for that the display cannot show whole, else the
   // library's last word, when it has one; otherwise "Ready." stays.
   if (deskwarning[0]) {
      Status(deskwarning);
   } else if (allegro_error[0]) {
      snprintf(mystring, sizeof(mystring), "%s", allegro_error);
      Status(mystring);
   }
   show_mouse(screen);
   // What an editor that ended without saving left, offered before anything else is done.
   if (RescueOffer(ls.path)) {
      RefreshViews();
      DrawPolyProps();
   }

   for (;;) {
      clear_bitmap(buffer);
      int mask = 0;
      ls.leftbefore = ls.leftnow;
      ls.rightbefore = ls.rightnow;
      // Normal again; one still held is drawn pressed again before the pass shows.
      for (int b = BTN_NEARER; b <= BTN_TURNXDOWN; b++)
         DrawButton(b, 0);
      DrawButton(BTN_TURNSZERO, 0);
      clear_keybuf();
      UpdateTitle();
      // Input that comes after a wait is a new press of whichever button.
      if (WaitForInput(&ls.keys)) {
         ls.leftbefore = 0;
         ls.rightbefore = 0;
      }
      AnswerCloseButton();
      mask = RunKeys(&ls, mask);
      ls.leftnow = mouse_b & 1;
      if (ls.leftnow) {
         mask = RunLeftZone(&ls, mask);
         // A texture corner dragged over the perspective view's buttons is not their press.
         if (!TexDragging(&ls))
            mask = RunHeld(mask);
         if (ls.leftbefore != 1)
            mask = RunClick(&ls, mask);
      }
      ls.rightnow = (mouse_b & 2) != 0;
      if (ls.rightnow)
         mask = RunRightZone(&ls, mask);
      Redraw(mask);
      // The pass's one wait for the retrace: then all it drew reaches the display together.
      ShowPass();
      AnswerEnding();
      RescueTick(mouse_b != 0);
   }
}
