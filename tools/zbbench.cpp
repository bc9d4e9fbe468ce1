// Benchmark of the z-buffered rasteriser against the library's own z-buffered polygons and against bare depth-test loops, and of its semi-transparent drawing against its opaque drawing.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <memory>
#include <string>
#include <chrono>
#include <vector>
#include <emmintrin.h>
#include <allegro.h>
#include "benchstats.h"
#include "formats/formats.h"
#include "model/model.h"
#include "render/render.h"
#include "render/zbpoly3d.h"
#include "shell/shell.h"
#include "textures/textures.h"

// The library's own z-buffer calls, named apart from the editor's namespace.
typedef ZBUFFER LibZbuffer;

static const int SCREENW = 800, SCREENH = 600;

// A polygon type, or MIXED: the editor's three types in turn, polygon by polygon.
static const int MIXED = -1;

struct Workload {
   const char *name;
   std::vector<V3D_f> verts;    // vc consecutive vertices per polygon; c is set per type before drawing
   std::vector<int> vcount;     // vertices of each polygon
   std::vector<int> rgb;        // colour of each vertex, 0xRRGGBB
   std::vector<int> light;      // light level of each vertex, 0..255
   int reps = 0;                // runs of each side
   bool mixed = false;          // also drawn with the editor's types mixed
};

// The spans of a workload as the rasteriser's rounding rules give them,
// for the bare loops.
struct Span {
   int y, x, w;
   float z, dz;
};

static unsigned int seed;
static double frand(void)
{
   seed = seed * 1103515245u + 12345u;
   return ((seed >> 8) & 0xFFFFFF) / 16777216.0;
}

static void add_vertex(Workload *w, double x, double y, double z, double u, double v, int rgb, int light)
{
   V3D_f p;
   p.x = (float)x;
   p.y = (float)y;
   p.z = (float)z;
   p.u = (float)u;
   p.v = (float)v;
   p.c = 0;
   w->verts.push_back(p);
   w->rgb.push_back(rgb);
   w->light.push_back(light);
}

// A vertex with random depth, texture coordinates and colours.
static void add_random_vertex(Workload *w, double x, double y)
{
   double z = 2.0 + 8.0 * frand(), u = 128.0 * frand(), v = 128.0 * frand();
   int rgb = ((int)(255 * frand()) << 16) | ((int)(255 * frand()) << 8) | (int)(255 * frand());
   add_vertex(w, x, y, z, u, v, rgb, (int)(255 * frand()));
}

static double tri_area(const V3D_f *t)
{
   return fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2;
}

// ~200 rotated rectangles of 10 to 30 per cent of the screen, inside it.
static void make_big(Workload *w)
{
   w->name = "200 big polygons";
   w->reps = 15;
   seed = 12345;
   while (w->vcount.size() < 200) {
      double area = SCREENW * SCREENH * (0.10 + 0.20 * frand());
      double aspect = 0.6 + 0.8 * frand();
      double a = sqrt(area * aspect) / 2, b = sqrt(area / aspect) / 2;
      double ang = frand() * 2 * M_PI, c = cos(ang), s = sin(ang);
      double cx = SCREENW * frand(), cy = SCREENH * frand();
      double px[4] = { -a, a, a, -a }, py[4] = { -b, -b, b, b };
      bool inside = true;
      size_t first = w->verts.size();
      for (int i = 0; i < 4; i++) {
         double x = cx + px[i] * c - py[i] * s, y = cy + px[i] * s + py[i] * c;
         if (x < 0 || x > SCREENW || y < 0 || y > SCREENH)
            inside = false;
         add_random_vertex(w, x, y);
      }
      if (!inside) {
         w->verts.resize(first);
         w->rgb.resize(first);
         w->light.resize(first);
         continue;
      }
      w->vcount.push_back(4);
   }
}

// 2000 triangles of 10 to 30 pixels inside a 200 x 200 window.
static void make_small(Workload *w)
{
   w->name = "2000 small triangles";
   w->reps = 201;
   seed = 777;
   while (w->vcount.size() < 2000) {
      double cx = 10 + 180 * frand(), cy = 10 + 180 * frand();
      size_t first = w->verts.size();
      for (int i = 0; i < 3; i++)
         add_random_vertex(w, cx + 12 * (frand() - 0.5), cy + 12 * (frand() - 0.5));
      double area = tri_area(&w->verts[first]);
      if (area < 10 || area > 30) {
         w->verts.resize(first);
         w->rgb.resize(first);
         w->light.resize(first);
         continue;
      }
      w->vcount.push_back(3);
   }
}

