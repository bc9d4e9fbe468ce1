// The console's geometry engine: projection with its divider and saturation, average depths, winding and lighting, against the worked cases of its rules.
#include <math.h>
#include <gtest/gtest.h>
#include "render/console.h"

namespace {

Gte Projection(int tz)
{
   Gte g;
   GteInit(&g);
   g.h = 160;
   g.ofx = 160 << 16;
   g.ofy = 120 << 16;
   g.tr[2] = tz;
   return g;
}

TEST(ConsoleGte, ProjectsWithoutPartsOfPixels)
{
   struct Case {
      int tz;
      short v[3];
      int sx, sy;
      unsigned sz, flag;
   } cases[] = {
      // n = 0x6666 for the exact 26214.4, and the floor: 199, 139, not 200, 140.
      {400, {100, 50, 0}, 199, 139, 400, 0},
      // Nearer than H / 2: scale 2 and the overflow flag.
      {50, {100, 50, 0}, 359, 219, 50, GTE_DIVIDE_OVERFLOW},
      // x far out: held at the screen's edge.
      {400, {-3000, 0, 0}, -1024, 120, 400, GTE_SX_SATURATED},
      // Behind the eye: depth 0, divided as if at H / 2.
      {-100, {0, 0, 0}, 160, 120, 0, GTE_DIVIDE_OVERFLOW},
   };
   for (const Case &c : cases) {
      Gte g = Projection(c.tz);
      GteVertex out;
      GteRtps(&g, c.v, &out);
      EXPECT_EQ(out.sx, c.sx) << "tz " << c.tz << " x " << c.v[0];
      EXPECT_EQ(out.sy, c.sy) << "tz " << c.tz << " x " << c.v[0];
      EXPECT_EQ(out.sz, c.sz) << "tz " << c.tz;
      EXPECT_EQ(out.flag, c.flag) << "tz " << c.tz << " x " << c.v[0];
   }
   unsigned flag = 0;
   EXPECT_EQ(GteDivide(160, 400, &flag), 0x6666u);
   EXPECT_EQ(flag, 0u);
   // The divider gives up at SZ = H / 2 exactly, not one further.
   EXPECT_EQ(GteDivide(160, 80, &flag), 0x1FFFFu);
   EXPECT_EQ(flag, GTE_DIVIDE_OVERFLOW);
   flag = 0;
   EXPECT_LT(GteDivide(160, 81, &flag), 0x1FFFFu);
   EXPECT_EQ(flag, 0u);
}

TEST(ConsoleGte, TurnsIn1_3_12)
{
   // A quarter turn about y: x becomes depth.
   Gte g = Projection(1000);
   g.rt[0][0] = 0;
   g.rt[0][2] = 4096;
   g.rt[2][0] = -4096;
   g.rt[2][2] = 0;
   short v[3] = {100, 0, 50};
   GteVertex out;
   GteRtps(&g, v, &out);
   EXPECT_EQ(out.sz, 900u);
   // Half of 1.0 turns 101 into 50.5, which the sum floors.
   g = Projection(400);
   g.rt[0][0] = 2048;
   short w[3] = {101, 0, 0};
   GteRtps(&g, w, &out);
   EXPECT_EQ(out.sx, 160 + (int)floor(GteDivide(160, 400, nullptr) * 50.0 / 65536));
}

TEST(ConsoleGte, AverageDepthsAndWinding)
{
   Gte g;
   GteInit(&g);
   EXPECT_EQ(GteAvsz3(&g, 400, 400, 400), 99u);
   EXPECT_EQ(GteAvsz4(&g, 400, 400, 400, 400), 100u);
   EXPECT_EQ(GteNclip(0, 0, 10, 0, 0, 10), 100);    // clockwise on the screen: the SDKs' front
   EXPECT_EQ(GteNclip(0, 0, 0, 10, 10, 0), -100);
}

TEST(ConsoleGte, LightsFromTheNormal)
{
   struct Case {
      short normal[3];
      short light;    // z of the light's direction
      int ambient;    // 8-bit
      unsigned rgb2;
   } cases[] = {
      {{0, 0, -4096}, -4096, 0, 0x34808080},   // face-on, full light: 128 stays 128
      {{0, 0, -4096}, -2048, 63, 0x345F5F5F},  // half the light and ambient 63: 95
      {{0, 0, 4096}, -2048, 63, 0x341F1F1F},   // facing away: ambient alone, 31
   };
   for (const Case &c : cases) {
      Gte g;
      GteInit(&g);
      g.llm[0][2] = c.light;
      for (int k = 0; k < 3; k++) {
         g.lcm[k][0] = 4096;
         g.bk[k] = c.ambient << 4;
      }
      EXPECT_EQ(GteNccs(&g, c.normal, 0x34808080u), c.rgb2) << "light " << c.light << " normal z " << c.normal[2];
   }
   // Each channel held at 255, and the code byte kept.
   Gte g;
   GteInit(&g);
   g.llm[0][2] = -4096;
   for (int k = 0; k < 3; k++)
      g.lcm[k][0] = 8191;
   short n[3] = {0, 0, -4096};
   EXPECT_EQ(GteNccs(&g, n, 0x2CFF4020u), 0x2CFF7F3Fu);
}

}  // namespace
