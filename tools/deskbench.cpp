// Benchmark of the window at a scale: milliseconds a pass of a perspective drag and of the full-screen view take, copy to the window included.
// Usage (on an X display): deskbench SCALE [MODEL]; tools/deskbench.sh runs it under Xvfb at scales 1 and 2.
#include <stdio.h>
#include <stdlib.h>
#include <chrono>
#include <allegro.h>
#include "formats/formats.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/desk.h"
#include "shell/shell.h"
#include "shell/ui.h"
#include "textures/textures.h"

static double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
   return std::chrono::duration<double, std::milli>(b - a).count();
}

// What the main loop does in a pass while the left button drags in the
// perspective view: the pass's own drawing, the copy, a turn and a frame.
static void DragPass(void)
{
   clear_bitmap(buffer);
   ui.vsync();
   for (int b = BTN_NEARER; b <= BTN_TURNXDOWN; b++)
      DrawButton(b, 0);
   DrawButton(BTN_TURNSZERO, 0);
   ShowScreen();
   myinst.roty += 1.0f;
   myinst.rotx += 0.5f;
   DrawPerspView();
}

// A pass of the full-screen view while dragging: the copy, a turn, a frame.
static void FullScreenDragPass(void)
{
   ShowScreen();
   myinst.roty += 1.0f;
   DrawPerspView();
}

static void NoVsync(void) {}

static void Time(const char *what, void (*pass)(void), int n)
{
   for (int i = 0; i < 20; i++)
      pass();
   auto t0 = std::chrono::steady_clock::now();
   for (int i = 0; i < n; i++)
      pass();
   ShowScreen();
   vsync();
   auto t1 = std::chrono::steady_clock::now();
   double ms = Ms(t0, t1) / n;
   printf("  %-28s %6.3f ms a pass, %6.0f passes a second\n", what, ms, 1000.0 / ms);
}

int main(int argc, char **argv)
{
   int scale = argc > 1 ? atoi(argv[1]) : 2;
   set_uformat(U_ASCII);
   if (allegro_init() != 0)
      return 1;
   install_timer();
   install_keyboard();
   install_mouse();
   set_color_depth(16);
   DeskOptions o = {DESK_WINDOW, scale, 0};
   if (OpenScreen(&o) < 0) {
      fprintf(stderr, "deskbench: no window: %s\n", allegro_error);
      return 1;
   }
   CreateBitmaps();
   datafile = LoadDatafile();
   if (!datafile) {
      fprintf(stderr, "deskbench: no vyk.dat\n");
      return 3;
   }
   font = (FONT *)datafile[45].dat;
   numbuttons = InitButtons();
   numzones = InitZones();
   InitTexturePages();
   DrawBackGround();
   if (argc > 2) {
      char path[PATH_MAX];
      snprintf(path, sizeof(path), "%s", argv[2]);
      if (LoadModel(path) != 0) {
         fprintf(stderr, "deskbench: cannot load %s\n", argv[2]);
         return 1;
      }
      ResetCamera();
      FitZooms();
   }
   RefreshViews();
   show_mouse(screen);
   printf("scale %d (window %d x %d), %d polygons:\n", winscale, 800 * winscale, 600 * winscale, mymodel.numpolys);
   // As the editor runs, each pass waits for the (simulated) retrace; and
   // the work alone, without those waits.
   void (*libvsync)(void) = ui.vsync;
   for (int wait = 1; wait >= 0; wait--) {
      ui.vsync = wait ? libvsync : NoVsync;
      printf(" %s\n", wait ? "with the retrace waits:" : "the work alone:");
      Time("perspective drag", DragPass, wait ? 200 : 2000);
      fullscreen = -1.0f;
      DrawPerspView();
      Time("full-screen view drag", FullScreenDragPass, wait ? 100 : 500);
      fullscreen = 0.0f;
      RefreshViews();
   }
   return 0;
}