// A closed torus of nu x nv cells, nsplit of them (spread evenly) cut into
// two triangles, the rest quads; tilted, seen through the perspective view's
// projection onto the 800 x 600 screen at the given distance, culled as that
// view culls (the facing of the first three corners in camera space), and
// kept in model order.
static void make_torus(Workload *w, const char *name, int nu, int nv, int nsplit, double big, double small, double tilt,
                       double dist)
{
   w->name = name;
   w->reps = 101;
   w->mixed = true;
   const double turn = 0.2;   // radians about y, after the tilt about x
   const double sx = SCREENW / 2.0, sy = SCREENH / 2.0;
   auto point = [&](int i, int j, double *cam) {
      double a = 2 * M_PI * i / nu, b = 2 * M_PI * j / nv;
      double x = (big + small * cos(b)) * cos(a), y = (big + small * cos(b)) * sin(a), z = small * sin(b);
      double y1 = y * cos(tilt) - z * sin(tilt), z1 = y * sin(tilt) + z * cos(tilt);
      double x2 = x * cos(turn) + z1 * sin(turn), z2 = -x * sin(turn) + z1 * cos(turn);
      cam[0] = x2;
      cam[1] = y1;
      cam[2] = z2 + dist;
   };
   int cells = nu * nv;
   for (int k = 0; k < cells; k++) {
      int i = k / nv, j = k % nv;
      int corner[4][2] = { { i, j }, { i + 1, j }, { i + 1, j + 1 }, { i, j + 1 } };
      double cam[4][3];
      for (int c = 0; c < 4; c++)
         point(corner[c][0], corner[c][1], cam[c]);
      bool split = (long)(k + 1) * nsplit / cells > (long)k * nsplit / cells;
      static const int quad[1][4] = { { 0, 1, 2, 3 } }, tris[2][4] = { { 0, 1, 2, -1 }, { 0, 2, 3, -1 } };
      const int (*faces)[4] = split ? tris : quad;
      for (int f = 0; f < (split ? 2 : 1); f++) {
         int n = faces[f][3] < 0 ? 3 : 4;
         const double *c0 = cam[faces[f][0]], *c1 = cam[faces[f][1]], *c2 = cam[faces[f][2]];
         double ax = c1[0] - c0[0], ay = c1[1] - c0[1], bx = c1[0] - c2[0], by = c1[1] - c2[1];
         double nz = ax * by - ay * bx;
         if (!(-nz > 0))
            continue;
         double az = c1[2] - c0[2], bz = c1[2] - c2[2];
         double nx = ay * bz - az * by, ny = az * bx - ax * bz;
         double facing = -nz / sqrt(nx * nx + ny * ny + nz * nz);
         for (int c = 0; c < n; c++) {
            int vi = faces[f][c];
            const double *p = cam[vi];
            double a = 2 * M_PI * corner[vi][0] / nu, b = 2 * M_PI * corner[vi][1] / nv;
            int rgb = ((int)(128 + 127 * cos(a)) << 16) | ((int)(128 + 127 * sin(b)) << 8) | 0xC0;
            int light = (int)(255 * (0.3 + 0.7 * facing));
            add_vertex(w, sx - sx * (p[0] / p[2]), sy + sy * (p[1] / p[2]), p[2], corner[vi][0] * 8.0, corner[vi][1] * 8.0, rgb, light);
         }
         w->vcount.push_back(n);
      }
   }
}

// Long triangles one to three pixels thin: along rows, along columns, or at
// an angle, inside the screen.
static void make_slivers(Workload *w, const char *name, int kind)
{
   w->name = name;
   w->reps = 101;
   seed = 4711 + kind;
   while (w->vcount.size() < 1500) {
      double len = 40 + 160 * frand(), thick = 0.6 + 2.4 * frand(), ang;
      if (kind == 0)
         ang = 0.05 * (frand() - 0.5);
      else if (kind == 1)
         ang = M_PI / 2 + 0.05 * (frand() - 0.5);
      else
         ang = (frand() < 0.5 ? M_PI / 4 : 3 * M_PI / 4) + 0.8 * (frand() - 0.5);
      double dx = cos(ang), dy = sin(ang), t = 0.2 + 0.6 * frand();
      double x0 = 100 + 600 * frand(), y0 = 100 + 400 * frand();
      double x1 = x0 + len * dx, y1 = y0 + len * dy;
      if (x1 < 0 || x1 > SCREENW || y1 < 0 || y1 > SCREENH)
         continue;
      add_random_vertex(w, x0, y0);
      add_random_vertex(w, x1, y1);
      add_random_vertex(w, x0 + t * len * dx - thick * dy, y0 + t * len * dy + thick * dx);
      w->vcount.push_back(3);
   }
}

// ---- The editor's own frames: real models through the perspective view. ----

static Workload *recording = NULL;   // where the view's polygons go while a frame is recorded

