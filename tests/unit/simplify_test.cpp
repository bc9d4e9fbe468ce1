// Tests of simplifying models too large for the console: counts met, seams and pages kept.
#include <gtest/gtest.h>
#include <math.h>
#include <set>
#include <tuple>
#include <vector>
#include "formats/mesh.h"
#include "formats/simplify.h"

namespace {

typedef std::tuple<float, float, float> Place;

Place PlaceOf(const MeshCorner &c) { return std::make_tuple(c.pos[0], c.pos[1], c.pos[2]); }

/* Grid: n x n squares of a gently curved sheet, two triangles each. The
   left half is mapped onto the page's left, the right half onto its right,
   so the middle column is a seam: two corners at each place there. */
Mesh Grid(int n)
{
   Mesh m;
   float grey[3] = {0.5f, 0.5f, 0.5f};
   MeshLookOf(&m, 0, grey);
   auto corner = [&](int i, int j, int side) {
      float x = (float)i / n, y = (float)j / n;
      MeshCorner c = {{x, y, 0.2f * sinf(3.0f * x) * cosf(2.0f * y)},
                      {side == 0 ? 200.0f * x : 255.0f - 200.0f * (1.0f - x), 255.0f * y},
                      {0.5f, 0.5f, 0.5f},
                      0};
      return MeshCornerOf(&m, c);
   };
   for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
         int side = i < n / 2 ? 0 : 1;
         int a = corner(i, j, side), b = corner(i + 1, j, side), c = corner(i + 1, j + 1, side),
             d = corner(i, j + 1, side);
         int t1[3] = {a, b, c}, t2[3] = {a, c, d};
         MeshAddPoly(&m, t1, 3);
         MeshAddPoly(&m, t2, 3);
      }
   return m;
}

// Side of a corner by its texel: the left half of the page or the right.
int Side(const MeshCorner &c) { return c.tex[0] < 128.0f ? 0 : 1; }

}  // namespace

TEST(Simplify, AGridWithASeamKeepsItsSidesApartAndTheSeamClosed)
{
   Mesh m = Grid(40);
   ASSERT_EQ(m.poly.size(), 3200u);
   SimplifyNote note;
   ASSERT_EQ(SimplifyMesh(&m, 300, 2000, 0, &note, NULL), 0);
   EXPECT_EQ(note.how, SIMPLIFY_KEPT);
   EXPECT_LE(note.polys, 300);
   EXPECT_GE(note.polys, 250) << "the count is a target, not a bound to stay far below";
   EXPECT_EQ(note.polys, (long)m.poly.size());
   EXPECT_EQ(note.verts, MeshPositions(&m));
   EXPECT_GT(note.error, 0.0f);
   EXPECT_LT(note.error, 0.05f);
   std::set<Place> seam[2];
   for (size_t i = 0; i < m.poly.size(); i++) {
      const MeshPoly &p = m.poly[i];
      ASSERT_EQ(p.n, 3);
      int side = Side(m.corner[m.index[p.first]]);
      for (int k = 0; k < 3; k++) {
         const MeshCorner &c = m.corner[m.index[p.first + k]];
         EXPECT_EQ(Side(c), side) << "triangle " << i << " mixes the sides";
         if (c.pos[0] == 0.5f)
            seam[side].insert(PlaceOf(c));
      }
   }
   // Both sides meet at the same places along the seam: no crack opened.
   EXPECT_GE(seam[0].size(), 2u);
   EXPECT_EQ(seam[0], seam[1]);

   // Joined into quads again, the count is of polygons.
   m = Grid(40);
   ASSERT_EQ(SimplifyMesh(&m, 300, 2000, 1, &note, NULL), 0);
   EXPECT_LE(note.polys, 300);
   EXPECT_EQ(note.polys, (long)m.poly.size());
}

TEST(Simplify, TheVertexLimitCountsPlacesAndIsMetToo)
{
   Mesh m = Grid(40);
   SimplifyNote note;
   // Many polygons allowed, few places: the places decide.
   ASSERT_EQ(SimplifyMesh(&m, 3000, 100, 0, &note, NULL), 0);
   EXPECT_LE(note.verts, 100);
   EXPECT_EQ(note.verts, MeshPositions(&m));
}

TEST(Simplify, CornersOfTheirOwnGoTheSloppyWayAndEachTriangleKeepsOnePage)
{
   // Every triangle of a curved sheet has corners of its own (its own
   // texels, as a model mapped face by face), in a chequer of two pictures:
   // every corner is a seam of many sides, which the simplifier must not
   // move, so only gathering corners on a grid gets there.
   Mesh m;
   float grey[3] = {0.5f, 0.5f, 0.5f};
   MeshLookOf(&m, 0, grey);
   MeshLookOf(&m, 1, grey);
   const int n = 30;
   for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
         float q[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
         int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
         for (int t = 0; t < 2; t++) {
            int look = (i + j) % 2, c[3];
            for (int k = 0; k < 3; k++) {
               float x = (i + q[tri[t][k]][0]) / n, y = (j + q[tri[t][k]][1]) / n;
               MeshCorner mc = {{x, y, 0.3f * sinf(4.0f * x + 2.0f * y)},
                                {(float)((i * n + j) % 128 + 128 * look), (float)(2 * k + t)},
                                {0.5f, 0.5f, 0.5f},
                                look};
               c[k] = MeshCornerOf(&m, mc);
            }
            MeshAddPoly(&m, c, 3);
         }
      }
   SimplifyNote note;
   ASSERT_EQ(SimplifyMesh(&m, 200, 2000, 0, &note, NULL), 0);
   EXPECT_EQ(note.how, SIMPLIFY_SLOPPY);
   EXPECT_LE(note.polys, 200);
   EXPECT_GE(note.polys, 100);
   for (size_t i = 0; i < m.poly.size(); i++) {
      const MeshPoly &p = m.poly[i];
      int look = m.corner[m.index[p.first]].look;
      for (int k = 1; k < p.n; k++)
         EXPECT_EQ(m.corner[m.index[p.first + k]].look, look) << "triangle " << i << " of two pages";
   }
}
