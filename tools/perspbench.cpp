// Benchmark of the perspective view: milliseconds and heap allocations per frame of a 2049-polygon model, windowed and full screen; and the console view's frames against the view's own.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <chrono>
#include <allegro.h>
#include "model/model.h"
#include "render/console.h"
#include "render/render.h"
#include "render/zbpoly3d.h"
#include "shell/shell.h"
#include "shell/ui.h"
#include "textures/textures.h"

static unsigned long allocs = 0;   // calls since the start
static unsigned long allocbytes = 0;

// Every heap allocation of the process goes through these (operator new
// too), so a frame's allocations are counted wherever they come from. The
// sanitizers bring an allocator of their own; there nothing is counted.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" void *__libc_malloc(size_t n);
extern "C" void *__libc_calloc(size_t n, size_t size);
extern "C" void *__libc_realloc(void *p, size_t n);

extern "C" void *malloc(size_t n)
{
   allocs++;
   allocbytes += n;
   return __libc_malloc(n);
}

extern "C" void *calloc(size_t n, size_t size)
{
   allocs++;
   allocbytes += n * size;
   return __libc_calloc(n, size);
}

extern "C" void *realloc(void *p, size_t n)
{
   allocs++;
   allocbytes += n;
   return __libc_realloc(p, n);
}
#endif

static void NoVsync(void) {}

// A torus of 32 x 64 quads (2048 vertices) and one triangle more: the most
// polygons a .3DO file may hold; extra triangles more after it.
static void MakeTorus(int extra = 0)
{
   ResetModel();
   const int rings = 32, segs = 64;
   const float big = 3.0f, small = 1.2f;
   for (int i = 0; i < rings; i++)
      for (int j = 0; j < segs; j++) {
         float a = 2 * (float)M_PI * j / segs, b = 2 * (float)M_PI * i / rings;
         Vertex *v = &mymodel.vert[i * segs + j];
         v->x = (big + small * cosf(b)) * cosf(a);
         v->y = small * sinf(b);
         v->z = (big + small * cosf(b)) * sinf(a);
         v->r = v->g = v->b = 0.5f;
      }
   mymodel.numverts = rings * segs;
   int n = 0;
   for (int i = 0; i < rings; i++)
      for (int j = 0; j < segs; j++) {
         Poly *p = &mymodel.poly[n++];
         int i2 = (i + 1) % rings, j2 = (j + 1) % segs;
         p->numverts = 4;
         p->vidx[0] = (short)(i * segs + j);
         p->vidx[1] = (short)(i * segs + j2);
         p->vidx[2] = (short)(i2 * segs + j2);
         p->vidx[3] = (short)(i2 * segs + j);
      }
   for (int e = 0; e <= extra; e++) {
      Poly *t = &mymodel.poly[n++];
      t->numverts = 3;
      t->vidx[0] = (short)(7 * e);
      t->vidx[1] = (short)(7 * e + 5);
      t->vidx[2] = (short)(7 * e + 10);
   }
   mymodel.numpolys = (short)n;
   for (int k = 0; k < n; k++) {
      Poly *p = &mymodel.poly[k];
      p->colour[0] = 0.9f;
      p->colour[1] = 0.5f + 0.4f * (k % 2);
      p->colour[2] = 0.2f;
      p->texture = (short)(k % 4);
      for (int c = 0; c < p->numverts; c++) {
         p->vcolour[c][0] = (c & 1) ? 1.0f : 0.2f;
         p->vcolour[c][1] = (c & 2) ? 1.0f : 0.3f;
         p->vcolour[c][2] = 0.6f;
         p->texvert[c][0] = (c == 1 || c == 2) ? 255.0f : 0.0f;
         p->texvert[c][1] = (c >= 2) ? 255.0f : 0.0f;
      }
   }
}

static void SetFilling(int mode)
{
   for (int k = 0; k < mymodel.numpolys; k++)
      mymodel.poly[k].filling = (short)(mode < 3 ? mode : k % 3);
}

// Every fourth polygon semi-transparent, up to count of them, at the four rates in turn.
static void SetSemiTrans(int count)
{
   int made = 0;
   for (int k = 0; k < mymodel.numpolys; k++) {
      Poly *p = &mymodel.poly[k];
      p->semitrans = (k % 4 == 0 && made < count) ? 1 : 0;
      made += p->semitrans;
   }
   for (int i = 0; i < NUMTEXPAGES; i++)
      psxtex[i].abr = i % 4;
}

static const char *savedir = NULL;   // where to leave a picture of each run, when given
static int runs = 0;

// Frames turning the model a little each time; prints ms, allocations and bytes per frame.
static void Run(const char *name, int full, float zoom)
{
   fullscreen = full ? -1.0f : 0.0f;
   perspzoom = zoom;
   myinst.rotx = 40.0f;
   myinst.roty = 0.0f;
   for (int i = 0; i < 10; i++) {
      myinst.roty += 2.0f;
      DrawPerspView();
   }
   // Blocks of frames, each timed on its own: the median of the blocks,
   // with the fastest and the slowest, shows how much a figure moves.
   const int blocks = 9, frames = 40;
   double ms[blocks];
   unsigned long a0 = allocs, b0 = allocbytes;
   for (int b = 0; b < blocks; b++) {
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; i++) {
         myinst.roty += 2.0f;
         DrawPerspView();
      }
      auto t1 = std::chrono::steady_clock::now();
      ms[b] = std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
   }
   std::sort(ms, ms + blocks);
   printf("%-34s %-11s %8.3f ms/frame (%.3f .. %.3f) %6.2f allocs/frame %9.1f bytes/frame\n", name,
          full ? "full screen" : "windowed", ms[blocks / 2], ms[0], ms[blocks - 1],
          (double)(allocs - a0) / (blocks * frames), (double)(allocbytes - b0) / (blocks * frames));
   if (savedir) {
      char path[512];
      snprintf(path, sizeof(path), "%s/run%02d.bmp", savedir, runs++);
      PALETTE pal;
      get_palette(pal);
      save_bitmap(path, full ? buffer : bmp3D, pal);
   }
}