// The view's fill, recording each polygon as the view hands it over: its
// corners projected, its colours lit. Texture coordinates for the textured
// types come from the screen position where the model has none, a texel
// every other pixel, so that every type has a texture to step across.
static void Record(BITMAP *, BITMAP *, int type, BITMAP *, const unsigned char *, int, int vc, V3D_f *vtx[])
{
   Workload *w = recording;
   for (int k = 0; k < vc; k++) {
      const V3D_f *v = vtx[k];
      int c = type == POLYTYPE_FLAT ? vtx[0]->c : v->c;
      int rgb = (getr16(c) << 16) | (getg16(c) << 8) | getb16(c);
      bool textured = type == POLYTYPE_ATEX;
      add_vertex(w, v->x, v->y, v->z, textured ? v->u : v->x * 0.5, textured ? v->v : v->y * 0.5, rgb,
                 (getr16(c) + getg16(c) + getb16(c)) / 3);
   }
   w->vcount.push_back(vc);
}

// A model from a file, turned a third of the way round and tilted, as the
// perspective view draws it in its 200 x 200 window or full screen.
static bool make_model_frame(Workload *w, const char *path, bool full, std::string *name)
{
   char p[PATH_MAX];
   snprintf(p, sizeof(p), "%s", path);
   fflush(stderr);
   if (LoadModel(p) != 0 || mymodel.numpolys < 1)
      return false;
   ResetCamera();
   myinst.rotx = 20.0f;
   myinst.roty = 40.0f;
   // Every polygon in the editor's types by its filling, colours from the model.
   const char *base = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
   int tris = 0;
   for (int i = 0; i < mymodel.numpolys; i++)
      tris += mymodel.poly[i].numverts == 3;
   char label[160];
   snprintf(label, sizeof(label), "%s (%d/%d tris)%s", base, tris, mymodel.numpolys, full ? ", full screen" : ", 200 x 200");
   *name = label;
   w->reps = full ? 101 : 201;
   w->mixed = true;
   recording = w;
   PerspFill saved = perspfill;
   perspfill = Record;
   fullscreen = full ? -1.0f : 0.0f;
   DrawPerspView();
   perspfill = saved;
   fullscreen = 0.0f;
   recording = NULL;
   return !w->vcount.empty();
}

// The editor's types in turn for the mixed frame.
static int polygon_type(int type, size_t i)
{
   static const int editor[3] = { POLYTYPE_FLAT, POLYTYPE_GCOL, POLYTYPE_ATEX };
   return type == MIXED ? editor[i % 3] : type;
}

// Vertex colours as each type reads them: 16-bit colours for flat and gcol,
// 0xRRGGBB for grgb, light levels for the lit types.
static void set_colours(Workload *w, int type)
{
   size_t k = 0;
   for (size_t i = 0; i < w->vcount.size(); i++) {
      int t = polygon_type(type, i);
      for (int j = 0; j < w->vcount[i]; j++, k++) {
         int c = w->rgb[k];
         if (t == POLYTYPE_FLAT || t == POLYTYPE_GCOL)
            c = makecol16((c >> 16) & 255, (c >> 8) & 255, c & 255);
         else if (t >= POLYTYPE_ATEX_LIT)
            c = w->light[k];
         w->verts[k].c = c;
      }
   }
}

// Spans of a convex polygon by the rasteriser's rules: rows by trunc(y + 0.5),
// x as 14.18 biased by 0.5 - 2^-18, pixels x1 .. x2 - 1.
static void polygon_spans(const V3D_f *v, int vc, std::vector<Span> *out)
{
   int ymin = 1 << 30, ymax = -(1 << 30);
   for (int i = 0; i < vc; i++) {
      int y = (int)(v[i].y + 0.5);
      ymin = y < ymin ? y : ymin;
      ymax = y > ymax ? y : ymax;
   }
   for (int y = ymin; y < ymax; y++) {
      if (y < 0 || y >= SCREENH)
         continue;
      int xl = 1 << 30, xr = -(1 << 30);
      float zl = 0, zr = 0;
      for (int i = 0; i < vc; i++) {
         const V3D_f *p = &v[(i + vc - 1) % vc], *q = &v[i];
         if (q->y < p->y) {
            const V3D_f *t = p; p = q; q = t;
         }
         int top = (int)(p->y + 0.5), bottom = (int)(q->y + 0.5) - 1;
         if (y < top || y > bottom)
            continue;
         int h = bottom - top + 1;
         int dx = (int)((q->x - (double)p->x) * 262144.0 / h);
         int x = (int)(p->x * 262144.0 + 131072.0 - 1) + (y - top) * dx;
         float z = 1 / p->z + (1 / q->z - 1 / p->z) * (y - top) / h;
         if ((x >> 18) < xl) { xl = x >> 18; zl = z; }
         if ((x >> 18) > xr) { xr = x >> 18; zr = z; }
      }
      if (xr <= xl)
         continue;
      // Held to the screen's columns, as the rasteriser clips: the full-screen
      // torus reaches past the sides.
      float dz = (zr - zl) / (xr - xl);
      if (xl < 0) {
         zl -= dz * xl;
         xl = 0;
      }
      xr = xr < SCREENW ? xr : SCREENW;
      if (xr > xl) {
         Span s = { y, xl, xr - xl, zl, dz };
         out->push_back(s);
      }
   }
}

