// Tests of splitting polygons into flat, convex pieces of at most six corners.
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>
#include <assimp/cimport.h>
#include <assimp/scene.h>
#include "formats/split.h"

namespace {

typedef std::vector<std::vector<float>> Points;

// Newell normal of corners idx of pts: twice the area, along the normal.
std::vector<double> Normal(const Points &pts, const std::vector<int> &idx)
{
   std::vector<double> n(3, 0.0);
   for (size_t k = 0; k < idx.size(); k++) {
      const std::vector<float> &a = pts[idx[k]], &b = pts[idx[(k + 1) % idx.size()]];
      n[0] += ((double)a[1] - b[1]) * ((double)a[2] + b[2]);
      n[1] += ((double)a[2] - b[2]) * ((double)a[0] + b[0]);
      n[2] += ((double)a[0] - b[0]) * ((double)a[1] + b[1]);
   }
   return n;
}

double Len(const std::vector<double> &v) { return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
double Dot(const std::vector<double> &a, const std::vector<double> &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

std::vector<int> All(int n)
{
   std::vector<int> v(n);
   for (int i = 0; i < n; i++)
      v[i] = i;
   return v;
}

/* ExpectGoodPieces: what every split must give, whatever the polygon: n - 2
   triangles in all, pieces of 3 to 6 of its own corners in its own order
   round, each flat and convex; for a polygon that does not cross itself,
   each facing its way, and for one that is flat too, areas that add up to
   its own. */
void ExpectGoodPieces(const Points &pts, const std::vector<SplitPiece> &pieces, bool simple, bool flat)
{
   int n = (int)pts.size(), triangles = 0;
   std::vector<double> whole = Normal(pts, All(n));
   double area = 0.0;
   for (const SplitPiece &p : pieces) {
      ASSERT_GE(p.numcorners, 3);
      ASSERT_LE(p.numcorners, MAXPOLYVERTS);
      triangles += p.numcorners - 2;
      std::vector<int> idx(p.corner, p.corner + p.numcorners);
      int descents = 0;
      for (int k = 0; k < p.numcorners; k++) {
         ASSERT_TRUE(idx[k] >= 0 && idx[k] < n);
         descents += idx[(k + 1) % p.numcorners] < idx[k];
      }
      EXPECT_EQ(descents, 1) << "corners out of the polygon's order";
      std::vector<double> nrm = Normal(pts, idx);
      double len = Len(nrm);
      if (len == 0.0)
         continue;
      area += len;
      if (simple) {
         EXPECT_GT(Dot(nrm, whole), 0.0) << "a piece faces the other way";
      }
      for (int k = 0; k < p.numcorners; k++) {
         const std::vector<float> &a = pts[idx[(k + p.numcorners - 1) % p.numcorners]], &b = pts[idx[k]],
                                  &c = pts[idx[(k + 1) % p.numcorners]];
         std::vector<double> e1 = {b[0] - a[0], (double)b[1] - a[1], (double)b[2] - a[2]};
         std::vector<double> e2 = {c[0] - b[0], (double)c[1] - b[1], (double)c[2] - b[2]};
         std::vector<double> turn = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
         EXPECT_GE(Dot(turn, nrm) / len, -1e-4 * len) << "a piece is not convex at its corner " << k;
      }
   }
   EXPECT_EQ(triangles, n - 2);
   if (simple && flat) {
      EXPECT_NEAR(area, Len(whole), 1e-4 * Len(whole)) << "the pieces do not cover the polygon once";
   }
}

Points Circle(int n, double r)
{
   Points p;
   for (int i = 0; i < n; i++)
      p.push_back({(float)(r * cos(2 * M_PI * i / n)), (float)(r * sin(2 * M_PI * i / n)), 0.0f});
   return p;
}

Points Star(int points)
{
   Points p;
   for (int i = 0; i < 2 * points; i++) {
      double r = i % 2 ? 0.4 : 1.0;
      p.push_back({(float)(r * cos(M_PI * i / points)), 0.0f, (float)(r * sin(M_PI * i / points))});
   }
   return p;
}

int Split(const Points &pts, std::vector<SplitPiece> *pieces)
{
   std::vector<float> flat;
   for (const std::vector<float> &p : pts)
      flat.insert(flat.end(), p.begin(), p.end());
   return SplitPolygon((const float(*)[3])flat.data(), (int)pts.size(), pieces);
}

}   // namespace

TEST(SplitPolygon, KeepsWhatTheRasteriserFillsAndSplitsTheRest)
{
   struct Case {
      const char *what;
      Points pts;
      int pieces;       // -1: more than one, however many
      bool simple;      // does not cross itself
      bool flat;
   } cases[] = {
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, true, true},
      {"convex hexagon", Circle(6, 2), 1, true, true},
      {"square with a corner on an edge", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 1, true, true},
      {"quad bent by a thousandth", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.001f}, {0, 1, 0}}, 1, true, false},
      {"quad bent by a third", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.33f}, {0, 1, 0}}, 2, true, false},
      {"concave L", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 2, true, true},
      {"concave quad (an arrow head)", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {0.5f, 1, 0}}, 2, true, true},
      {"convex octagon", Circle(8, 1), 2, true, true},
      {"convex 40-gon, far from the origin", [] { Points p = Circle(40, 0.01); for (auto &v : p) v[2] = 1000; return p; }(), 10, true, true},
      {"star of five points, turned onto its side", Star(5), -1, true, true},
      {"pentagram: corners that all turn one way round twice",
       {{1, 0, 0}, {-0.809f, 0.588f, 0}, {0.309f, -0.951f, 0}, {0.309f, 0.951f, 0}, {-0.809f, -0.588f, 0}}, -1, false, true},
      {"all on one line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}}, 2,
       true, false},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<SplitPiece> pieces;
      int n = Split(c.pts, &pieces);
      EXPECT_EQ(n, (int)pieces.size());
      if (c.pieces >= 0) {
         EXPECT_EQ(n, c.pieces);
      } else {
         EXPECT_GT(n, 1);
      }
      if (n == 1 && (int)c.pts.size() <= MAXPOLYVERTS) {
         for (int k = 0; k < pieces[0].numcorners; k++)
            EXPECT_EQ(pieces[0].corner[k], k) << "a polygon kept whole keeps its first corner first";
      }
      ExpectGoodPieces(c.pts, pieces, c.simple, c.flat);
   }
}

