// The perspective view: facing and light, texture pages, clipping, polygon centres, the log, the camera fit, the full-screen pass and its preview save, and a frame's allocations (the console view's too).
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "testenv.h"
#include "model/model.h"
#include "render/console.h"
#include "render/render.h"
#include "render/zbpoly3d.h"
#include "shell/shell.h"
#include "textures/textures.h"

// Counting heap allocations: every malloc, calloc and realloc of the test
// program is counted and passed on to the C library's own. The sanitizers
// bring their own allocator, so there the count is not taken.
#if defined(__SANITIZE_ADDRESS__)
#define COUNTS_ALLOCATIONS 0
#else
#define COUNTS_ALLOCATIONS 1
extern "C" void *__libc_malloc(size_t n);
extern "C" void *__libc_calloc(size_t n, size_t size);
extern "C" void *__libc_realloc(void *p, size_t n);
static volatile unsigned long allocations = 0;
extern "C" void *malloc(size_t n) { allocations++; return __libc_malloc(n); }
extern "C" void *calloc(size_t n, size_t size) { allocations++; return __libc_calloc(n, size); }
extern "C" void *realloc(void *p, size_t n) { allocations++; return __libc_realloc(p, n); }
#endif

namespace {

void ClearKeys(void)
{
   for (int i = 0; i < KEY_MAX; i++)
      key[i] = 0;
}

int Rgb(int r, int g, int b) { return makecol(r, g, b); }

// The colour a value 0.0 .. 1.0 lit by l gets: truncated toward zero.
int Lit(const float c[3], float l)
{
   return makecol((int)(c[0] * l * 255), (int)(c[1] * l * 255), (int)(c[2] * l * 255));
}

float Depth(int x, int y) { return ((float *)zb::zbuffer->line[y])[x]; }

class PerspView : public ::testing::Test {
protected:
   ScriptedUi script;