static double now(void)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The least work per pixel: read the depth, compare, write colour and depth.
static void bare_scalar(BITMAP *bmp, BITMAP *zbuf, const std::vector<Span> &spans)
{
   for (const Span &s : spans) {
      float *zl = (float *)zbuf->line[s.y] + s.x;
      unsigned short *p = (unsigned short *)bmp->line[s.y] + s.x;
      float z = s.z;
      for (int i = 0; i < s.w; i++) {
         if (z > zl[i]) {
            zl[i] = z;
            p[i] = 0x7BEF;
         }
         z += s.dz;
      }
   }
}

static void bare_sse2(BITMAP *bmp, BITMAP *zbuf, const std::vector<Span> &spans)
{
   const __m128i col = _mm_set1_epi16(0x7BEF);
   for (const Span &s : spans) {
      float *zl = (float *)zbuf->line[s.y] + s.x;
      unsigned short *p = (unsigned short *)bmp->line[s.y] + s.x;
      float z = s.z;
      int i = 0;
      if (s.w >= 4) {
         __m128 zv = _mm_setr_ps(z, z + s.dz, z + 2 * s.dz, z + 3 * s.dz);
         __m128 dz4 = _mm_set1_ps(4 * s.dz);
         for (; i + 4 <= s.w; i += 4) {
            __m128 d = _mm_loadu_ps(zl + i);
            __m128 m = _mm_cmpgt_ps(zv, d);
            _mm_storeu_ps(zl + i, _mm_or_ps(_mm_and_ps(m, zv), _mm_andnot_ps(m, d)));
            __m128i mi = _mm_castps_si128(m);
            mi = _mm_packs_epi32(mi, mi);
            __m128i old = _mm_loadl_epi64((const __m128i *)(p + i));
            _mm_storel_epi64((__m128i *)(p + i), _mm_or_si128(_mm_and_si128(mi, col), _mm_andnot_si128(mi, old)));
            zv = _mm_add_ps(zv, dz4);
         }
         z = _mm_cvtss_f32(zv);
      }
      for (; i < s.w; i++) {
         if (z > zl[i]) {
            zl[i] = z;
            p[i] = 0x7BEF;
         }
         z += s.dz;
      }
   }
}

struct Bench {
   BITMAP *bmp, *bmplib, *zbuf, *tex;
   LibZbuffer *libzbuf;
   unsigned char texmask[64 * 64];   // the console's texel bits beside tex, for the masked semi-transparent types
};

static void draw_ours(Bench *b, const Workload *w, int type)
{
   V3D_f *ptr[8];
   size_t k = 0;
   for (size_t i = 0; i < w->vcount.size(); i++) {
      for (int j = 0; j < w->vcount[i]; j++)
         ptr[j] = const_cast<V3D_f *>(&w->verts[k + j]);
      zb::zb_polygon3d_f(b->zbuf, b->bmp, polygon_type(type, i), b->tex, w->vcount[i], ptr);
      k += w->vcount[i];
   }
}

static void draw_lib(Bench *b, const Workload *w, int type)
{
   V3D_f *ptr[8];
   size_t k = 0;
   for (size_t i = 0; i < w->vcount.size(); i++) {
      for (int j = 0; j < w->vcount[i]; j++)
         ptr[j] = const_cast<V3D_f *>(&w->verts[k + j]);
      polygon3d_f(b->bmplib, POLYTYPE_ZBUF | polygon_type(type, i), b->tex, w->vcount[i], ptr);
      k += w->vcount[i];
   }
}

// One run of one side from a cleared depth buffer (cleared outside the timing).
static double time_ours(Bench *b, const Workload *w, int type)
{
   clear_bitmap(b->zbuf);
   double t0 = now();
   draw_ours(b, w, type);
   return now() - t0;
}

static double time_lib(Bench *b, const Workload *w, int type)
{
   clear_zbuffer(b->libzbuf, 0);
   double t0 = now();
   draw_lib(b, w, type);
   return now() - t0;
}

static double time_bare(void (*f)(BITMAP *, BITMAP *, const std::vector<Span> &), Bench *b, const std::vector<Span> &spans)
{
   clear_bitmap(b->zbuf);
   double t0 = now();
   f(b->bmp, b->zbuf, spans);
   return now() - t0;
}


// The figures of one workload and type: each run times both sides back to
// back, the library first in every other run, and the speed-up is taken
// within the run; the bare loops run after them.
struct Result {
   Stats lib, ours, ratio, scalar, sse2;
};