/* ConsoleAgainstEditor: frames of the textured model as the editor draws
   them (DrawPerspView), full screen or windowed: the console view at its
   default 320 x 240, magnified 2 x 2 into buffer or shrunk into the window,
   and copied to the screen, against the editor's own view; the two sides
   alternate which goes first, each run the same turns. Prints the medians
   and the ratio console / editor of each run: median, least, greatest. */
static void ConsoleAgainstEditor(int full)
{
   SetFilling(2);
   fullscreen = full ? -1.0f : 0.0f;
   perspzoom = 9.0f;
   const int runs = 21, frames = 40;
   double ms[2][runs], ratio[runs];
   unsigned long a0 = allocs;
   int drawn = 0;
   for (int r = -1; r < runs; r++) {   // run -1 warms both up
      double t[2];
      for (int k = 0; k < 2; k++) {
         int console = (r + k) & 1;
         myinst.rotx = 40.0f;
         myinst.roty = 0.0f;
         auto t0 = std::chrono::steady_clock::now();
         for (int i = 0; i < frames; i++) {
            myinst.roty += 2.0f;
            consoleview = console ? -1 : 0;
            DrawPerspView();
         }
         if (console)
            drawn = consolestats.drawn;
         auto t1 = std::chrono::steady_clock::now();
         t[console] = std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
      }
      if (r < 0) {
         a0 = allocs;
         continue;
      }
      ms[0][r] = t[0];
      ms[1][r] = t[1];
      ratio[r] = t[1] / t[0];
   }
   unsigned long made = allocs - a0;
   std::sort(ms[0], ms[0] + runs);
   std::sort(ms[1], ms[1] + runs);
   std::sort(ratio, ratio + runs);
   printf("\ntextured, fills the %s, %d polygons (%d console packets drawn):\n", full ? "screen" : "window",
          mymodel.numpolys, drawn);
   printf("  perspective view, %-15s %8.3f ms/frame (%.3f .. %.3f)\n", full ? "full screen" : "windowed",
          ms[0][runs / 2], ms[0][0], ms[0][runs - 1]);
   printf("  console view, 320 x 240 %-9s %8.3f ms/frame (%.3f .. %.3f)\n", full ? "at 2 x 2" : "shrunk",
          ms[1][runs / 2], ms[1][0], ms[1][runs - 1]);
   printf("  console / perspective             %8.3f (%.3f .. %.3f), %lu allocations in %d frames\n",
          ratio[runs / 2], ratio[0], ratio[runs - 1], made, 2 * runs * frames);
   if (savedir) {
      char path[512];
      snprintf(path, sizeof(path), "%s/console%s.bmp", savedir, full ? "full" : "window");
      PALETTE pal;
      get_palette(pal);
      consoleview = -1;
      DrawPerspView();
      save_bitmap(path, full ? buffer : bmp3D, pal);
   }
   consoleview = 0;
}

// perspbench [directory] [console]: with a directory, a picture of the last
// frame of each run goes there; "console" runs only the console comparison.
int main(int argc, char **argv)
{
   int consoleonly = argc > 1 && strcmp(argv[argc - 1], "console") == 0;
   if (argc > 1 + consoleonly)
      savedir = argv[1];
   StartHeadless();
   InitTexturePages();
   ui.vsync = NoVsync;
   // Pages of checks, every texel drawn as it is and every fourth blending
   // in a semi-transparent polygon.
   for (int p = 0; p < NUMTEXPAGES; p++)
      for (int y = 0; y < 256; y++)
         for (int x = 0; x < 256; x++) {
            putpixel(tim[p], x, y, ((x ^ y) & 16) ? makecol(255, 255, 255) : makecol(40 * p % 256, 80, 160));
            texmask[p][y * 256 + x] = (x & 3) == 0 ? TEXEL_STP : 0;
         }

   MakeTorus();
   ResetCamera();
   float fitted = perspzoom;
   if (consoleonly) {
      MakeTorus(1);
      ConsoleAgainstEditor(1);
      ConsoleAgainstEditor(0);
      return 0;
   }
   printf("model: %d vertices, %d polygons; camera distance %.2f\n", mymodel.numverts, mymodel.numpolys, fitted);
   const char *names[4] = {"solid", "colour gradient", "texture", "mixed"};
   char label[64];
   for (int full = 0; full < 2; full++) {
      for (int mode = 0; mode < 4; mode++) {
         SetFilling(mode);
         snprintf(label, sizeof(label), "%s", names[mode]);
         Run(label, full, fitted);
      }
      // Near enough for the model to fill the view: the most pixels.
      SetFilling(3);
      Run("mixed, model fills the view", full, 9.0f);
      // The same with 500 of its polygons semi-transparent, drawn after the
      // others and blended with what they cover.
      SetSemiTrans(500);
      Run("mixed, fills, 500 semi-transparent", full, 9.0f);
      SetSemiTrans(0);
      // The camera inside the ring: many polygons cross the near plane.
      SetFilling(3);
      Run("mixed, camera close (clipping)", full, 2.5f);
   }
   // The fixed cost of a frame: clears, matrices, the copy to the screen.
   mymodel.numpolys = 0;
   Run("no polygons", 0, fitted);
   Run("no polygons", 1, fitted);

   // The console view, with one triangle more: the 2050 polygons of a full model.
   MakeTorus(1);
   ConsoleAgainstEditor(1);
   ConsoleAgainstEditor(0);
   return 0;
}
