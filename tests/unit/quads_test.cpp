// Tests of joining pairs of triangles into the quads they were cut from.
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>
#include "formats/mesh.h"
#include "formats/quads.h"

namespace {

// A corner for the fixtures: place, texel, colour, look.
struct C {
   float x, y, z, u, v;
   float r = 0.5f, g = 0.5f, b = 0.5f;
   int look = 0;
};

int Corner(Mesh *m, const C &c)
{
   MeshCorner mc = {{c.x, c.y, c.z}, {c.u, c.v}, {c.r, c.g, c.b}, c.look};
   return MeshCornerOf(m, mc);
}

// Mesh of triangles, each three corners in order round.
Mesh Triangles(const std::vector<std::vector<C>> &tris)
{
   Mesh m;
   float grey[3] = {0.5f, 0.5f, 0.5f};
   MeshLookOf(&m, 0, grey);
   MeshLookOf(&m, 1, grey);
   for (const std::vector<C> &t : tris) {
      int c[3];
      for (int k = 0; k < 3; k++)
         c[k] = Corner(&m, t[k]);
      MeshAddPoly(&m, c, 3);
   }
   return m;
}

// The places of polygon i's corners, in order.
std::vector<std::vector<float>> Places(const Mesh &m, int i)
{
   std::vector<std::vector<float>> out;
   const MeshPoly &p = m.poly[i];
   for (int k = 0; k < p.n; k++) {
      const float *q = m.corner[m.index[p.first + k]].pos;
      out.push_back({q[0], q[1], q[2]});
   }
   return out;
}

// The unit square in z = 0, counter-clockwise seen from +z, texels over the whole page.
const C A = {0, 0, 0, 0, 255}, B = {1, 0, 0, 255, 255}, Cc = {1, 1, 0, 255, 0}, D = {0, 1, 0, 0, 0};

}  // namespace

TEST(Quads, TwoTrianglesOfAFlatSquareBecomeOneQuadInTheirOrder)
{
   // As the glTF writer cuts a quad: (a, b, c) and (a, c, d).
   Mesh m = Triangles({{A, B, Cc}, {A, Cc, D}});
   EXPECT_EQ(RebuildQuads(&m), 1);
   ASSERT_EQ(m.poly.size(), 1u);
   ASSERT_EQ(m.poly[0].n, 4);
   EXPECT_EQ(Places(m, 0), (std::vector<std::vector<float>>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));

   // The other diagonal, and the shared edge met from the second triangle's side.
   m = Triangles({{B, Cc, D}, {B, D, A}});
   EXPECT_EQ(RebuildQuads(&m), 1);
   EXPECT_EQ(Places(m, 0), (std::vector<std::vector<float>>{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}));
   m = Triangles({{Cc, D, A}, {A, B, Cc}});
   EXPECT_EQ(RebuildQuads(&m), 1);
   EXPECT_EQ(Places(m, 0), (std::vector<std::vector<float>>{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}));
}

TEST(Quads, PairsThatAreNoQuadOfOneLookStayTriangles)
{
   C bent = D, concavec = D, concavea = D, straight = D, warped = D, red = D, a2 = A, c2 = Cc;
   bent.z = 0.1f;                            // about 6 degrees out of the plane
   concavec.x = 1.5f, concavec.y = 2.0f;     // the quad turns back at c
   concavea.x = -1.0f, concavea.y = -0.5f;   // and here at a
   straight.x = 1.0f, straight.y = 2.0f;     // b, c and d on one line: a triangle with a corner on its edge
   warped.u = 40.0f;                         // the picture bends across the diagonal
   red.r = 1.0f;                             // a colour one flat polygon cannot carry
   a2.u = c2.u = 7.0f;                       // the texels jump along the shared edge: a seam
   struct Case {
      const char *what;
      std::vector<std::vector<C>> tris;
   } cases[] = {
      {"bent", {{A, B, Cc}, {A, Cc, bent}}},
      {"concave at c", {{A, B, Cc}, {A, Cc, concavec}}},
      {"concave at a", {{A, B, Cc}, {A, Cc, concavea}}},
      {"a straight corner", {{A, B, Cc}, {A, Cc, straight}}},
      {"facing the other way", {{A, B, Cc}, {Cc, A, D}}},
      {"a seam along the edge", {{A, B, Cc}, {a2, c2, D}}},
      {"texels that bend", {{A, B, Cc}, {A, Cc, warped}}},
      {"colours that bend", {{A, B, Cc}, {A, Cc, red}}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      Mesh m = Triangles(c.tris);
      EXPECT_EQ(RebuildQuads(&m), 0);
      EXPECT_EQ(m.poly.size(), 2u);
   }
   // Another page: the shared edge's corners are not the same corners.
   C a1 = A, c1 = Cc, d1 = D;
   a1.look = c1.look = d1.look = 1;
   Mesh m = Triangles({{A, B, Cc}, {a1, c1, d1}});
   EXPECT_EQ(RebuildQuads(&m), 0);

   // A colour gradation that runs evenly over the square is one quad's.
   C ga = A, gb = B, gc = Cc, gd = D;
   ga.r = 0.0f, gb.r = 0.5f, gc.r = 1.0f, gd.r = 0.5f;
   m = Triangles({{ga, gb, gc}, {ga, gc, gd}});
   EXPECT_EQ(RebuildQuads(&m), 1);
}

TEST(Quads, TheSquaresOfAStripAreTakenNotThePairAcrossThem)
{
   // Two unit squares side by side. The first square's (a, b, c) and the
   // second's (b, f, c) also make a convex quad, a parallelogram, and come
   // first in the file: the squares must still be taken.
   C a = {0, 0, 0, 0, 0}, b = {1, 0, 0, 0, 0}, c = {1, 1, 0, 0, 0}, d = {0, 1, 0, 0, 0}, e = {2, 0, 0, 0, 0},
     f = {2, 1, 0, 0, 0};
   Mesh m = Triangles({{a, b, c}, {b, f, c}, {a, c, d}, {b, e, f}});
   EXPECT_EQ(RebuildQuads(&m), 2);
   ASSERT_EQ(m.poly.size(), 2u);
   EXPECT_EQ(Places(m, 0), (std::vector<std::vector<float>>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
   EXPECT_EQ(Places(m, 1), (std::vector<std::vector<float>>{{2, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 0}}));

   // Polygons that are no triangles stay as they are, in their places, and
   // a triangle with no partner too.
   C g = {5, 5, 0, 0, 0}, h = {6, 5, 0, 0, 0}, i = {5, 6, 0, 0, 0};
   Mesh k = Triangles({{a, b, c}, {g, h, i}, {a, c, d}});
   std::vector<C> given = {e, f, {3, 1, 0, 0, 0}, {3, 0, 0, 0, 0}};
   int quad[4];
   for (int n = 0; n < 4; n++)
      quad[n] = Corner(&k, given[n]);
   MeshAddPoly(&k, quad, 4);
   EXPECT_EQ(RebuildQuads(&k), 1);
   ASSERT_EQ(k.poly.size(), 3u);
   EXPECT_EQ(k.poly[0].n, 4);
   EXPECT_EQ(Places(k, 1), (std::vector<std::vector<float>>{{5, 5, 0}, {6, 5, 0}, {5, 6, 0}}));
   EXPECT_EQ(Places(k, 2), (std::vector<std::vector<float>>{{2, 0, 0}, {2, 1, 0}, {3, 1, 0}, {3, 0, 0}}));
}