static Result measure(Bench *b, const Workload *w, const std::vector<Span> &spans, int type, int reps)
{
   std::vector<double> lib, ours, ratio, scalar, sse2;
   for (int r = 0; r < reps; r++) {
      double a, l;
      if (r % 2) {
         l = time_lib(b, w, type);
         a = time_ours(b, w, type);
      }
      else {
         a = time_ours(b, w, type);
         l = time_lib(b, w, type);
      }
      ours.push_back(a);
      lib.push_back(l);
      ratio.push_back(l / a);
      scalar.push_back(a / time_bare(bare_scalar, b, spans));
      sse2.push_back(a / time_bare(bare_sse2, b, spans));
   }
   Result res = { stats(lib), stats(ours), stats(ratio), stats(scalar), stats(sse2) };
   return res;
}

// ---- Semi-transparent polygons: ours only, as the library has none. ----

// How the polygons of a workload are drawn: a type, the console's rate
// (ZB_OPAQUE for none) and whether the texture's mask goes with it.
struct Style {
   int type;
   int blend;
   bool masked;
};

static void draw_styled(Bench *b, const Workload *w, const Style &st)
{
   V3D_f *ptr[8];
   size_t k = 0;
   for (size_t i = 0; i < w->vcount.size(); i++) {
      for (int j = 0; j < w->vcount[i]; j++)
         ptr[j] = const_cast<V3D_f *>(&w->verts[k + j]);
      zb::zb_polygon3d_ex_f(b->zbuf, b->bmp, polygon_type(st.type, i), b->tex, st.masked ? b->texmask : NULL, st.blend,
                            w->vcount[i], ptr);
      k += w->vcount[i];
   }
}

// A frame with a quarter of its polygons semi-transparent, as the
// perspective view would draw it: every fourth polygon in model order is
// left out of the opaque pass and drawn after it, at the rates in turn, the
// textured ones with the texture's mask; the editor's types in turn.
static void draw_quarter_blended(Bench *b, const Workload *w)
{
   V3D_f *ptr[8];
   for (int pass = 0; pass < 2; pass++) {
      size_t k = 0;
      for (size_t i = 0; i < w->vcount.size(); i++) {
         for (int j = 0; j < w->vcount[i]; j++)
            ptr[j] = const_cast<V3D_f *>(&w->verts[k + j]);
         k += w->vcount[i];
         bool blended = i % 4 == 3;
         if (blended != (pass == 1))
            continue;
         int type = polygon_type(MIXED, i);
         zb::zb_polygon3d_ex_f(b->zbuf, b->bmp, type, b->tex, blended && type == POLYTYPE_ATEX ? b->texmask : NULL,
                               blended ? (int)(i / 4) % 4 : zb::ZB_OPAQUE, w->vcount[i], ptr);
      }
   }
}

// Runs of two ways of drawing a workload from a cleared depth buffer, in
// turns (the second first in every other run): their times and the ratio
// of the second's to the first's within each run.
struct Pair {
   Stats first, second, ratio;
};

template <class F, class G>
static Pair measure_pair(Bench *b, F first, G second, int reps)
{
   std::vector<double> ta, tb, ratio;
   for (int r = 0; r < reps; r++) {
      double t[2];
      for (int k = 0; k < 2; k++) {
         bool a = (k == 0) == (r % 2 == 0);
         clear_bitmap(b->zbuf);
         double t0 = now();
         if (a)
            first();
         else
            second();
         t[a ? 0 : 1] = now() - t0;
      }
      ta.push_back(t[0]);
      tb.push_back(t[1]);
      ratio.push_back(t[1] / t[0]);
   }
   Pair p = { stats(ta), stats(tb), stats(ratio) };
   return p;
}

// Agreement of the two pictures over the pixels either side drew (a depth
// other than 0.0): the share with the same colour, and the share that only
// one side drew.
static void agreement(Bench *b, double *same, double *oneside)
{
   long drawn = 0, equal = 0, one = 0;
   for (int y = 0; y < SCREENH; y++) {
      unsigned short *p = (unsigned short *)b->bmp->line[y], *q = (unsigned short *)b->bmplib->line[y];
      float *zp = (float *)b->zbuf->line[y], *zq = (float *)b->libzbuf->line[y];
      for (int x = 0; x < SCREENW; x++) {
         bool a = zp[x] != 0.0f, l = zq[x] != 0.0f;
         if (!a && !l)
            continue;
         drawn++;
         equal += a && l && p[x] == q[x];
         one += a != l;
      }
   }
   *same = drawn ? 100.0 * equal / drawn : 100.0;
   *oneside = drawn ? 100.0 * one / drawn : 0.0;
}

