// The z-buffered rasteriser against a slow per-pixel reference over a table of triangles and convex polygons, on every target depth.
#include <math.h>
#include <vector>
#include <gtest/gtest.h>
#include "testenv.h"
#include "render/zbpoly3d.h"

namespace {

const int W = 67, H = 45;   // odd sizes: spans reach the right edge with 1 to 3 pixels to spare

struct Tri {
   float x[3], y[3];
};

// A polygon of any number of corners, in order.
struct Shape {
   std::vector<float> x, y;
};

// The reference works each pixel out on its own, from closed forms of the
// rounding rules: rows trunc(y + 0.5), x in 14.18 as trunc(x * 2^18 + 2^17 - 1)
// stepped by trunc(dx * 2^18 / h), pixels x >> 18 up to the right edge's
// x >> 18 (exclusive), every interpolant at row y = its top value + (y - top) steps.
struct RefEdge {
   int top, bottom, h, x, dx, build;
   int r, g, b, dr, dg, db;     // 16.16 channels
   int u, v, du, dv;            // 16.16 texels
   float z, dz;
};

int row(float y) { return (int)(0.5 + (double)y); }

fixed tofix(double x) { return x > 32767.0 ? 0x7FFFFFFF : x < -32767.0 ? -0x7FFFFFFF : (fixed)(x * 65536.0 + (x < 0 ? -0.5 : 0.5)); }

void channels(int c, int depth, bool split, int *r, int *g, int *b)
{
   if (split) {
      *r = getr_depth(depth, c);
      *g = getg_depth(depth, c);
      *b = getb_depth(depth, c);
   }
   else {
      *r = (c >> 16) & 255;
      *g = (c >> 8) & 255;
      *b = c & 255;
   }
}

bool ref_edge(const V3D_f *a, const V3D_f *b, int build, int depth, bool split, RefEdge *e)
{
   if (row(a->y) == row(b->y))
      return false;
   const V3D_f *p = a, *q = b;
   if (b->y < a->y) {
      p = b;
      q = a;
   }
   e->top = row(p->y);
   e->bottom = row(q->y) - 1;
   e->h = e->bottom - e->top + 1;
   e->x = (int)(p->x * 262144.0 + 131072.0 - 1);
   e->dx = (int)(((double)q->x - p->x) * 262144.0 / e->h);
   e->build = build;
   int r1, g1, b1, r2, g2, b2;
   channels(p->c, depth, split, &r1, &g1, &b1);
   channels(q->c, depth, split, &r2, &g2, &b2);
   e->r = r1 << 16; e->dr = ((r2 - r1) * 65536) / e->h;
   e->g = g1 << 16; e->dg = ((g2 - g1) * 65536) / e->h;
   e->b = b1 << 16; e->db = ((b2 - b1) * 65536) / e->h;
   e->u = tofix(p->u); e->du = tofix(q->u - p->u) / e->h;
   e->v = tofix(p->v); e->dv = tofix(q->v - p->v) / e->h;
   e->z = 1.0f / p->z;
   e->dz = (1.0f / q->z - e->z) / e->h;
   return true;
}

int at(int base, int step, int n) { return (int)((unsigned)base + (unsigned)step * (unsigned)n); }
int xat(const RefEdge &e, int y) { return at(e.x, e.dx, y - e.top); }
int key(const RefEdge &e, int y) { return at(xat(e, y), e.dx / 2, 1); }

struct RefPixel {
   bool covered;
   int r, g, b, u, v;   // 16.16
   float z;
};

// Everything the reference knows about pixel (x, y) of convex polygon v[0]
// .. v[vc - 1] drawn into the clip rectangle [cl, cr) x [ct, cb).
RefPixel ref_pixel(V3D_f *const v[], int vc, int depth, bool split, int x, int y, int cl, int ct, int cr, int cb)
{
   RefPixel px = {};
   if (y < ct || y >= cb || x < cl || x >= cr)
      return px;
   std::vector<RefEdge> edges(vc);
   RefEdge *cover[2];
   int n = 0;
   for (int i = 0; i < vc; i++) {
      RefEdge e;
      if (!ref_edge(v[i ? i - 1 : vc - 1], v[i], i, depth, split, &e))
         continue;
      int first = e.top < ct ? ct : e.top;   // an edge above the clip joins at the clip top
      if (first > e.bottom || y < first || y > e.bottom)
         continue;
      if (n == 2)
         return px;   // not convex: outside what the reference knows
      edges[n] = e;
      cover[n] = &edges[n];
      n++;
   }
   if (n != 2)
      return px;
   // Left and right as the edges were ordered when the later of them joined
   // the other, the only other edge on the row then: by x at mid-scanline; on
   // a tie the joining edge goes first, and of two joining together the
   // earlier built.
   RefEdge *a = cover[0], *b = cover[1];
   int ja = a->top < ct ? ct : a->top, jb = b->top < ct ? ct : b->top;
   int join = ja > jb ? ja : jb;
   RefEdge *left, *right;
   if (ja != jb) {
      RefEdge *late = ja > jb ? a : b, *early = ja > jb ? b : a;
      bool lateleft = key(*late, join) <= key(*early, join);
      left = lateleft ? late : early;
      right = lateleft ? early : late;
   }
   else {
      RefEdge *first = a->build < b->build ? a : b, *second = a->build < b->build ? b : a;
      bool firstleft = key(*first, join) <= key(*second, join);
      left = firstleft ? first : second;
      right = firstleft ? second : first;
   }
   int x1 = xat(*left, y) >> 18, x2 = xat(*right, y) >> 18, w = x2 - x1;
   if (w <= 0 || x < x1 || x >= x2)
      return px;
   int ny = y - left->top, my = y - right->top, nx = x - x1;
   px.covered = true;
   int lr = at(left->r, left->dr, ny), rr = at(right->r, right->dr, my);
   int lg = at(left->g, left->dg, ny), rg = at(right->g, right->dg, my);
   int lb = at(left->b, left->db, ny), rb = at(right->b, right->db, my);
   px.r = at(lr, (rr - lr) / w, nx);
   px.g = at(lg, (rg - lg) / w, nx);
   px.b = at(lb, (rb - lb) / w, nx);
   int lu = at(left->u, left->du, ny), ru = at(right->u, right->du, my);
   int lv = at(left->v, left->dv, ny), rv = at(right->v, right->dv, my);
   px.u = at(lu + 0x8000, (ru - lu) / w, nx);
   px.v = at(lv + 0x8000, (rv - lv) / w, nx);
   float lz = left->z + left->dz * ny, rz = right->z + right->dz * my;
   px.z = lz + (rz - lz) / w * nx;
   return px;
}

int mask_colour(int depth) { return depth == 8 ? 0 : depth == 15 ? 0x7C1F : depth == 16 ? 0xF81F : 0xFF00FF; }

// The colour the reference expects for a covered pixel, or -1 for a masked texel.
int ref_colour(const RefPixel &px, int type, int depth, int col, BITMAP *tex)
{
   switch (type) {
      case POLYTYPE_FLAT:
         return depth == 8 ? col & 255 : depth <= 16 ? col & 0xFFFF : depth == 24 ? col & 0xFFFFFF : col;
      case POLYTYPE_GCOL:
         if (depth == 8)
            return (px.b >> 16) & 255;   // the 8-bit gcol index, stepped exactly as the blue channel is
         [[fallthrough]];   // above 8 bits gcol is grgb of the split channels
      case POLYTYPE_GRGB:
         if (depth == 15)
            return ((px.r >> 19) << _rgb_r_shift_15) | ((px.g >> 19) << _rgb_g_shift_15) | ((px.b >> 19) << _rgb_b_shift_15);
         if (depth == 16)
            return ((px.r >> 19) << _rgb_r_shift_16) | ((px.g >> 18) << _rgb_g_shift_16) | ((px.b >> 19) << _rgb_b_shift_16);
         if (depth == 24)
            return ((px.r >> 16) << _rgb_r_shift_24) | ((px.g >> 16) << _rgb_g_shift_24) | ((px.b >> 16) << _rgb_b_shift_24);
         return ((px.r >> 16) << _rgb_r_shift_32) | ((px.g >> 16) << _rgb_g_shift_32) | ((px.b >> 16) << _rgb_b_shift_32);
      default: {
         int shift = 0;
         while ((1 << shift) < tex->w)
            shift++;
         int index = ((px.v >> (16 - shift)) & ((tex->h - 1) << shift)) + ((px.u >> 16) & (tex->w - 1));
         int texel = getpixel(tex, index & (tex->w - 1), index >> shift);
         if (type == POLYTYPE_ATEX_MASK && texel == mask_colour(depth))
            return -1;
         return texel;
      }
   }
}

struct Target {
   BITMAP *bmp, *zbuf, *tex;
};

Target make_target(int depth)
{
   TestInitAllegro();
   Target t;
   t.bmp = create_bitmap_ex(depth, W, H);
   t.zbuf = zb::create_zbuffer(W, H);
   t.tex = create_bitmap_ex(depth, 16, 8);
   for (int y = 0; y < 8; y++)
      for (int x = 0; x < 16; x++) {
         int c = depth == 8 ? 1 + x + 16 * y : (x * 13 + y * 29) & 0xFF;
         if (depth != 8)
            c = makecol_depth(depth, x * 16, y * 32, (x * y * 7) & 255);
         if ((x + y) % 5 == 0)
            c = mask_colour(depth);
         putpixel(t.tex, x, y, c);
      }
   clear_to_color(t.bmp, 0);
   clear_bitmap(t.zbuf);
   return t;
}

void free_target(Target &t)
{
   destroy_bitmap(t.bmp);
   zb::destroy_zbuffer(t.zbuf);
   destroy_bitmap(t.tex);
}

// Triangles of every awkward kind, in a 67 x 45 target.
std::vector<Shape> triangle_table(void)
{
   std::vector<Tri> t = {
      { { 5, 40, 20 }, { 3, 10, 40 } },             // plain
      { { 40, 5, 20 }, { 10, 3, 40 } },             // the other winding
      { { 5.5f, 9.5f, 9.5f }, { 2.5f, 2.5f, 30.5f } },   // halves everywhere
      { { 2, 60, 2.3f }, { 5, 6, 7 } },             // sliver, nearly horizontal
      { { 30, 30.4f, 31 }, { 1, 44, 20 } },         // sliver, nearly vertical
      { { 10, 20, 30 }, { 10, 20, 30 } },           // degenerate: collinear
      { { 10, 10, 10 }, { 10, 10, 10 } },           // degenerate: a point
      { { 3, 50, 20 }, { 12.2f, 12.4f, 12.49f } },  // all on one row
      { { 10, 60, 30 }, { 10.2f, 10.4f, 20.5f } },  // rows 10 to 20
      { { -20, 40, 10 }, { -15, 10, 30 } },         // partly above and left
      { { 50, 90, 60 }, { 30, 35, 70 } },           // partly right and below
      { { -30, -5, -10 }, { 5, 6, 30 } },           // off the left
      { { 10, 30, 20 }, { -30, -10, -1 } },         // above
      { { 10, 30, 20 }, { 50, 60, 80 } },           // below
      { { -0.7f, 66.9f, 30 }, { -0.7f, 10, 44.6f } },  // negative rows round toward zero
      { { 0, 67, 67 }, { 0, 0, 45 } },              // the whole right edge
      { { 63.6f, 66.9f, 64 }, { 2, 20, 40 } },      // narrow at the right edge
      // Corners on two rows only, which draw the upper row alone:
      { { 10, 20, 14 }, { 5.2f, 6.1f, 6.3f } },      // one corner on it: nothing
      { { 10, 30, 20 }, { 5.2f, 5.4f, 6.1f } },      // two: the span between them
      { { 10.1f, 10.3f, 12 }, { 5.2f, 5.4f, 6.3f } },   // two in one column: nothing
      { { 12, 10.6f, 10.4f }, { 6.3f, 5.2f, 5.4f } },   // two either side of a column's edge: one pixel
      { { 60, 80, 70 }, { 20.2f, 20.3f, 21.1f } },   // past the right edge
      { { -20, 0.4f, -10 }, { 20.2f, 20.3f, 21.1f } },   // ending at the left edge: nothing
      { { 10, 30, 20 }, { -1.6f, -1.7f, -0.4f } },   // the upper row above the target
      { { 10, 30, 20 }, { -0.6f, -0.7f, 0.6f } },    // the upper row the target's first
   };
   // Random ones with a fixed seed.
   unsigned s = 4242;
   for (int i = 0; i < 60; i++) {
      Tri r;
      for (int k = 0; k < 3; k++) {
         s = s * 1103515245u + 12345u;
         r.x[k] = -8 + (float)((s >> 8) % 8300) / 100.0f;
         s = s * 1103515245u + 12345u;
         r.y[k] = -8 + (float)((s >> 8) % 6100) / 100.0f;
      }
      t.push_back(r);
   }
   std::vector<Shape> shapes;
   for (const Tri &r : t)
      shapes.push_back(Shape{ { r.x[0], r.x[1], r.x[2] }, { r.y[0], r.y[1], r.y[2] } });
   return shapes;
}

// Convex polygons of 4 to 7 corners and one of 20, whole and partly outside
// the target: corners on an ellipse at rising angles, some of them on a
// shared row or column, which gives edges that end on the same row on both
// sides, horizontal edges and long vertical ones.
std::vector<Shape> polygon_table(void)
{
   std::vector<Shape> t;
   unsigned s = 777;
   auto next = [&s](int range) {
      s = s * 1103515245u + 12345u;
      return (int)((s >> 8) % (unsigned)range);
   };
   for (int i = 0; i < 48; i++) {
      int n = i == 47 ? 20 : 4 + i % 4;
      float cx = -10 + next(87), cy = -8 + next(61), rx = 3 + next(30), ry = 2 + next(25);
      float start = next(360) * (float)M_PI / 180;
      Shape p;
      for (int k = 0; k < n; k++) {
         float a = start + (k + 0.1f * next(8)) * 2 * (float)M_PI / n;
         float x = cx + rx * cosf(a), y = cy + ry * sinf(a);
         if (i % 5 == 0)   // whole and half pixels
            x = roundf(2 * x) / 2, y = roundf(2 * y) / 2;
         p.x.push_back(x);
         p.y.push_back(y);
      }
      t.push_back(p);
   }
   t.push_back(Shape{ { 10, 50, 50, 10 }, { 5, 5, 30, 30 } });                // a rectangle
   t.push_back(Shape{ { 30, 60, 30, 3 }, { 2, 20, 40, 20 } });                // a diamond
   t.push_back(Shape{ { 25, 45, 55, 45, 25, 15 }, { 2, 2, 20, 40, 40, 20 } });   // both sides turn on one row
   t.push_back(Shape{ { 3, 64, 64, 3 }, { 10.5f, 10.5f, 11.5f, 11.5f } });    // one row high
   t.push_back(Shape{ { 5, 20, 40, 25 }, { 8.2f, 8.1f, 8.3f, 9.2f } });      // one row high, three corners on it
   t.push_back(Shape{ { 25, 5, 20, 40 }, { 9.2f, 8.2f, 8.7f, 8.3f } });      // the same, the lower corner first
   t.push_back(Shape{ { 5, 40, 35, 10 }, { 8.7f, 9.1f, 9.6f, 9.8f } });      // one corner on the upper row: nothing
   // Rows down one side and up the other, but the sides cross: edges keep
   // the order they joined in, so past the crossing nothing is drawn.
   t.push_back(Shape{ { 20, 40, 20, 45 }, { 0, 20, 40, 30 } });
   // Edges joining with equal keys (x at mid-scanline), then crossing at
   // once: the joining edge goes first, and of two joining together at the
   // top the earlier built.
   t.push_back(Shape{ { 10, 30, 10.5f, 0.5f, 10 }, { 0.2f, 10.2f, 20.2f, 30.2f, 40.2f } });
   t.push_back(Shape{ { 10, 10.5f, 0.5f, 10 }, { 0.2f, 0.2f, 10.2f, 10.2f } });
   return t;
}

void make_vertices(const Shape &t, int type, int depth, V3D_f v[])
{
   static const float zs[3] = { 2.0f, 3.5f, 7.0f };
   static const float us[3] = { 0.3f, 21.7f, -5.2f }, vs[3] = { 1.1f, 3.3f, 17.9f };
   for (size_t k = 0; k < t.x.size(); k++) {
      v[k].x = t.x[k];
      v[k].y = t.y[k];
      v[k].z = zs[k % 3] + 0.25f * (k / 3);
      v[k].u = us[k % 3] + 3.0f * (k / 3);
      v[k].v = vs[k % 3] - 2.0f * (k / 3);
      if (type == POLYTYPE_GCOL && depth == 8)
         v[k].c = (k * 100 + 20) % 256;      // a palette index, which the reference steps as blue
      else if (type == POLYTYPE_GCOL)
         v[k].c = makecol_depth(depth, (k * 120) % 256, (255 - k * 100) & 255, (40 + k * 70) % 256);
      else
         v[k].c = 0xF08040 ^ ((int)k * 0x1F3E5D);
   }
   if (type == POLYTYPE_FLAT)
      v[0].c = depth == 8 ? 77 : makecol_depth(depth, 200, 100, 50);
}

struct Case {
   int depth, type;
   int avx;   // which build of the polygon code: 2 the AVX2-encoded one, 1 the AVX-encoded one, 0 the plain x86-64 one
};

class ZbReference : public ::testing::TestWithParam<Case> {};

TEST_P(ZbReference, MatchesPerPixelReferenceOverTrianglesAndConvexPolygons)
{
   const Case c = GetParam();
   if (c.avx && !zb::zb_avx_built())
      GTEST_SKIP() << "this build has no AVX copy";
   if (c.avx && !(c.avx == 2 ? __builtin_cpu_supports("avx2") : __builtin_cpu_supports("avx")))
      GTEST_SKIP() << "no " << (c.avx == 2 ? "AVX2" : "AVX") << " here";
   zb::zb_use_avx = c.avx;
   Target t = make_target(c.depth);
   bool split = c.type == POLYTYPE_GCOL && c.depth != 8;
   std::vector<Shape> table = triangle_table(), polygons = polygon_table();
   table.insert(table.end(), polygons.begin(), polygons.end());
   for (size_t ti = 0; ti < table.size(); ti++) {
      int vc = (int)table[ti].x.size();
      std::vector<V3D_f> v(vc);
      std::vector<V3D_f *> vp(vc);
      make_vertices(table[ti], c.type, c.depth, v.data());
      for (int k = 0; k < vc; k++)
         vp[k] = &v[k];
      clear_to_color(t.bmp, 1);
      clear_bitmap(t.zbuf);
      zb::zb_polygon3d_f(t.zbuf, t.bmp, c.type, t.tex, vc, vp.data());
      int wrong = 0;
      for (int y = 0; y < H && wrong < 3; y++)
         for (int x = 0; x < W && wrong < 3; x++) {
            RefPixel px = ref_pixel(vp.data(), vc, c.depth, split, x, y, 0, 0, W, H);
            int want = px.covered ? ref_colour(px, c.type, c.depth, v[0].c, t.tex) : -1;
            int got = getpixel(t.bmp, x, y);
            float z = ((float *)t.zbuf->line[y])[x];
            if (want < 0) {
               if (got != 1 || z != 0.0f) {
                  ADD_FAILURE() << "shape " << ti << " drew uncovered or masked pixel " << x << "," << y;
                  wrong++;
               }
            }
            else if (got != want || fabsf(z - px.z) > 2e-5f) {
               ADD_FAILURE() << "shape " << ti << " pixel " << x << "," << y << ": colour " << got << " want " << want
                             << ", depth " << z << " want " << px.z;
               wrong++;
            }
         }
   }
   free_target(t);
   zb::zb_use_avx = -1;
}

std::vector<Case> all_cases(void)
{
   const Case depths_types[] = {
      { 8, POLYTYPE_FLAT }, { 8, POLYTYPE_GCOL }, { 8, POLYTYPE_ATEX }, { 8, POLYTYPE_ATEX_MASK },
      { 15, POLYTYPE_FLAT }, { 15, POLYTYPE_GCOL }, { 15, POLYTYPE_GRGB }, { 15, POLYTYPE_ATEX }, { 15, POLYTYPE_ATEX_MASK },
      { 16, POLYTYPE_FLAT }, { 16, POLYTYPE_GCOL }, { 16, POLYTYPE_GRGB }, { 16, POLYTYPE_ATEX }, { 16, POLYTYPE_ATEX_MASK },
      { 24, POLYTYPE_FLAT }, { 24, POLYTYPE_GCOL }, { 24, POLYTYPE_GRGB }, { 24, POLYTYPE_ATEX }, { 24, POLYTYPE_ATEX_MASK },
      { 32, POLYTYPE_FLAT }, { 32, POLYTYPE_GCOL }, { 32, POLYTYPE_GRGB }, { 32, POLYTYPE_ATEX }, { 32, POLYTYPE_ATEX_MASK },
   };
   std::vector<Case> v;
   for (int avx = 0; avx < 3; avx++)
      for (Case c : depths_types) {
         c.avx = avx;
         v.push_back(c);
      }
   return v;
}

std::string case_name(const ::testing::TestParamInfo<Case> &i)
{
   static const char *names[] = { "flat", "gcol", "grgb", "atex", "ptex", "atexmask" };
   return std::string(names[i.param.type]) + std::to_string(i.param.depth) + (i.param.avx == 2 ? "avx2" : i.param.avx ? "avx" : "");
}

INSTANTIATE_TEST_SUITE_P(AllDepths, ZbReference, ::testing::ValuesIn(all_cases()), case_name);

// Two triangles sharing an edge cover the pixels of the quad they make,
// each pixel exactly once.
TEST(ZbSharedEdges, NoPixelTwiceNoneMissed)
{
   Target t = make_target(16);
   BITMAP *once = create_bitmap_ex(16, W, H);
   unsigned s = 99;
   for (int q = 0; q < 40; q++) {
      V3D_f v[4] = {};
      for (int k = 0; k < 4; k++)
         v[k].z = 2.0f + k;
      // A convex quad: four points on a circle, one in each quarter.
      float cx = 10 + (s = s * 1103515245u + 12345u) % 47, cy = 8 + (s = s * 1103515245u + 12345u) % 29;
      s = s * 1103515245u + 12345u;
      float r = 4 + s % 17 + ((s >> 20) % 100) / 100.0f;
      for (int k = 0; k < 4; k++) {
         float ang = (k * 90 + (int)((s = s * 1103515245u + 12345u) % 60)) * 3.14159265f / 180;
         v[k].x = cx + r * cosf(ang);
         v[k].y = cy + r * sinf(ang);
      }
      V3D_f *quad[4] = { &v[0], &v[1], &v[2], &v[3] };
      V3D_f *first[3] = { &v[0], &v[1], &v[2] }, *second[3] = { &v[0], &v[2], &v[3] };
      clear_to_color(once, 0);
      clear_bitmap(t.zbuf);
      v[0].c = 3;
      zb::zb_polygon3d_f(t.zbuf, once, POLYTYPE_FLAT, NULL, 4, quad);
      // Each triangle into its own cleared depth buffer, so a second visit shows.
      clear_to_color(t.bmp, 0);
      clear_bitmap(t.zbuf);
      v[0].c = 1;
      zb::zb_polygon3d_f(t.zbuf, t.bmp, POLYTYPE_FLAT, NULL, 3, first);
      BITMAP *firstbmp = create_bitmap_ex(16, W, H);
      blit(t.bmp, firstbmp, 0, 0, 0, 0, W, H);
      clear_to_color(t.bmp, 0);
      clear_bitmap(t.zbuf);
      v[0].c = 2;
      zb::zb_polygon3d_f(t.zbuf, t.bmp, POLYTYPE_FLAT, NULL, 3, second);
      int twice = 0, missed = 0, extra = 0;
      for (int y = 0; y < H; y++)
         for (int x = 0; x < W; x++) {
            bool a = getpixel(firstbmp, x, y) != 0, b = getpixel(t.bmp, x, y) != 0, inquad = getpixel(once, x, y) != 0;
            twice += a && b;
            missed += inquad && !a && !b;
            extra += !inquad && (a || b);
         }
      destroy_bitmap(firstbmp);
      EXPECT_EQ(twice, 0) << "quad " << q;
      EXPECT_EQ(missed, 0) << "quad " << q;
      EXPECT_EQ(extra, 0) << "quad " << q;
   }
   destroy_bitmap(once);
   free_target(t);
}

}