   void SetUp() override
   {
      TestUseScript(&script);
      ClearKeys();
      ResetModel();
      mycamera = Camera{{0.1f, 0.1f, -15.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
      myinst = Instance{0.0f, 0.0f, 0.0f};
      perspzoom = 10.0f;
      fullscreen = 0.0f;
      // Each page its own colour, far apart in 16 bits.
      for (int p = 0; p < NUMTEXPAGES; p++)
         clear_to_color(tim[p], PageColour(p));
      // Every texel drawn as it is: none the console's transparent 0x0000, none blending.
      memset(texmask, 0, sizeof(texmask));
   }

   void TearDown() override
   {
      ClearKeys();
      fullscreen = 0.0f;
      TestRestoreUi();
   }

   static int PageColour(int p) { return Rgb(16 * p + 8, 255 - 16 * p, 77); }

   // The view's matrices for the current mode, from a frame of nothing.
   void Prime()
   {
      int np = mymodel.numpolys;
      mymodel.numpolys = 0;
      DrawPerspView();
      mymodel.numpolys = np;
      // Unturned, the view is a scaling and a translation; CamVert relies on it.
      ASSERT_EQ(mffinal.v[0][1], 0.0f);
      ASSERT_EQ(mffinal.v[0][2], 0.0f);
      ASSERT_EQ(mffinal.v[1][0], 0.0f);
      ASSERT_EQ(mffinal.v[1][2], 0.0f);
      ASSERT_EQ(mffinal.v[2][0], 0.0f);
      ASSERT_EQ(mffinal.v[2][1], 0.0f);
   }

   // A model vertex that lands at camera-space (x, y, z); call Prime first.
   int CamVert(float x, float y, float z)
   {
      Vertex *v = &mymodel.vert[mymodel.numverts];
      v->x = (x - mffinal.t[0]) / mffinal.v[0][0];
      v->y = (y - mffinal.t[1]) / mffinal.v[1][1];
      v->z = (z - mffinal.t[2]) / mffinal.v[2][2];
      v->r = v->g = v->b = 0.5f;
      return mymodel.numverts++;
   }

   // A polygon over camera-space corners, in the order given.
   Poly *CamPoly(const std::vector<std::vector<float>> &corners, int filling, const float colour[3])
   {
      Poly *p = &mymodel.poly[mymodel.numpolys++];
      p->numverts = (short)corners.size();
      p->filling = (short)filling;
      p->texture = 0;
      for (size_t k = 0; k < corners.size(); k++) {
         p->vidx[k] = (short)CamVert(corners[k][0], corners[k][1], corners[k][2]);
         for (int c = 0; c < 3; c++)
            p->vcolour[k][c] = colour[c];
         p->texvert[k][0] = p->texvert[k][1] = 0.0f;
      }
      for (int c = 0; c < 3; c++)
         p->colour[c] = colour[c];
      return p;
   }

   // The quad centre +- e1 +- e2, wound so that a reversed one is the same quad seen from behind.
   Poly *Quad(const float centre[3], const float e1[3], const float e2[3], bool reversed, int filling,
              const float colour[3])
   {
      std::vector<std::vector<float>> c(4, std::vector<float>(3));
      const float s1[4] = {-1, 1, 1, -1}, s2[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; k++)
         for (int a = 0; a < 3; a++)
            c[reversed ? 3 - k : k][a] = centre[a] + s1[k] * e1[a] + s2[k] * e2[a];
      return CamPoly(c, filling, colour);
   }
};

// Screen position in the windowed view of a camera-space point.
float WinX(float x, float z) { return 100.0f - 100.0f * (x / z); }
float WinY(float y, float z) { return 100.0f + 100.0f * (y / z); }

// A model-space quad centre +- e1 +- e2, the model unturned, so its angle to
// the view is its angle to the Z axis; wound to face the camera unless reversed.
static Poly *ModelQuad(const float centre[3], const float e1[3], const float e2[3], bool reversed, int filling,
                       const float colour[3])
{
   Poly *p = &mymodel.poly[mymodel.numpolys++];
   p->numverts = 4;
   p->filling = (short)filling;
   p->texture = 0;
   const float s1[4] = {-1, -1, 1, 1}, s2[4] = {-1, 1, 1, -1};
   for (int k = 0; k < 4; k++) {
      Vertex *v = &mymodel.vert[mymodel.numverts];
      v->x = centre[0] + s1[k] * e1[0] + s2[k] * e2[0];
      v->y = centre[1] + s1[k] * e1[1] + s2[k] * e2[1];
      v->z = centre[2] + s1[k] * e1[2] + s2[k] * e2[2];
      int slot = reversed ? k : 3 - k;
      p->vidx[slot] = mymodel.numverts++;
      for (int c = 0; c < 3; c++)
         p->vcolour[slot][c] = colour[c];
      p->texvert[slot][0] = p->texvert[slot][1] = 0.0f;
   }
   for (int c = 0; c < 3; c++)
      p->colour[c] = colour[c];
   return p;
}

// Rodrigues: v turned by angle a (radians) about the unit axis k.
static void Turn(const float v[3], const float k[3], float a, float out[3])
{
   float c = cosf(a), s = sinf(a), d = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
   float x[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
   for (int i = 0; i < 3; i++)
      out[i] = v[i] * c + x[i] * s + k[i] * d * (1 - c);
}

TEST_F(PerspView, FacingAndLightBySolidGradientAndTexture)
{
   const float a60 = (float)M_PI / 3;
   const float xaxis[3] = {1, 0, 0}, yaxis[3] = {0, 1, 0}, oblique[3] = {0.6f, 0.8f, 0};
   const float *axes[3] = {yaxis, xaxis, oblique};
   const char *names[3] = {"about Y", "about X", "about an oblique axis"};
   const float colour[3] = {1.0f, 0.5f, 0.25f}, centre[3] = {0, 0, 0}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0};
   struct Case {
      std::string name;
      float e1[3], e2[3];
      bool reversed;
      float light;   // expected light factor; 0 = not drawn
   };
   std::vector<Case> cases = {
      {"face-on", {2, 0, 0}, {0, 2, 0}, false, 1.0f},
      {"face-on, from behind", {2, 0, 0}, {0, 2, 0}, true, 0.0f},
   };
   // Turned 60 degrees, whichever way: 0.3 + 0.7 x cos 60.
   for (int a = 0; a < 3; a++) {
      Case c{std::string("turned 60 degrees ") + names[a], {}, {}, false, 0.65f};
      Turn(e1, axes[a], a60, c.e1);
      Turn(e2, axes[a], a60, c.e2);
      cases.push_back(c);
      c.name += ", from behind";
      c.reversed = true;
      c.light = 0.0f;
      cases.push_back(c);
   }
   for (const Case &c : cases) {
      for (int filling = 0; filling <= 2; filling++) {
         SCOPED_TRACE(c.name + ", filling " + std::to_string(filling));
         ResetModel();
         perspzoom = 10.0f;
         Poly *p = ModelQuad(centre, c.e1, c.e2, c.reversed, filling, colour);
         p->texture = 3;
         DrawPerspView();
         int got = getpixel(bmp3D, 103, 102);
         if (c.light == 0.0f) {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(Depth(103, 102), 0.0f);
            continue;
         }
         int want = filling == 2 ? PageColour(3) : Lit(colour, c.light);
         // The light's last bit may round either way.
         EXPECT_NEAR(getr(got), getr(want), 8) << std::hex << got << " " << want;
         EXPECT_NEAR(getg(got), getg(want), 4);
         EXPECT_NEAR(getb(got), getb(want), 8);
         // 1/z at the centre; the camera sits a tenth off the axis.
         EXPECT_NEAR(Depth(100, 100), 1.0f / 10, 5e-3f);
         // And it reaches the screen at the view's corner.
         EXPECT_EQ(getpixel(screen, 600 + 103, 400 + 102), got);
      }
   }
}

// The console's own properties: a two-sided polygon is drawn from behind
// too, lit by its reversed normal; an unlit one is drawn in its own colours
// at any angle. Through the clipper as well as without it.
TEST_F(PerspView, TwoSidedAndUnlitPolygons)
{
   const float a60 = (float)M_PI / 3, yaxis[3] = {0, 1, 0};
   const float colour[3] = {1.0f, 0.5f, 0.25f}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0};
   float t1[3], t2[3];
   Turn(e1, yaxis, a60, t1);
   Turn(e2, yaxis, a60, t2);
   struct Case {
      const char *name;
      bool turned, reversed;
      int twosided, unlit;
      float light;   // 0 = not drawn
   } cases[] = {
      {"one-sided from behind", false, true, 0, 0, 0.0f},
      {"two-sided from behind", false, true, 1, 0, 1.0f},
      {"two-sided, turned, from behind", true, true, 1, 0, 0.65f},
      {"two-sided from the front", true, false, 1, 0, 0.65f},
      {"unlit, turned", true, false, 0, 1, 1.0f},
      {"unlit, turned, from behind", true, true, 0, 1, 0.0f},
      {"unlit two-sided, turned, from behind", true, true, 1, 1, 1.0f},
   };
   for (const Case &c : cases) {
      for (float zoom : {10.0f, 2.5f}) {   // at 2.5 the quad reaches past the view: through the clipper
         SCOPED_TRACE(std::string(c.name) + (zoom < 5 ? ", clipped" : ""));
         ResetModel();
         perspzoom = zoom;
         const float centre[3] = {0, 0, 0};
         Poly *p = ModelQuad(centre, c.turned ? t1 : e1, c.turned ? t2 : e2, c.reversed, 0, colour);
         p->twosided = (short)c.twosided;
         p->unlit = (short)c.unlit;
         DrawPerspView();
         int got = getpixel(bmp3D, 103, 102);
         if (c.light == 0.0f) {
            EXPECT_EQ(got, 0);
            continue;
         }
         int want = Lit(colour, c.light);
         EXPECT_NEAR(getr(got), getr(want), 8) << std::hex << got << " " << want;
         EXPECT_NEAR(getg(got), getg(want), 4);
         EXPECT_NEAR(getb(got), getb(want), 8);
      }
   }
}

// What the console's semi-transparency makes of the 16-bit background b and
// polygon colour f at rate 0 .. 3, worked channel by channel in the
// channel's own bits, each held to its range.
static int Blend16(int b, int f, int rate)
{
   int out = 0;
   const int shift[3] = {11, 5, 0}, top[3] = {31, 63, 31};
   for (int c = 0; c < 3; c++) {
      int x = (b >> shift[c]) & top[c], y = (f >> shift[c]) & top[c];
      int v = rate == 0 ? (x + y) >> 1 : rate == 1 ? x + y : rate == 2 ? x - y : x + (y >> 2);
      out |= (v < 0 ? 0 : v > top[c] ? top[c] : v) << shift[c];
   }
   return out;
}

// Colours within a step of each channel's own bits.
static void ExpectNear16(int got, int want, const char *what)
{
   EXPECT_NEAR((got >> 11) & 31, (want >> 11) & 31, 1) << what << std::hex << " got " << got << " want " << want;
   EXPECT_NEAR((got >> 5) & 63, (want >> 5) & 63, 1) << what << std::hex << " got " << got << " want " << want;
   EXPECT_NEAR(got & 31, want & 31, 1) << what << std::hex << " got " << got << " want " << want;
}

// A semi-transparent polygon is drawn after the opaque ones whatever its
// place in the model, blends with what lies behind at its page's rate, and
// stores no depth: the depth there stays the opaque polygon's, and where
// nothing lies behind it none is stored.
TEST_F(PerspView, SemiTransparentPolygonsBlendOverTheOpaqueOnesAtTheirRate)
{
   const float back[3] = {0.5f, 0.5f, 0.5f}, front[3] = {0.25f, 0.75f, 0.125f};
   const float near_[3] = {0, 0, -1}, far_[3] = {0, 0, 1}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0}, big1[3] = {3, 0, 0},
               tall[3] = {0, 3, 0}, side[3] = {0, -5, -1}, low[3] = {0, 1, 0};
   for (int rate = 0; rate < 4; rate++) {
      SCOPED_TRACE("rate " + std::to_string(rate));
      ResetModel();
      perspzoom = 10.0f;
      Poly *st = ModelQuad(near_, e1, e2, false, 0, front);   // first in the model, drawn last
      st->semitrans = 1;
      st->texture = 6;
      psxtex[6].abr = rate;
      ModelQuad(far_, big1, tall, false, 0, back);             // the opaque one behind
      Poly *alone = ModelQuad(side, e1, low, false, 0, front);  // below it, with nothing behind
      alone->semitrans = 1;
      alone->texture = 6;
      DrawPerspView();
      ExpectNear16(getpixel(bmp3D, 103, 101), Blend16(Lit(back, 1), Lit(front, 1), rate), "over the opaque quad");
      EXPECT_NEAR(Depth(103, 101), 1.0f / 11, 2e-3f) << "the depth stays the opaque quad's";
      ExpectNear16(getpixel(bmp3D, 103, 190), Blend16(0, Lit(front, 1), rate), "over the black background");
      EXPECT_EQ(Depth(103, 190), 0.0f);
   }
   psxtex[6].abr = 0;
}

// Texels follow the console's rules: a clear texel (its 0x0000) is never
// drawn, in an opaque polygon too; in a semi-transparent one only the texels
// with their STP bit set blend, at the rate of the polygon's page word.
TEST_F(PerspView, TexelsClearNeverDrawnAndOnlyStpTexelsBlend)
{
   const float back[3] = {0.5f, 0.5f, 0.5f}, white[3] = {1, 1, 1};
   const float near_[3] = {0, 0, -1}, far_[3] = {0, 0, 1}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0}, big1[3] = {6, 0, 0},
               tall[3] = {0, 6, 0};
   // Page 7: the left half STP texels, the right half plain ones, a clear column in the middle.
   int texel = Rgb(64, 128, 255);
   clear_to_color(tim[7], texel);
   for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
         texmask[7][y * 256 + x] = x >= 120 && x < 136 ? TEXEL_CLEAR : x < 128 ? TEXEL_STP : 0;
   psxtex[7].abr = 1;   // B + F
   for (int semitrans : {0, 1}) {
      SCOPED_TRACE(semitrans ? "semi-transparent" : "opaque");
      ResetModel();
      perspzoom = 10.0f;
      ModelQuad(far_, big1, tall, false, 0, back);
      Poly *p = ModelQuad(near_, e1, e2, false, 2, white);
      p->texture = 7;
      p->semitrans = (short)semitrans;
      // Texel x 0 at the quad's left, y 0 at its top.
      for (int k = 0; k < 4; k++) {
         const Vertex &v = mymodel.vert[p->vidx[k]];
         p->texvert[k][0] = v.x < 0 ? 0.0f : 255.0f;
         p->texvert[k][1] = v.y > 0 ? 0.0f : 255.0f;
      }
      DrawPerspView();
      ExpectNear16(getpixel(bmp3D, 90, 100), semitrans ? Blend16(Lit(back, 1), texel, 1) : texel, "an STP texel");
      ExpectNear16(getpixel(bmp3D, 110, 100), texel, "a plain texel, drawn as it is");
      ExpectNear16(getpixel(bmp3D, 100, 95), Lit(back, 1), "a clear texel shows what lies behind");
   }
}