// Pixels of each polygon drawn alone: the tenth percentile, median, ninetieth percentile and most.
static void face_sizes(const Workload *w, int size[4])
{
   std::vector<int> sizes;
   size_t k = 0;
   for (size_t i = 0; i < w->vcount.size(); i++) {
      std::vector<Span> one;
      polygon_spans(&w->verts[k], w->vcount[i], &one);
      int n = 0;
      for (const Span &s : one)
         n += s.w;
      sizes.push_back(n);
      k += w->vcount[i];
   }
   std::sort(sizes.begin(), sizes.end());
   size_t n = sizes.size();
   size[0] = sizes[n / 10];
   size[1] = sizes[n / 2];
   size[2] = sizes[n - 1 - n / 10];
   size[3] = sizes[n - 1];
}

static const struct {
   const char *name;
   int type;
} types[] = {
   { "flat", POLYTYPE_FLAT }, { "gcol", POLYTYPE_GCOL }, { "grgb", POLYTYPE_GRGB }, { "atex", POLYTYPE_ATEX },
   { "ptex", POLYTYPE_PTEX }, { "atex_mask", POLYTYPE_ATEX_MASK }, { "ptex_mask", POLYTYPE_PTEX_MASK },
   { "atex_lit", POLYTYPE_ATEX_LIT }, { "ptex_lit", POLYTYPE_PTEX_LIT }, { "atex_mask_lit", POLYTYPE_ATEX_MASK_LIT },
   { "ptex_mask_lit", POLYTYPE_PTEX_MASK_LIT }, { "mixed", MIXED }
};
static const int NUMTYPES = sizeof(types) / sizeof(types[0]);

static bool is_file(const char *path)
{
   FILE *f = fopen(path, "rb");
   if (f)
      fclose(f);
   return f != NULL;
}

static void usage(void)
{
   printf("usage: zbbench [-r RUNS] [lib | blend] [WORKLOAD ...] [TYPE ...] [MODEL-FILE ...]\n"
          "  lib, blend: only the comparison with the library, or only the semi-transparent drawing (default both)\n"
          "  MODEL-FILE: a model the editor loads, drawn as the perspective view draws it in its 200 x 200\n"
          "        window and full screen (workload models: all the files given)\n"
          "  WORKLOAD: big small torus screen hslivers vslivers dslivers models (default all)\n"
          "  TYPE: flat gcol grgb atex ptex atex_mask ptex_mask atex_lit ptex_lit atex_mask_lit\n"
          "        ptex_mask_lit mixed (default all; mixed only on the model workloads; the semi-transparent\n"
          "        drawing has flat, gcol, atex and mixed)\n"
          "  -r RUNS: runs of each side instead of each workload's own number\n");
}

static void compare_with_library(Bench *bp, Workload *work, int numwork, const bool *wantwork, bool anywork, const bool *wanttype,
                                 bool anytype, int runs);
static void semi_transparent(Bench *b, Workload *work, int numwork, const bool *wantwork, bool anywork, const bool *wanttype,
                             bool anytype, int runs);