TEST(SplitPolygon, TheConcavePolygonOfTheLibrarysTestFiles)
{
   // 66 corners round a ring with a hole, joined by an edge run both ways.
   const aiScene *s = aiImportFile("/usr/share/assimp/models/OBJ/concave_polygon.obj", 0);
   ASSERT_TRUE(s);
   const aiMesh *m = s->mMeshes[0];
   ASSERT_EQ(m->mNumFaces, 1u);
   Points pts;
   for (unsigned k = 0; k < m->mFaces[0].mNumIndices; k++) {
      const aiVector3D &v = m->mVertices[m->mFaces[0].mIndices[k]];
      pts.push_back({v.x, v.y, v.z});
   }
   aiReleaseImport(s);
   std::vector<SplitPiece> pieces;
   Split(pts, &pieces);
   ExpectGoodPieces(pts, pieces, true, true);
   // Joined where the rasteriser allows: two triangles a piece at least, as
   // the ring's quads between its rims would give.
   EXPECT_LE(pieces.size(), (pts.size() - 2) / 2 + 2);
}

// Flatness is a share of the polygon's size: one bent quad gives the same pieces at any scale.
TEST(SplitPolygon, FlatnessIsTheSameAtEveryScale)
{
   struct Case {
      float bend;    // of the fourth corner out of the plane of the others, a share of the side
      int pieces;
   } cases[] = {{0.005f, 1}, {0.2f, 2}};
   for (const Case &c : cases)
      for (float scale : {0.01f, 1.0f, 1000.0f}) {
         SCOPED_TRACE(testing::Message() << "bend " << c.bend << " at scale " << scale);
         Points quad = {{0, 0, 0}, {scale, 0, 0}, {scale, scale, c.bend * scale}, {0, scale, 0}};
         std::vector<SplitPiece> pieces;
         EXPECT_EQ(Split(quad, &pieces), c.pieces);
         ExpectGoodPieces(quad, pieces, true, false);
      }
}
