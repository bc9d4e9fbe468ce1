// Benchmark of the z-buffered rasteriser against the library's own z-buffered polygons and against bare depth-test loops.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <chrono>
#include <vector>
#include <emmintrin.h>
#include <allegro.h>
#include "render/zbpoly3d.h"
#include "shell/shell.h"

// The library's own z-buffer calls, named apart from the editor's namespace.
typedef ZBUFFER LibZbuffer;

static const int SCREENW = 800, SCREENH = 600;

struct Workload {
   const char *name;
   std::vector<V3D_f> verts;   // vc consecutive vertices per polygon
   std::vector<int> vcount;    // vertices of each polygon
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

static void set_vertex(V3D_f *v, double x, double y)
{
   v->x = (float)x;
   v->y = (float)y;
   v->z = (float)(2.0 + 8.0 * frand());
   v->u = (float)(128.0 * frand());
   v->v = (float)(128.0 * frand());
   v->c = makecol16((int)(255 * frand()), (int)(255 * frand()), (int)(255 * frand()));
}

// ~200 rotated rectangles of 10 to 30 per cent of the screen, inside it.
static void make_big(Workload *w)
{
   w->name = "200 big polygons";
   seed = 12345;
   while (w->vcount.size() < 200) {
      double area = SCREENW * SCREENH * (0.10 + 0.20 * frand());
      double aspect = 0.6 + 0.8 * frand();
      double a = sqrt(area * aspect) / 2, b = sqrt(area / aspect) / 2;
      double ang = frand() * 2 * M_PI, c = cos(ang), s = sin(ang);
      double cx = SCREENW * frand(), cy = SCREENH * frand();
      double px[4] = { -a, a, a, -a }, py[4] = { -b, -b, b, b };
      V3D_f q[4];
      bool inside = true;
      for (int i = 0; i < 4; i++) {
         double x = cx + px[i] * c - py[i] * s, y = cy + px[i] * s + py[i] * c;
         if (x < 0 || x > SCREENW || y < 0 || y > SCREENH)
            inside = false;
         set_vertex(&q[i], x, y);
      }
      if (!inside)
         continue;
      w->verts.insert(w->verts.end(), q, q + 4);
      w->vcount.push_back(4);
   }
}

// 2000 triangles of 10 to 30 pixels inside a 200 x 200 window.
static void make_small(Workload *w)
{
   w->name = "2000 small triangles";
   seed = 777;
   while (w->vcount.size() < 2000) {
      double cx = 10 + 180 * frand(), cy = 10 + 180 * frand();
      V3D_f t[3];
      for (int i = 0; i < 3; i++)
         set_vertex(&t[i], cx + 12 * (frand() - 0.5), cy + 12 * (frand() - 0.5));
      double area = fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2;
      if (area < 10 || area > 30)
         continue;
      w->verts.insert(w->verts.end(), t, t + 3);
      w->vcount.push_back(3);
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
      if (xr > xl) {
         Span s = { y, xl, xr - xl, zl, (zr - zl) / (xr - xl) };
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
};

// Best of reps runs of each contender, interleaved so that both see the same
// machine state; the depth buffer is cleared before each run, outside the timing.
struct Timing {
   double ours, lib, scalar, sse2;
};

static double time_one(void (*f)(Bench *, const Workload *, int), Bench *b, const Workload *w, int type, void (*clear)(Bench *))
{
   clear(b);
   double t0 = now();
   f(b, w, type);
   return now() - t0;
}

static void clear_ours(Bench *b) { clear_bitmap(b->zbuf); }
static void clear_lib(Bench *b) { clear_zbuffer(b->libzbuf, 0); }

static void draw_ours_timed(Bench *b, const Workload *w, int type)
{
   V3D_f *ptr[8];
   size_t k = 0;
   for (size_t i = 0; i < w->vcount.size(); i++) {
      for (int j = 0; j < w->vcount[i]; j++)
         ptr[j] = const_cast<V3D_f *>(&w->verts[k + j]);
      zb::zb_polygon3d_f(b->zbuf, b->bmp, type, b->tex, w->vcount[i], ptr);
      k += w->vcount[i];
   }
}

static void draw_lib_timed(Bench *b, const Workload *w, int type)
{
   V3D_f *ptr[8];
   size_t k = 0;
   for (size_t i = 0; i < w->vcount.size(); i++) {
      for (int j = 0; j < w->vcount[i]; j++)
         ptr[j] = const_cast<V3D_f *>(&w->verts[k + j]);
      polygon3d_f(b->bmplib, POLYTYPE_ZBUF | type, b->tex, w->vcount[i], ptr);
      k += w->vcount[i];
   }
}

// One drawing from a cleared depth buffer, for comparing the pictures.
static void draw_ours(Bench *b, const Workload *w, int type)
{
   clear_ours(b);
   draw_ours_timed(b, w, type);
}

static void draw_lib(Bench *b, const Workload *w, int type)
{
   clear_lib(b);
   draw_lib_timed(b, w, type);
}

static Timing measure(Bench *b, const Workload *w, const std::vector<Span> &spans, int type, int reps)
{
   Timing t = { 1e9, 1e9, 1e9, 1e9 };
   for (int r = 0; r < reps; r++) {
      double a = time_one(draw_ours_timed, b, w, type, clear_ours);
      double l = time_one(draw_lib_timed, b, w, type, clear_lib);
      clear_bitmap(b->zbuf);
      double t0 = now();
      bare_scalar(b->bmp, b->zbuf, spans);
      double s = now() - t0;
      clear_bitmap(b->zbuf);
      t0 = now();
      bare_sse2(b->bmp, b->zbuf, spans);
      double e = now() - t0;
      t.ours = a < t.ours ? a : t.ours;
      t.lib = l < t.lib ? l : t.lib;
      t.scalar = s < t.scalar ? s : t.scalar;
      t.sse2 = e < t.sse2 ? e : t.sse2;
   }
   return t;
}

// Share of pixels on which the two renderings agree.
static double agreement(BITMAP *a, BITMAP *b)
{
   long same = 0;
   for (int y = 0; y < a->h; y++) {
      unsigned short *p = (unsigned short *)a->line[y], *q = (unsigned short *)b->line[y];
      for (int x = 0; x < a->w; x++)
         same += p[x] == q[x];
   }
   return 100.0 * same / ((double)a->w * a->h);
}

// Pixels the rasteriser covers, polygon by polygon, against the span list.
static long covered_pixels(Bench *b, const Workload *w)
{
   long n = 0;
   V3D_f *ptr[8];
   size_t k = 0;
   clear_bitmap(b->zbuf);
   for (size_t i = 0; i < w->vcount.size(); i++) {
      for (int j = 0; j < w->vcount[i]; j++)
         ptr[j] = const_cast<V3D_f *>(&w->verts[k + j]);
      zb::zb_polygon3d_f(b->zbuf, b->bmp, POLYTYPE_FLAT, NULL, w->vcount[i], ptr);
      float x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
      for (int j = 0; j < w->vcount[i]; j++) {
         x0 = MIN(x0, ptr[j]->x); x1 = MAX(x1, ptr[j]->x);
         y0 = MIN(y0, ptr[j]->y); y1 = MAX(y1, ptr[j]->y);
      }
      for (int y = MAX(0, (int)y0 - 1); y <= MIN(SCREENH - 1, (int)y1 + 1); y++) {
         float *zl = (float *)b->zbuf->line[y];
         for (int x = MAX(0, (int)x0 - 1); x <= MIN(SCREENW - 1, (int)x1 + 1); x++) {
            n += zl[x] != 0.0f;
            zl[x] = 0.0f;
         }
      }
      k += w->vcount[i];
   }
   return n;
}

int main(void)
{
   StartHeadlessLibrary();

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
   for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++)
         putpixel(b.tex, x, y, makecol16(x * 4, y * 4, ((x ^ y) & 8) ? 255 : 0));

   Workload work[2];
   make_big(&work[0]);
   make_small(&work[1]);
   static const struct { const char *name; int type; } types[3] = {
      { "flat", POLYTYPE_FLAT }, { "gcol", POLYTYPE_GCOL }, { "atex", POLYTYPE_ATEX }
   };

   printf("z-buffered polygons, 800 x 600 x 16-bit memory bitmap, best of N runs each, interleaved\n\n");
   printf("%-22s %-5s %10s %10s %9s %11s %11s %9s\n", "workload", "type", "library ms", "ours ms", "speed-up",
          "ours/scalar", "ours/sse2", "same px");
   for (int wi = 0; wi < 2; wi++) {
      const Workload *w = &work[wi];
      std::vector<Span> spans;
      size_t k = 0;
      long pixels = 0;
      for (size_t i = 0; i < w->vcount.size(); i++) {
         polygon_spans(&w->verts[k], w->vcount[i], &spans);
         k += w->vcount[i];
      }
      for (const Span &s : spans)
         pixels += s.w;
      int reps = wi == 0 ? 9 : 300;
      for (int ti = 0; ti < 3; ti++) {
         Timing t = measure(&b, w, spans, types[ti].type, reps);
         clear_bitmap(b.bmp);
         clear_bitmap(b.bmplib);
         draw_ours(&b, w, types[ti].type);
         draw_lib(&b, w, types[ti].type);
         printf("%-22s %-5s %10.3f %10.3f %8.2fx %10.2fx %10.2fx %8.2f%%\n", w->name, types[ti].name,
                t.lib * 1e3, t.ours * 1e3, t.lib / t.ours, t.ours / t.scalar, t.ours / t.sse2, agreement(b.bmp, b.bmplib));
      }
      long cover = covered_pixels(&b, w);
      printf("%-22s %ld span pixels for the bare loops, %ld covered by the rasteriser\n\n", "", pixels, cover);
   }
   printf("speed-up: library time / our time (goal >= 1.5x).\n");
   printf("ours/scalar, ours/sse2: our time / time of a bare depth-test-and-write loop over the same spans\n");
   printf("  (branchy scalar; SSE2 4-wide), flat colour: 1.00x would be no cost beyond the least work per pixel.\n");
   printf("same px: pixels identical to the library's rendering.\n");
   return 0;
}