// Square pixels: a square draws as a square in both views, whatever their
// shapes, as the viewport's own aspect gives the camera.
TEST_F(PerspView, ASquareDrawsSquareWindowedAndFullScreen)
{
   const float grey[3] = {0.5f, 0.5f, 0.5f}, centre[3] = {0.1f, 0.1f, 0}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0};
   for (float mode : {0.0f, -1.0f}) {
      SCOPED_TRACE(mode == 0.0f ? "windowed" : "full screen");
      fullscreen = mode;
      ResetModel();
      perspzoom = 15.0f;
      ModelQuad(centre, e1, e2, false, 0, grey);
      DrawPerspView();
      // Above the full screen's hint line.
      std::vector<int> e = mode == 0.0f ? TestExtent(bmp3D) : TestExtent(buffer, 588);
      int w = e[2] - e[0] + 1, h = e[3] - e[1] + 1;
      EXPECT_GT(w, 20);
      EXPECT_NEAR(w, h, 1) << w << " x " << h;
   }
}

// What lies right in the front view (X-Y edit window) lies right here too,
// and what lies up lies up: a view mirrored either way shows here.
TEST_F(PerspView, AnOffCentrePolygonLandsOnItsOwnSide)
{
   const float grey[3] = {0.5f, 0.5f, 0.5f}, e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0};
   struct Case {
      float centre[3];
      bool right, up;
   } cases[] = {{{4, 3, 0}, true, true}, {{-4, 3, 0}, false, true}, {{4, -3, 0}, true, false}};
   for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.centre[0]) + ", " + std::to_string(c.centre[1]));
      ResetModel();
      perspzoom = 15.0f;
      ModelQuad(c.centre, e1, e2, false, 0, grey);
      DrawPerspView();
      std::vector<int> e = TestExtent(bmp3D);
      ASSERT_GE(e[2], 0) << "nothing drawn";
      EXPECT_EQ(e[0] > 100, c.right);
      EXPECT_EQ(e[2] < 100, !c.right);
      EXPECT_EQ(e[3] < 100, c.up);
      EXPECT_EQ(polycentroid[0][0] > 100, c.right);
      EXPECT_EQ(polycentroid[0][1] < 100, c.up);
   }
}