int main(int argc, char **argv)
{
   static const char *worknames[] = { "big", "small", "torus", "screen", "hslivers", "vslivers", "dslivers", "models" };
   const int NUMWORK = 8;
   std::vector<const char *> models;
   bool wantwork[NUMWORK] = {}, wanttype[NUMTYPES] = {}, anywork = false, anytype = false;
   int runs = 0;
   bool wantlib = true, wantblend = true;
   for (int i = 1; i < argc; i++) {
      bool known = false;
      if (!strcmp(argv[i], "-r") && i + 1 < argc) {
         runs = atoi(argv[++i]);
         known = runs > 0;
      }
      if (!strcmp(argv[i], "lib") || !strcmp(argv[i], "blend")) {
         wantlib = argv[i][0] == 'l';
         wantblend = !wantlib;
         known = true;
      }
      for (int k = 0; k < NUMWORK; k++)
         if (!strcmp(argv[i], worknames[k]))
            wantwork[k] = anywork = known = true;
      for (int k = 0; k < NUMTYPES; k++)
         if (!strcmp(argv[i], types[k].name))
            wanttype[k] = anytype = known = true;
      if (!known && is_file(argv[i])) {
         models.push_back(argv[i]);
         known = true;
      }
      if (!known) {
         usage();
         return 2;
      }
   }

   StartHeadless();
   InitTexturePages();
   set_trans_blender(40, 80, 120, 0);   // the light colour of the lit types, for both sides

   Bench b;
   b.bmp = create_bitmap_ex(16, SCREENW, SCREENH);
   b.bmplib = create_bitmap_ex(16, SCREENW, SCREENH);
   b.zbuf = zb::create_zbuffer(SCREENW, SCREENH);
   b.libzbuf = create_zbuffer(b.bmplib);
   b.tex = create_bitmap_ex(16, 64, 64);
   if (!b.bmp || !b.bmplib || !b.zbuf || !b.libzbuf || !b.tex) {
      fprintf(stderr, "zbbench: out of memory\n");
      return 1;
   }
   set_zbuffer(b.libzbuf);
   // A quarter of the texels are the mask colour, for the masked types.
   for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++)
         putpixel(b.tex, x, y, ((x ^ y) & 12) == 12 ? 0xF81F : makecol16(x * 4, y * 4, ((x ^ y) & 8) ? 255 : 0));
   // For the console's drawing the same quarter is clear, and half the rest blends.
   for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++)
         b.texmask[y * 64 + x] = ((x ^ y) & 12) == 12 ? zb::ZB_TEXEL_CLEAR : ((x + y) & 2) ? zb::ZB_TEXEL_STP : 0;

   std::vector<Workload> work(NUMWORK - 1);
   std::vector<std::string> names;
   make_big(&work[0]);
   make_small(&work[1]);
   make_torus(&work[2], "torus of 1800 faces", 48, 25, 600, 1.0, 0.42, 1.0, 2.6);
   make_torus(&work[3], "2050 faces, full screen", 50, 29, 600, 1.0, 0.45, 0.15, 1.05);
   make_slivers(&work[4], "1500 slivers along rows", 0);
   make_slivers(&work[5], "1500 slivers, columns", 1);
   make_slivers(&work[6], "1500 slivers, diagonal", 2);
   // The models' frames, each as one more workload that "models" names.
   std::vector<bool> want(wantwork, wantwork + NUMWORK - 1);
   names.reserve(2 * models.size());
   for (const char *m : models)
      for (int full = 0; full < 2; full++) {
         Workload w;
         std::string name;
         if (!make_model_frame(&w, m, full, &name)) {
            fprintf(stderr, "zbbench: %s gives no frame\n", m);
            continue;
         }
         names.push_back(name);
         w.name = names.back().c_str();
         work.push_back(w);
         want.push_back(wantwork[NUMWORK - 1]);
      }
   std::unique_ptr<bool[]> wantall(new bool[want.size()]);
   for (size_t i = 0; i < want.size(); i++)
      wantall[i] = want[i];

   if (wantlib)
      compare_with_library(&b, work.data(), (int)work.size(), wantall.get(), anywork, wanttype, anytype, runs);
   if (wantblend)
      semi_transparent(&b, work.data(), NUMWORK - 1, wantall.get(), anywork, wanttype, anytype, runs);
   return 0;
}

// The comparison with the library's own polygons, workload by workload and type by type.
static void compare_with_library(Bench *bp, Workload *work, int numwork, const bool *wantwork, bool anywork, const bool *wanttype,
                                 bool anytype, int runs)
{
   Bench &b = *bp;
   printf("z-buffered polygons into an 800 x 600 16-bit memory bitmap: the library's polygon3d_f against ours\n"
          "(medians of N runs; in each run both sides draw the same polygons from a cleared depth buffer,\n"
          "the library first in every other run; the speed-up is taken within each run)\n\n");
   printf("%-24s %-13s %9s %9s %8s %7s %7s %8s %8s %7s %6s\n", "workload", "type", "lib ms", "ours ms", "speed-up", "min",
          "max", "/scalar", "/sse2", "same", "one");
   for (int wi = 0; wi < numwork; wi++) {
      Workload *w = &work[wi];
      if (anywork && !wantwork[wi])
         continue;
      std::vector<Span> spans;
      size_t k = 0;
      for (size_t i = 0; i < w->vcount.size(); i++) {
         polygon_spans(&w->verts[k], w->vcount[i], &spans);
         k += w->vcount[i];
      }
      long pixels = 0;
      for (const Span &s : spans)
         pixels += s.w;
      int size[4];
      face_sizes(w, size);
      printf("%s: %zu polygons drawn, %ld pixels; pixels a polygon %d / %d / %d / %d (10%% / median / 90%% / most)\n",
             w->name, w->vcount.size(), pixels, size[0], size[1], size[2], size[3]);
      for (int ti = 0; ti < NUMTYPES; ti++) {
         if ((anytype && !wanttype[ti]) || (types[ti].type == MIXED && !w->mixed))
            continue;
         set_colours(w, types[ti].type);
         Result r = measure(&b, w, spans, types[ti].type, runs ? runs : w->reps);
         clear_bitmap(b.bmp);
         clear_bitmap(b.bmplib);
         clear_bitmap(b.zbuf);
         clear_zbuffer(b.libzbuf, 0);
         draw_ours(&b, w, types[ti].type);
         draw_lib(&b, w, types[ti].type);
         double same, one;
         agreement(&b, &same, &one);
         printf("%-24s %-13s %9.3f %9.3f %7.2fx %6.2fx %6.2fx %7.2fx %7.2fx %6.1f%% %5.1f%%\n", "", types[ti].name,
                r.lib.med * 1e3, r.ours.med * 1e3, r.ratio.med, r.ratio.min, r.ratio.max, r.scalar.med, r.sse2.med, same, one);
      }
   }
   printf("\nspeed-up: library time / our time within a run, median, least and greatest over the runs.\n"
          "/scalar, /sse2: our time / the time of a bare depth-test-and-write loop (branchy scalar; SSE2 four\n"
          "  wide) over the same spans in flat colour: 1.00x would be no cost beyond the least work per pixel.\n"
          "same: pixels of the same colour among the pixels either side drew; one: pixels only one side drew.\n"
          "  The two follow different sampling rules: the library covers the pixels whose top-left corner lies\n"
          "  inside the polygon and steps every value from there; ours rounds each vertex to the nearest row\n"
          "  and each edge crossing to the nearest column and steps values from the vertices as they are.\n"
          "  So the edges part by up to a pixel, and colours and texels inside by up to a step.\n"
          "mixed: the editor's flat, gcol and atex in turn, polygon by polygon.\n\n");
}

