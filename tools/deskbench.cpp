// Benchmark of the editor's drags on a display: redraws a second of a vertex drag, a texture corner drag, a perspective turn and a full-screen turn, each pass as the main loop runs it.
// Usage (on an X display): deskbench SCALE [MODEL]; tools/deskbench.sh runs it under Xvfb.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <chrono>
#include <vector>
#include <allegro.h>
#include "benchstats.h"
#include "formats/formats.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/desk.h"
#include "shell/shell.h"
#include "shell/ui.h"
#include "textures/textures.h"

static double Now(void)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static LoopState ls;
static Keys fullkeys;

// The pointer on a small circle round (x, y), a step further each pass, so
// that every pass moves what it drags.
static void PointerAround(int x, int y, int pass)
{
   position_mouse(x + (int)(12 * cos(pass * 0.3)), y + (int)(12 * sin(pass * 0.3)));
}

static int VertexDrag(int pass)
{
   numselected = 1;
   selected[0] = 0;
   ls.rightbefore = 1;
   PointerAround(200, 190, pass);
   return RunRightZone(&ls, 0);
}

static int DragWithNothingSelected(int pass)
{
   numselected = 0;
   ls.rightbefore = 1;
   PointerAround(200, 190, pass);
   return RunRightZone(&ls, 0);
}

static int TextureCornerDrag(int pass)
{
   edwin[2].view = 4;
   Poly *p = &mymodel.poly[polyselected];
   // The corner the pointer grabs stays where the last pass left it.
   if (pass == 0) {
      p->texvert[0][0] = 128;
      p->texvert[0][1] = 128;
   }
   ls.leftbefore = 1;
   PointerAround(402 + 128, 2 + 128, pass);
   return RunLeftZone(&ls, 0);
}

static int PerspectiveTurn(int pass)
{
   ls.leftbefore = 1;
   position_mouse(700, 500);
   int mask = RunLeftZone(&ls, 0);
   // The mickeys a hand would give: the pointer here does not move by itself.
   myinst.roty += 1.0f;
   myinst.rotx += 0.5f;
   return mask;
}

// One pass of the main loop while a button drags: the buttons drawn normal,
// the stage that the drag runs, the views it names, the one wait and the show.
static void LoopPass(int (*stage)(int), int pass)
{
   clear_bitmap(buffer);
   for (int b = BTN_NEARER; b <= BTN_TURNXDOWN; b++)
      DrawButton(b, 0);
   DrawButton(BTN_TURNSZERO, 0);
   UpdateTitle();
   Redraw(stage(pass));
   ShowPass();
}

static int FullScreenTurn(int)
{
   FullScreenPass(&fullkeys, 1, 10, 5);   // its own wait and show
   return 0;
}

static void NoVsync(void) {}


static const struct {
   const char *name;
   int (*stage)(int);
   int fullscreen;
} kinds[] = {
   {"vertex drag (right button)", VertexDrag, 0},
   {"right drag, nothing selected", DragWithNothingSelected, 0},
   {"texture corner drag", TextureCornerDrag, 0},
   {"perspective turn", PerspectiveTurn, 0},
   {"full-screen turn", FullScreenTurn, 1},
};

// Passes a second of each kind in blocks of n passes: median, least, greatest.
static void Measure(int blocks, int n)
{
   for (const auto &k : kinds) {
      fullscreen = k.fullscreen ? -1.0f : 0.0f;
      if (k.fullscreen)
         DrawPerspView();
      int pass = 0;
      for (int i = 0; i < 10; i++)
         k.fullscreen ? (void)k.stage(pass++) : LoopPass(k.stage, pass++);
      std::vector<double> rate, ms;
      for (int b = 0; b < blocks; b++) {
         double t0 = Now();
         for (int i = 0; i < n; i++)
            k.fullscreen ? (void)k.stage(pass++) : LoopPass(k.stage, pass++);
         double t = Now() - t0;
         rate.push_back(n / t);
         ms.push_back(1000.0 * t / n);
      }
      Stats r = stats(rate), m = stats(ms);
      printf("  %-30s %6.1f redraws a second (%5.1f - %5.1f), %7.3f ms a pass (%.3f - %.3f)\n", k.name, r.med, r.min, r.max,
             m.med, m.min, m.max);
      if (k.fullscreen) {
         fullscreen = 0.0f;
         DrawBackGround();
         DrawChosenButtons();
         RefreshViews();
      }
   }
}

int main(int argc, char **argv)
{
   int scale = argc > 1 ? atoi(argv[1]) : 1;
   set_uformat(U_UTF8);   // as the editor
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
   InitLoopState(&ls);
   KeysInit(&fullkeys, 0);
   edwin[1] = EditWindow{1, 1.0f, 0.0f, 0.0f};
   edwin[2] = EditWindow{2, 1.0f, 0.0f, 0.0f};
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
   if (mymodel.numpolys < 1 || mymodel.numverts < 1) {
      fprintf(stderr, "deskbench: the model needs a polygon\n");
      return 1;
   }
   polyselected = 0;
   RefreshViews();
   show_mouse(screen);
   // The display's rate: the library's retrace, simulated by its timer on X.
   ui.vsync();
   double t0 = Now();
   for (int i = 0; i < 35; i++)
      ui.vsync();
   double hz = 35 / (Now() - t0);
   printf("scale %d (window %d x %d), %d polygons, the display's retrace %.1f a second:\n", winscale, 800 * winscale,
          600 * winscale, mymodel.numpolys, hz);
   void (*libvsync)(void) = ui.vsync;
   for (int wait = 1; wait >= 0; wait--) {
      ui.vsync = wait ? libvsync : NoVsync;
      printf(" %s\n", wait ? "as the editor runs, one retrace wait a pass:" : "the work alone, without the wait:");
      Measure(wait ? 7 : 9, wait ? 35 : 200);
   }
   return 0;
}