// Near the view's edge a polygon can face the eye while its normal is
// square to the view's axis: it is drawn, at the light of an edge-on face.
TEST_F(PerspView, APolygonAtTheEdgeThatFacesTheEyeIsDrawn)
{
   const float colour[3] = {1.0f, 1.0f, 1.0f}, centre[3] = {3, 0, 0}, e1[3] = {0, 0, -1}, e2[3] = {0, 1, 0};
   for (bool reversed : {false, true}) {
      ResetModel();
      perspzoom = 10.0f;
      ModelQuad(centre, e1, e2, reversed, 0, colour);
      DrawPerspView();
      std::vector<int> e = TestExtent(bmp3D);
      int x = (e[0] + e[2]) / 2, y = (e[1] + e[3]) / 2;
      if (reversed) {
         // Only its corner dots and centre dot reach the view.
         EXPECT_LE(e[2] - e[0], 12);
         continue;
      }
      ASSERT_GT(e[2] - e[0], 4) << "not drawn";
      int got = getpixel(bmp3D, x, y + 3);
      EXPECT_NEAR(getr(got), 0.3 * 255, 9);
   }
}

// A frame clears just the part of the depth buffer it draws on: what an
// earlier frame left there never hides a polygon, in either view.
TEST_F(PerspView, EachFrameClearsTheDepthItUses)
{
   const float grey[3] = {0.5f, 0.5f, 0.5f}, centre[3] = {0, 0, 0}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0};
   for (float mode : {0.0f, -1.0f}) {
      fullscreen = mode;
      ResetModel();
      perspzoom = 10.0f;
      ModelQuad(centre, e1, e2, false, 0, grey);
      clear_to_color(zb::zbuffer, 0x7F000000);   // a depth far nearer than any polygon
      DrawPerspView();
      BITMAP *target = mode == 0.0f ? bmp3D : buffer;
      int cx = target->w / 2 + 3, cy = target->h / 2 + 2;
      EXPECT_NE(getpixel(target, cx, cy), 0) << (mode == 0.0f ? "windowed" : "full screen");
   }
}