// Semi-transparent drawing at each of the console's rates against opaque
// drawing of the same type and polygons, and the full-screen frame with a
// quarter of its polygons semi-transparent against the same frame opaque.
static void semi_transparent(Bench *b, Workload *work, int numwork, const bool *wantwork, bool anywork, const bool *wanttype,
                             bool anytype, int runs)
{
   static const struct {
      const char *name;   // as in the type table
      int type;
      bool masked;
   } kinds[] = { { "flat", POLYTYPE_FLAT, false }, { "gcol", POLYTYPE_GCOL, false }, { "atex", POLYTYPE_ATEX, false },
                 { "atex", POLYTYPE_ATEX, true } };
   static const char *rates[4] = { "0.5B+0.5F", "B+F", "B-F", "B+0.25F" };
   printf("semi-transparent polygons, ours only (the library has none): the console's rates against our opaque\n"
          "drawing of the same type and polygons (medians of N runs; in each run both draw from a cleared depth\n"
          "buffer, the semi-transparent first in every other run; the ratio is taken within each run)\n\n");
   printf("%-24s %-13s %9s", "workload", "type", "opaque ms");
   for (int r = 0; r < 4; r++)
      printf("   %-23s", rates[r]);
   printf("\n");
   for (int wi = 0; wi < numwork; wi++) {
      Workload *w = &work[wi];
      if (anywork && !wantwork[wi])
         continue;
      printf("%s: %zu polygons\n", w->name, w->vcount.size());
      for (const auto &kind : kinds) {
         int ti = 0;
         while (strcmp(types[ti].name, kind.name))
            ti++;
         if (anytype && !wanttype[ti])
            continue;
         set_colours(w, kind.type);
         Style opaque = { kind.type, zb::ZB_OPAQUE, kind.masked };
         std::vector<Pair> pairs;
         for (int r = 0; r < 4; r++) {
            Style blended = { kind.type, r, kind.masked };
            pairs.push_back(measure_pair(b, [&] { draw_styled(b, w, opaque); }, [&] { draw_styled(b, w, blended); },
                                         runs ? runs : w->reps));
         }
         printf("%-24s %-13s %9.3f", "", kind.masked ? "atex, masked" : kind.name, pairs[0].first.med * 1e3);
         for (const Pair &p : pairs)
            printf("   %6.3f %5.2fx (%.2f-%.2f)", p.second.med * 1e3, p.ratio.med, p.ratio.min, p.ratio.max);
         printf("\n");
      }
   }
   Workload *screen = &work[3];
   int mixed = 0;
   while (types[mixed].type != MIXED)
      mixed++;
   if ((!anywork || wantwork[3]) && (!anytype || wanttype[mixed])) {
      set_colours(screen, MIXED);
      Pair p = measure_pair(b, [&] { draw_styled(b, screen, Style{ MIXED, zb::ZB_OPAQUE, false }); },
                            [&] { draw_quarter_blended(b, screen); }, runs ? runs : screen->reps);
      printf("\n%s, the editor's types in turn, every fourth polygon semi-transparent (%zu of %zu, at the four rates\n"
             "in turn, textured ones with their mask) drawn after the others: %.3f ms (%.3f - %.3f); the same frame\n"
             "opaque: %.3f ms (%.3f - %.3f); %.2fx (%.2f - %.2f)\n",
             screen->name, screen->vcount.size() / 4, screen->vcount.size(), p.second.med * 1e3, p.second.min * 1e3,
             p.second.max * 1e3, p.first.med * 1e3, p.first.min * 1e3, p.first.max * 1e3, p.ratio.med, p.ratio.min, p.ratio.max);
   }
   printf("\nsemi-transparent polygons test depth but do not store it, so over a cleared depth buffer they draw every\n"
          "pixel of every polygon, where opaque ones skip what nearer ones hide: workloads with much overdraw (the\n"
          "big polygons) show that as well as the cost of reading and blending the pixels beneath.\n"
          "atex, masked: the texture's mask beside it, a quarter of the texels clear, half the rest blending.\n");
}