TEST_F(PerspView, TexturePageByLowFourBits)
{
   const struct { int texture, page; } cases[] = {{0, 0}, {1, 1}, {15, 15}, {17, 1}, {-1, 15}, {-16, 0}, {33, 1}};
   const float centre[3] = {0, 0, 10}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0}, grey[3] = {0.5f, 0.5f, 0.5f};
   for (auto c : cases) {
      SCOPED_TRACE("texture " + std::to_string(c.texture));
      ResetModel();
      Prime();
      Quad(centre, e1, e2, false, 2, grey)->texture = (short)c.texture;
      DrawPerspView();
      EXPECT_EQ(getpixel(bmp3D, 103, 102), PageColour(c.page));
   }
}

TEST_F(PerspView, ColoursOutsideTheRangeAreHeldAtItsEnds)
{
   // A file may hold any number; beyond 1.0 must not carry into the next channel's bits.
   const float wild[3] = {2.0f, -1.0f, 0.5f};
   const float centre[3] = {0, 0, 10}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0};
   for (int filling = 0; filling <= 1; filling++) {
      ResetModel();
      Prime();
      Quad(centre, e1, e2, false, filling, wild);
      DrawPerspView();
      EXPECT_EQ(getpixel(bmp3D, 103, 102), Rgb(255, 0, 127)) << "filling " << filling;
   }
}

// A quad from z = -1.5 to 2.5, tilted towards the eye: the near plane cuts it
// half way, so the vertices the clipper makes are the mean of their corners.
class PerspClip : public PerspView {
protected:
   Poly *NearCut(int filling, const float colour[3])
   {
      Prime();
      // Corners 0 and 3 behind the eye, 1 and 2 far away.
      return CamPoly({{-0.4f, 0.45f, -1.5f}, {-0.4f, -0.25f, 2.5f}, {0.4f, -0.25f, 2.5f}, {0.4f, 0.45f, -1.5f}},
                     filling, colour);
   }
};

TEST_F(PerspClip, GradientColoursInterpolatedAtTheNearPlane)
{
   const float white[3] = {1, 1, 1};
   Poly *p = NearCut(1, white);
   // Red at the corners behind the eye, blue at the far ones.
   for (int k = 0; k < 4; k++) {
      bool behind = (k == 0 || k == 3);
      p->vcolour[k][0] = behind ? 1.0f : 0.0f;
      p->vcolour[k][1] = 0.0f;
      p->vcolour[k][2] = behind ? 0.0f : 1.0f;
   }
   DrawPerspView();
   // The near edge is at screen row 120, the far one at row 90.
   int near = getpixel(bmp3D, 100, 118), far = getpixel(bmp3D, 100, 92);
   ASSERT_NE(near, 0) << "the clipped quad was not drawn";
   EXPECT_GT(getr(near), 16);
   EXPECT_NEAR(getr(near), getb(near), 16) << "near edge should be half red, half blue";
   EXPECT_LT(getr(far), getb(far) / 4) << "far edge should be blue";
}

TEST_F(PerspClip, CutVerticesOfSolidAndTexturedPolygonsShowTheirOwnColour)
{
   // A gradient frame first leaves its colours in the clipper's lists.
   const float magenta[3] = {1, 0, 1};
   NearCut(1, magenta);
   DrawPerspView();
   const float green[3] = {0, 1, 0}, blue[3] = {0, 0, 1};
   for (int filling = 0; filling <= 2; filling += 2) {
      ResetModel();
      Poly *p = NearCut(filling, filling == 0 ? green : blue);
      // Seen from behind, so only its corner dots reach the view: the two the
      // near plane makes at screen (20, 120) and (180, 120).
      std::swap(p->vidx[1], p->vidx[3]);
      DrawPerspView();
      int want = filling == 0 ? Rgb(0, 255, 0) : Rgb(0, 0, 255);
      EXPECT_EQ(getpixel(bmp3D, 20, 120), want) << "filling " << filling;
      EXPECT_EQ(getpixel(bmp3D, 180, 120), want) << "filling " << filling;
   }
}

TEST_F(PerspClip, TextureCoordinatesInterpolatedAtTheNearPlane)
{
   // Texel (u, v) is red u, green v: the pixel tells where the texture was read.
   for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
         putpixel(tim[5], x, y, Rgb(x, y, 0));
   const float white[3] = {1, 1, 1};
   Poly *p = NearCut(2, white);
   p->texture = 5;
   const float uv[4][2] = {{0, 0}, {0, 255}, {255, 255}, {255, 0}};
   for (int k = 0; k < 4; k++) {
      p->texvert[k][0] = uv[k][0];
      p->texvert[k][1] = uv[k][1];
   }
   DrawPerspView();
   // v is 127.5 at the near edge (row 120) and 255 at the far one (row 90),
   // affine in between; u is 127.5 in the middle column.
   int c = getpixel(bmp3D, 100, 117);
   ASSERT_NE(c, 0) << "the clipped quad was not drawn";
   EXPECT_NEAR(getg(c), 127.5 + 127.5 * 3 / 30, 12);
   EXPECT_NEAR(getr(c), 127.5, 12);
}

TEST_F(PerspView, CentresOfDrawnBackFacingAndClippedAwayPolygons)
{
   const float grey[3] = {0.5f, 0.5f, 0.5f};
   Prime();
   CamPoly({{-1, -1, 5}, {1, -1, 5}, {0, 2, 8}}, 0, grey);        // faces the eye
   CamPoly({{0, 2, 8}, {1, -1, 5}, {-1, -1, 5}}, 0, grey);        // the same from behind
   CamPoly({{-1, -1, -5}, {1, -1, -5}, {0, 2, -8}}, 0, grey);     // behind the camera
   Poly *bad = &mymodel.poly[mymodel.numpolys++];                 // names a vertex that is not there
   *bad = mymodel.poly[0];
   bad->vidx[2] = 1000;
   polycentroid[2][0] = polycentroid[3][0] = 50.0f;   // stale values must not survive
   DrawPerspView();

   float cx = (WinX(-1, 5) + WinX(1, 5) + WinX(0, 8)) / 3, cy = (WinY(-1, 5) + WinY(-1, 5) + WinY(2, 8)) / 3;
   for (int i = 0; i < 2; i++) {
      EXPECT_NEAR(polycentroid[i][0], cx, 1e-3f);
      EXPECT_NEAR(polycentroid[i][1], cy, 1e-3f);
   }
   for (int i = 2; i < 4; i++) {
      EXPECT_TRUE(isnan(polycentroid[i][0])) << i;
      EXPECT_TRUE(isnan(polycentroid[i][1])) << i;
   }
   // The centre dot is white on top of the polygon.
   EXPECT_EQ(getpixel(bmp3D, (int)cx, (int)cy), 0xFFFF);

   // Alone, the back face is not drawn but its centre dot is.
   mymodel.poly[0] = mymodel.poly[1];
   mymodel.numpolys = 1;
   DrawPerspView();
   EXPECT_EQ(getpixel(bmp3D, (int)cx, (int)cy), 0xFFFF);
   EXPECT_EQ(getpixel(bmp3D, (int)cx + 2, (int)cy), 0);

   // Full screen: the same centre in 800 x 600 view pixels, no dots.
   fullscreen = -1.0f;
   Prime();
   ResetModel();
   CamPoly({{-1, -1, 5}, {1, -1, 5}, {0, 2, 8}}, 0, grey);
   DrawPerspView();
   EXPECT_NEAR(polycentroid[0][0], 400 - 400 * (-1.0f / 5 + 1.0f / 5 + 0.0f / 8) / 3, 1e-3f);
   EXPECT_NEAR(polycentroid[0][1], 300 + 300 * (-1.0f / 5 - 1.0f / 5 + 2.0f / 8) / 3, 1e-3f);
   EXPECT_NE(getpixel(buffer, (int)polycentroid[0][0], (int)polycentroid[0][1]), 0xFFFF);
}

TEST_F(PerspView, CentreOfAClippedPolygonIsTheMeanOfWhatRemains)
{
   const float grey[3] = {0.5f, 0.5f, 0.5f};
   Prime();
   // One corner behind the near plane: the clipper replaces it with two.
   CamPoly({{-1, -1, 4}, {1, -1, 4}, {0, 0, 0}}, 0, grey);
   DrawPerspView();
   // Where the edges to the third corner cross z = 0.5.
   float t = (4 - 0.5f) / 4;
   float ax = -1 + t * 1, bx = 1 - t * 1, y = -1 + t * 1;
   float cx = (WinX(-1, 4) + WinX(1, 4) + WinX(ax, 0.5f) + WinX(bx, 0.5f)) / 4;
   float cy = (WinY(-1, 4) + WinY(-1, 4) + WinY(y, 0.5f) + WinY(y, 0.5f)) / 4;
   EXPECT_NEAR(polycentroid[0][0], cx, 1e-2f);
   EXPECT_NEAR(polycentroid[0][1], cy, 1e-2f);
}

TEST_F(PerspView, VKeyLogsEachDrawnPolygonCountingFromOneEachFrame)
{
   const float grey[3] = {0.5f, 0.5f, 0.5f};
   const float centre[3] = {0, 0, 10}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0}, far[3] = {0, 0, 20};
   const float behind[3] = {0, 0, -10};
   Prime();
   Quad(centre, e1, e2, false, 0, grey);
   Quad(centre, e1, e2, true, 0, grey);    // faces away
   Quad(behind, e1, e2, false, 0, grey);   // clipped away
   Quad(far, e1, e2, false, 1, grey);      // hidden behind the first: drawn all the same
   key[KEY_V] = 1;
   testing::internal::CaptureStderr();
   DrawPerspView();
   DrawPerspView();
   std::string log = testing::internal::GetCapturedStderr();
   EXPECT_EQ(log, "Polys drawn: 1 \nPolys drawn: 2 \nPolys drawn: 1 \nPolys drawn: 2 \n");

   key[KEY_V] = 0;
   testing::internal::CaptureStderr();
   DrawPerspView();
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PerspView, ResetCameraFitsTheLargestSignedCoordinate)
{
   struct Case {
      std::vector<std::vector<float>> verts;
      float zoom;
   } cases[] = {
      {{{1, 2, 3}, {-10, 0, 0}}, 15.0f},
      {{{0.5f, -4, 0}, {0, 0, 2}}, 10.0f},
      {{{-1, -2, -3}}, 0.0f},   // nothing above zero: the camera sits at the origin
      {{}, 0.0f},
   };
   for (const Case &c : cases) {
      ResetModel();
      for (const auto &v : c.verts) {
         Vertex *m = &mymodel.vert[mymodel.numverts++];
         m->x = v[0];
         m->y = v[1];
         m->z = v[2];
      }
      mycamera.pos[1] = 3.0f;
      myinst = Instance{5, 6, 7};
      ResetCamera();
      EXPECT_FLOAT_EQ(perspzoom, c.zoom);
      EXPECT_FLOAT_EQ(mycamera.pos[2], -c.zoom);
      EXPECT_FLOAT_EQ(mycamera.pos[1], 0.1f);
      EXPECT_FLOAT_EQ(mycamera.pos[0], 0.1f);
      EXPECT_EQ(myinst.rotx, 0.0f);
      EXPECT_EQ(myinst.roty, 0.0f);
      EXPECT_EQ(myinst.rotz, 0.0f);
   }
}

class FullScreenView : public PerspView {
protected:
   Keys keys;
   void SetUp() override
   {
      PerspView::SetUp();
      fullscreen = -1.0f;
      KeysInit(&keys, 0);
   }
};

TEST_F(FullScreenView, DragTurnsOnlyWhenTheButtonStayedDown)
{
   myinst = Instance{1, 2, 3};
   EXPECT_EQ(FullScreenPass(&keys, 0, 30, -20), 1);   // the first pass of a press
   EXPECT_EQ(myinst.rotx, 1.0f);
   EXPECT_EQ(myinst.roty, 2.0f);
   EXPECT_EQ(FullScreenPass(&keys, 1, 30, -20), 1);
   EXPECT_FLOAT_EQ(myinst.roty, 5.0f);
   EXPECT_FLOAT_EQ(myinst.rotx, -1.0f);
   EXPECT_EQ(myinst.rotz, 3.0f);
}

TEST_F(FullScreenView, KeysZoomAndLeave)
{
   struct Case {
      int k;
      float zoomfrom, zoomto;
      int stays;
      unsigned int rest;
   } cases[] = {
      {KEY_PGDN, 10.0f, 10.5f, 1, 0},
      {KEY_PGUP, 10.0f, 9.5f, 1, 0},
      {KEY_PGDN, 0.0f, 0.0f, 1, 0},   // at distance 0 the steps cannot move it
      {KEY_ESC, 10.0f, 10.0f, 0, 200},
      {KEY_F, 10.0f, 10.0f, 0, 200},
      {KEY_A, 10.0f, 10.0f, 1, 0},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE("key " + std::to_string(c.k));
      ClearKeys();
      KeysInit(&keys, 0);
      key[c.k] = 1;
      perspzoom = c.zoomfrom;
      script.rested = 0;
      int vs = script.vsyncs;
      EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), c.stays);
      EXPECT_FLOAT_EQ(perspzoom, c.zoomto);
      EXPECT_EQ(script.rested, c.rest);
      EXPECT_EQ(script.vsyncs, vs + 1) << "every pass draws a frame, the last one too";
   }
}

// The F that opened the view, still held, does not close it, and neither
// does its key repeat; the next press does. S saves once a press.
TEST_F(FullScreenView, KeysActOncePerPress)
{
   ClearKeys();
   key[KEY_F] = 1;
   KeysInit(&keys, 1);   // as the view opens
   for (int pass = 0; pass < 3; pass++)
      EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1) << "pass " << pass;
   key[KEY_F] = 0;
   EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1);
   key[KEY_F] = 1;
   EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 0);
   // Esc held as it opens, likewise.
   ClearKeys();
   key[KEY_ESC] = 1;
   KeysInit(&keys, 1);
   EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1);
}

// Any pixel of colour c in the rectangle.
bool AnyPixel(BITMAP *b, int x0, int y0, int x1, int y1, int c)
{
   for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
         if (getpixel(b, x, y) == c)
            return true;
   return false;
}

TEST_F(FullScreenView, FrameFillsTheScreenWithTheHint)
{
   const float colour[3] = {0.25f, 1.0f, 0.5f};
   const float centre[3] = {0, 0, 10}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0};
   Prime();
   Quad(centre, e1, e2, false, 0, colour);
   clear_to_color(screen, 0x1234);
   EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1);
   EXPECT_EQ(getpixel(screen, 400, 300), Lit(colour, 1.0f));
   EXPECT_EQ(getpixel(screen, 799, 0), 0);
   EXPECT_TRUE(AnyPixel(screen, 2, 588, 400, 599, 0xFFE0)) << "no yellow hint";
}

// The screen as it was during the save's pause, before the pass's next frame covers it.
BITMAP *atrest = nullptr;
void (*scriptrest)(unsigned int) = nullptr;
void RestAndLook(unsigned int ms)
{
   if (ms == 1000)
      blit(screen, atrest, 0, 0, 0, 0, 800, 600);
   scriptrest(ms);
}

class PreviewSave : public FullScreenView {
protected:
   TestWorkDir work;

   void SetUp() override
   {
      FullScreenView::SetUp();
      if (!atrest)
         atrest = create_bitmap_ex(16, 800, 600);
      clear_bitmap(atrest);
      scriptrest = ui.rest;
      ui.rest = RestAndLook;
      ASSERT_TRUE(work.Enter());
   }

   void TearDown() override
   {
      work.Leave();
      FullScreenView::TearDown();
   }
};

TEST_F(PreviewSave, SWritesTheScreenAsPrevPcxNamedByTheClock)
{
   const float colour[3] = {1.0f, 0.0f, 0.5f};
   const float centre[3] = {0, 0, 10}, e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0};
   Prime();
   Quad(centre, e1, e2, false, 0, colour);
   DrawPerspView();
   key[KEY_S] = 1;
   unsigned before = (unsigned)time(NULL);
   EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1);
   unsigned after = (unsigned)time(NULL);
   EXPECT_EQ(script.rested, 1000u);

   std::string name;
   for (unsigned t = before; t <= after && name.empty(); t++) {
      std::string n = "prev" + std::to_string(t % 1000) + ".pcx";
      if (access(n.c_str(), F_OK) == 0)
         name = n;
   }
   ASSERT_FALSE(name.empty()) << "no prev<n>.pcx for the time of the save";
   PALETTE pal;
   BITMAP *pic = load_bitmap(name.c_str(), pal);
   ASSERT_NE(pic, nullptr);
   EXPECT_EQ(pic->w, 800);
   EXPECT_EQ(pic->h, 600);
   EXPECT_EQ(getpixel(pic, 400, 300), Lit(colour, 1.0f)) << "the picture is not the frame";
   // The model only: neither the hint nor the saving message is in it.
   EXPECT_FALSE(AnyPixel(pic, 0, 580, 799, 599, 0xFFE0)) << "the hint is in the picture";
   EXPECT_FALSE(AnyPixel(pic, 280, 0, 560, 28, 0xFFE0)) << "the saving message is in the picture";
   destroy_bitmap(pic);
   // A second S while held does not save again; only the one picture is there.
   script.rested = 0;
   EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1);
   EXPECT_EQ(script.rested, 0u);
   EXPECT_TRUE(AnyPixel(atrest, 280, 16, 560, 28, 0xFFFF)) << "no 'saved as' message";
   EXPECT_FALSE(AnyPixel(atrest, 280, 16, 560, 28, 0xF800));
   EXPECT_TRUE(AnyPixel(atrest, 280, 0, 560, 12, 0xFFE0)) << "no 'saving' message";
}

TEST_F(PreviewSave, AFailedSaveSaysSoInRedAndGoesOn)
{
   // A working directory that no longer exists: nothing can be created in it.
   ASSERT_EQ(rmdir(work.dir), 0);
   key[KEY_S] = 1;
   EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1);
   EXPECT_EQ(script.rested, 1000u);
   EXPECT_TRUE(AnyPixel(atrest, 280, 16, 560, 28, 0xF800)) << "no red error message";
   EXPECT_FALSE(AnyPixel(atrest, 280, 16, 560, 28, 0xFFFF));
}

TEST_F(PerspView, AFrameAllocatesNothing)
{
#if !COUNTS_ALLOCATIONS
   GTEST_SKIP() << "allocations are not counted under the sanitizers";
#else
   const float colour[3] = {0.7f, 0.2f, 0.9f};
   const float e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0};
   for (int mode = 0; mode < 2; mode++) {
      fullscreen = mode ? -1.0f : 0.0f;
      myinst = Instance{0.0f, 0.0f, 0.0f};
      ResetModel();
      Prime();
      // Every filling, inside the view, cut by the near plane and clipped away.
      for (int f = 0; f <= 2; f++) {
         const float c1[3] = {-3.0f + 3 * f, 0, 10}, c3[3] = {0, 0, -4};
         Quad(c1, e1, e2, false, f, colour);
         CamPoly({{-0.4f, 0.45f, -1.5f}, {-0.4f, -0.25f, 2.5f}, {0.4f, -0.25f, 2.5f}, {0.4f, 0.45f, -1.5f}}, f, colour);
         Quad(c3, e1, e2, false, f, colour);
      }
      myinst.roty = 3.0f;
      DrawPerspView();   // the rasteriser's scratch block may grow once
      unsigned long before = allocations;
      for (int i = 0; i < 3; i++) {
         myinst.roty += 5.0f;
         DrawPerspView();
      }
      EXPECT_EQ(allocations - before, 0u) << (mode ? "full screen" : "windowed");
   }
#endif
}

TEST_F(PerspView, AConsoleFrameAllocatesNothing)
{
#if !COUNTS_ALLOCATIONS
   GTEST_SKIP() << "allocations are not counted under the sanitizers";
#else
   static unsigned short vram[VRAMW * VRAMH];
   const float colour[3] = {0.7f, 0.2f, 0.9f};
   const float e1[3] = {2, 0, 0}, e2[3] = {0, 2, 0};
   Prime();
   for (int f = 0; f <= 2; f++) {
      const float c1[3] = {-3.0f + 3 * f, 0, 10};
      Poly *p = Quad(c1, e1, e2, false, f, colour);
      p->gouraud = (short)(f == 1);
      Quad(c1, e1, e2, true, f, colour)->semitrans = 1;
   }
   ConsoleSettings s;
   ConsoleDefaults(&s);
   // Magnified into the full-screen buffer and shrunk into the window.
   for (BITMAP *target : {buffer, bmp3D}) {
      DrawConsoleView(&s, vram, target);   // tables made once
      unsigned long before = allocations;
      for (int i = 0; i < 3; i++) {
         myinst.roty += 5.0f;
         EXPECT_GT(DrawConsoleView(&s, vram, target), 0);
      }
      EXPECT_EQ(allocations - before, 0u) << target->w << " x " << target->h;
   }
#endif
}

}
