// The console view: the model's polygons as the packets a TMD holds, through the GTE, sorted into an ordering table and drawn by the GPU, then shown on a bitmap.
#include <math.h>
#include <string.h>
#include "console.h"
#include "render.h"
#include "../model/model.h"
#include "../model/psx.h"
#include "../textures/textures.h"

ConsoleStats consolestats;

/* The ordering table: one bin per unit of the average depth as the SDK's
   start values give it (a quarter of the mean SZ), drawn from the last bin
   to the first, as the SDK's examples keep it. A polygon beyond the last
   bin (a mean depth of 16384 console units, 256 model units) is dropped. */
#define OTLEN 4096

#define MAXFRAMEW 640
#define MAXFRAMEH 480

// Buffers of a frame, made once at their largest: a frame allocates nothing.
static unsigned short frame[MAXFRAMEW * MAXFRAMEH];   // the 15-bit frame buffer, width x height
static GteVertex screenv[MAXVERTS];                   // every model vertex through RTPS
struct Packet {
   short poly;                 // the polygon it comes from
   signed char part;           // which of its packets, 0 or 1
   signed char numverts;       // 3 or 4
   int next;                   // the next packet of its bin, -1 none
};
static Packet packets[2 * MAXPOLYS];
static int othead[OTLEN];      // first packet of each bin, -1 none
static unsigned char polyshown[MAXPOLYS];   // 1: a packet of the polygon was on the screen (drawn or facing away)

// Normals for lighting, worked out as the TMD writer chooses them (on demand, once a frame).
static int normalframe = 0;                 // frame count, to tell this frame's normals from older ones
static int polynormalframe[MAXPOLYS];       // the frame polynormal[i] was made in
static short polynormal[MAXPOLYS][3];       // the polygon's normal, 1.3.12
static float polyvec[MAXPOLYS][3];          // and as floats, for the vertex means
static int meansframe = 0;                  // the frame vertmean was made in
static short vertmean[MAXVERTS][3];         // the mean normal of the polygons at each vertex, 1.3.12
static unsigned char hasmean[MAXVERTS];     // 1 once a corner has needed vertmean (set this frame)
static int pernormal = 0;                   // the model's normals are one per polygon (as CalculateNormals leaves them)

// The frame's camera and light.
static Gte gte;
static int framew, frameh;

/* A console display mode: 256, 320, 368, 512 or 640 wide, 240 or 480 high. */
int ConsoleResolution(int width, int height)
{
   static const int widths[] = {256, 320, 368, 512, 640};
   int wide = 0;
   for (int w : widths)
      wide |= w == width;
   return wide && (height == 240 || height == 480);
}

void ConsoleDefaults(ConsoleSettings *s)
{
   *s = ConsoleSettings{};
   s->width = 320;
   s->height = 240;
   s->light[2] = -4096;   // towards the eye, as the perspective view lights
   // 0.7 of a light and 0.3 of ambient, as the perspective view has them;
   // the two make just over 1.0, so a face-on texture shows as stored (128).
   for (int c = 0; c < 3; c++) {
      s->lightcolour[c] = 180;
      s->ambient[c] = 77;
   }
   s->dither = 1;
}

const char *ConsoleSettingsFault(const ConsoleSettings *s)
{
   if (!ConsoleResolution(s->width, s->height))
      return "resolution must be 256, 320, 368, 512 or 640 x 240 or 480";
   if (s->h < 0 || s->h > 0xFFFF)
      return "H must be 1 to 65535 (0: the view's own)";
   if (s->nearlimit < 0 || s->nearlimit > 0xFFFF)
      return "near limit must be 1 to 65535 (0: H / 2)";
   for (int c = 0; c < 3; c++) {
      if (s->light[c] < -32768 || s->light[c] > 32767)
         return "light direction outside -8.0 .. 8.0";
      if (s->lightcolour[c] < 0 || s->lightcolour[c] > 255 || s->ambient[c] < 0 || s->ambient[c] > 255)
         return "colours must be 0 .. 255";
   }
   return NULL;
}

static inline double Length(const float *v) { return sqrt((double)v[0] * v[0] + (double)v[1] * v[1] + (double)v[2] * v[2]); }

// v rounded to the nearest whole number and held to lo .. hi; NaN is 0.
static inline long long HeldRound(double v, double lo, double hi)
{
   if (!(v == v))
      return 0;
   return llrint(v < lo ? lo : v > hi ? hi : v);
}

// The projection distance of the view's field of view: half the width, times the ratio of x's scale to z's.
static int ViewH(int width, double xscale, double zscale)
{
   return (int)HeldRound(zscale > 0.0 ? width / 2.0 * xscale / zscale : 1.0, 1.0, 65535.0);
}

/* SetUpCamera: the view's matrices made rigid again and turned into the GTE's
   rotation, translation and H, so the frame shows what the perspective view
   shows at the same place, across the width. The view's camera space has x
   to the left; the console's screen x grows to the right. Each axis of the
   view's matrix is scaled by its field of view: dividing by its length
   leaves a turn, and the ratio of x's to z's is H over half the width. The
   console's y is the model's reversed, and its pixels are as tall as a 4:3
   television makes them, so y is scaled by 4 height / 3 width. */
static void SetUpCamera(const ConsoleSettings *s, short light[3][3])
{
   MATRIX_f cam, turn, m;
   ViewMatrices(1.0f, &cam, &turn, &m);
   double len[3];
   for (int i = 0; i < 3; i++) {
      len[i] = Length(m.v[i]);
      if (!(len[i] > 0.0))
         len[i] = 1.0;
   }
   double tall = 4.0 * s->height / (3.0 * s->width);
   const double sign[3] = {-1.0, 1.0, 1.0};    // the view's x points left
   const double flip[3] = {1.0, -1.0, 1.0};    // the console's y points down
   double rigid[3][3];
   for (int i = 0; i < 3; i++) {
      double scale = sign[i] / len[i] * (i == 1 ? tall : 1.0);
      for (int j = 0; j < 3; j++) {
         rigid[i][j] = sign[i] / len[i] * m.v[i][j] * flip[j];
         gte.rt[i][j] = (short)HeldRound(4096.0 * scale * m.v[i][j] * flip[j], -32768.0, 32767.0);
      }
      gte.tr[i] = (int)HeldRound(PSXUNIT * scale * m.t[i], -2147483647.0, 2147483647.0);
   }
   gte.h = (unsigned short)(s->h > 0 ? s->h : ViewH(s->width, len[0], len[2]));
   // The centre and half a pixel: the GTE floors a position, the
   // perspective view rounds it, and the two should frame alike.
   gte.ofx = (s->width / 2) << 16 | 0x8000;
   gte.ofy = (s->height / 2) << 16 | 0x8000;
   // The light's direction is in the view: turned back into the model's own
   // space (the SDK's light matrix times the rotation), so the model's
   // normals light as they are.
   for (int j = 0; j < 3; j++) {
      double d = 0.0;
      for (int i = 0; i < 3; i++)
         d += s->light[i] * rigid[i][j];
      light[0][j] = (short)HeldRound(d, -32768.0, 32767.0);
      light[1][j] = light[2][j] = 0;
   }
}

int ConsoleH(const ConsoleSettings *s)
{
   if (s->h > 0)
      return s->h;
   MATRIX_f cam, turn, m;
   ViewMatrices(1.0f, &cam, &turn, &m);
   return ViewH(s->width, Length(m.v[0]), Length(m.v[2]));
}

// The polygon slot of packet vertex j of part `part` of polygon p.
static inline int SlotOf(const Poly *p, int part, int numverts, int j)
{
   const int *slot = numverts == 3 ? psxtrislot : psxquadslot;
   return psxparts[p->numverts][part][slot[j]];
}

// Whether polygon p becomes packets, as the TMD writer decides: 3 .. 6 corners on vertices the model has, a known kind
// (without one the writer refuses the model, and the console has nothing to draw it by).
static int Written(const Poly *p)
{
   int n = p->numverts;
   if (n < 3 || n > MAXPOLYVERTS)
      return 0;
   for (int k = 0; k < n; k++)
      if (p->vidx[k] < 0 || p->vidx[k] >= mymodel.numverts || p->vidx[k] >= MAXVERTS)
         return 0;
   if (p->gouraud < 0 || p->gouraud > 1 || p->filling < 0 || p->filling > 2)
      return 0;
   return !(p->filling == 2 && (p->texture < 0 || p->texture >= NUMTEXPAGES));
}

static inline int OwnNormal(const Poly *p)
{
   return p->nidx[0] >= 0 && p->nidx[0] < mymodel.numnorms && p->nidx[0] < MAXPOLYS;
}

// The polygon's normal as floats: the model's own where it names one, else its face's.
static void PolyVec(int i, float v[3])
{
   const Poly *p = &mymodel.poly[i];
   if (OwnNormal(p)) {
      const Normal *n = &mymodel.norm[p->nidx[0]];
      v[0] = n->x;
      v[1] = n->y;
      v[2] = n->z;
   } else {
      PolyNormal(p, v);
   }
}

static const short *PolyNormalOf(int i)
{
   if (polynormalframe[i] != normalframe) {
      PolyVec(i, polyvec[i]);
      PsxVector(polyvec[i][0], polyvec[i][1], polyvec[i][2], PSXONE, polynormal[i]);
      polynormalframe[i] = normalframe;
   }
   return polynormal[i];
}

/* MakeMeans: every vertex's mean normal, once a frame, in the writer's way:
   the normals of the polygons at it added up and made unit length; a
   vertex where they cancel takes the normal of the first polygon that
   needs its mean. */
static void MakeMeans(void)
{
   static float sum[MAXVERTS][3];
   int numverts = VertsInUse();
   int numpolys = PolysInUse();
   memset(sum, 0, sizeof(float) * 3 * numverts);
   memset(hasmean, 0, (size_t)numverts);
   pernormal = mymodel.numnorms == mymodel.numpolys && numpolys > 0;
   for (int i = 0; i < numpolys && pernormal; i++)
      if (mymodel.poly[i].nidx[0] != i)
         pernormal = 0;
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      int n = p->numverts;
      int inside = n >= 3 && n <= MAXPOLYVERTS;
      for (int k = 0; k < n && inside; k++)
         inside = p->vidx[k] >= 0 && p->vidx[k] < numverts;
      if (!inside)
         continue;
      float v[3];
      PolyVec(i, v);
      for (int k = 0; k < n; k++)
         for (int c = 0; c < 3; c++)
            sum[p->vidx[k]][c] += v[c];
   }
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      if (!Written(p) || p->unlit || p->gouraud != 1)
         continue;
      int own = p->nidx[0], trusted = 1;
      for (int k = 0; k < p->numverts && pernormal; k++)
         if (p->nidx[k] != own)
            trusted = 0;
      for (int k = 0; k < p->numverts; k++) {
         int vi = p->vidx[k], ni = p->nidx[k];
         if ((trusted && ni >= 0 && ni < mymodel.numnorms) || hasmean[vi])
            continue;
         float len = (float)Length(sum[vi]), m[3], own3[3];
         if (!(len > 0.0f))
            PolyVec(i, own3);
         for (int c = 0; c < 3; c++)
            m[c] = len > 0.0f ? sum[vi][c] / len : own3[c];
         PsxVector(m[0], m[1], m[2], PSXONE, vertmean[vi]);
         hasmean[vi] = 1;
      }
   }
   meansframe = normalframe;
}

// The normal a gouraud corner is lit by: the model's where the writer keeps it, else its vertex's mean.
static const short *CornerNormal(const Poly *p, int slot, short kept[3])
{
   if (meansframe != normalframe)
      MakeMeans();
   int own = p->nidx[0], trusted = 1;
   for (int k = 0; k < p->numverts && pernormal; k++)
      if (p->nidx[k] != own)
         trusted = 0;
   int ni = p->nidx[slot];
   if (trusted && ni >= 0 && ni < mymodel.numnorms && ni < MAXPOLYS) {
      const Normal *n = &mymodel.norm[ni];
      PsxVector(n->x, n->y, n->z, PSXONE, kept);
      return kept;
   }
   return vertmean[p->vidx[slot]];
}

static inline unsigned Rgbc(const float *c) { return PsxByte(c[0]) | PsxByte(c[1]) << 8 | PsxByte(c[2]) << 16; }

static inline void SetColour(GpuVertex *v, unsigned rgb)
{
   v->r = rgb & 255;
   v->g = (rgb >> 8) & 255;
   v->b = (rgb >> 16) & 255;
}

/* DrawPacket: one packet as the console draws it from a TMD: a lit one
   through the light (a textured one from 128, which leaves its texels as
   stored), an unlit one in its own colours; unlit textures raw. */
static void DrawPacket(Gpu *g, const Packet *k)
{
   const Poly *p = &mymodel.poly[k->poly];
   int nv = k->numverts;
   GpuVertex v[4];
   int slot[4];
   for (int j = 0; j < nv; j++) {
      slot[j] = SlotOf(p, k->part, nv, j);
      const GteVertex *s = &screenv[p->vidx[slot[j]]];
      v[j].x = s->sx;
      v[j].y = s->sy;
      v[j].r = v[j].g = v[j].b = 0;
      v[j].u = v[j].v = 0;
   }
   int flags = 0, tsb = 0, cba = 0;
   int textured = p->filling == 2;
   if (textured) {
      flags |= GPU_TEXTURED;
      tsb = PolyTSB(p);
      cba = PolyCBA(p);
      for (int j = 0; j < nv; j++) {
         v[j].u = (int)PsxTexel(p->texvert[slot[j]][0]);
         v[j].v = (int)PsxTexel(p->texvert[slot[j]][1]);
      }
   }
   if (p->unlit) {
      if (textured) {
         flags |= GPU_RAW;
      } else if (p->filling == 1 || p->gouraud == 1) {
         flags |= GPU_GOURAUD;
         for (int j = 0; j < nv; j++)
            SetColour(&v[j], Rgbc(p->filling == 1 ? p->vcolour[slot[j]] : p->colour));
      } else {
         SetColour(&v[0], Rgbc(p->colour));
      }
   } else {
      // Per corner: its colour (128 for a texture) and the normal it is lit by.
      if (p->gouraud == 1 || p->filling == 1)
         flags |= GPU_GOURAUD;
      const short *flat = p->gouraud == 1 ? NULL : PolyNormalOf(k->poly);
      unsigned lit = 0;
      for (int j = 0; j < nv; j++) {
         unsigned rgbc = textured ? 0x808080u : Rgbc(p->filling == 1 ? p->vcolour[slot[j]] : p->colour);
         if (flat && p->filling != 1 && j > 0) {
            SetColour(&v[j], lit);
            continue;
         }
         short kept[3];
         const short *n = flat ? flat : CornerNormal(p, slot[j], kept);
         lit = GteNccs(&gte, n, rgbc);
         SetColour(&v[j], lit);
      }
   }
   if (p->semitrans) {
      flags |= GPU_SEMITRANS;
      // An untextured polygon blends at the drawing mode's rate: set to its page's, as a game sets it.
      if (!textured)
         g->drawmode = (g->drawmode & ~0x60) | (psxtex[p->texture & (NUMTEXPAGES - 1)].abr & 3) << 5;
   }
   if (nv == 3)
      GpuTriangle(g, flags, tsb, cba, &v[0], &v[1], &v[2]);
   else
      GpuQuad(g, flags, tsb, cba, v);
}

/* ConsoleFrame: the model into the frame buffer at s's resolution. Returns
   the packets drawn. */
static int ConsoleFrame(const ConsoleSettings *s, const unsigned short *vram)
{
   framew = s->width;
   frameh = s->height;
   memset(frame, 0, sizeof(unsigned short) * framew * frameh);
   normalframe++;
   consolestats = ConsoleStats{};

   GteInit(&gte);
   short light[3][3];
   SetUpCamera(s, light);
   memcpy(gte.llm, light, sizeof(gte.llm));
   for (int c = 0; c < 3; c++) {
      gte.lcm[c][0] = (short)(s->lightcolour[c] << 4);
      gte.bk[c] = s->ambient[c] << 4;
   }
   unsigned nearlimit = s->nearlimit > 0 ? (unsigned)s->nearlimit : gte.h / 2u;

   int numverts = VertsInUse();
   for (int i = 0; i < numverts; i++) {
      const Vertex *m = &mymodel.vert[i];
      short c[3];
      PsxVector(m->x, m->y, m->z, PSXUNIT, c);
      GteRtps(&gte, c, &screenv[i]);
   }

   for (int z = 0; z < OTLEN; z++)
      othead[z] = -1;
   int numpackets = 0;
   int numpolys = PolysInUse();
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      polyshown[i] = 0;
      if (!Written(p))
         continue;
      for (int part = 0; part < PsxPartCount(p->numverts); part++) {
         int nv = psxparts[p->numverts][part][3] < 0 ? 3 : 4;
         consolestats.packets++;
         const GteVertex *c[4];
         int near = 0;
         for (int j = 0; j < nv; j++) {
            c[j] = &screenv[p->vidx[SlotOf(p, part, nv, j)]];
            near |= c[j]->sz < nearlimit;
         }
         // The GTE clips nothing: a game drops what comes too near.
         if (near) {
            consolestats.nearer++;
            continue;
         }
         unsigned otz = nv == 3 ? GteAvsz3(&gte, c[0]->sz, c[1]->sz, c[2]->sz)
                                : GteAvsz4(&gte, c[0]->sz, c[1]->sz, c[2]->sz, c[3]->sz);
         // A back face can be picked, as in the perspective view.
         if (otz > 0 && otz < OTLEN)
            polyshown[i] = 1;
         if (!p->twosided && GteNclip(c[0]->sx, c[0]->sy, c[1]->sx, c[1]->sy, c[2]->sx, c[2]->sy) <= 0) {
            consolestats.culled++;
            continue;
         }
         if (otz == 0 || otz >= OTLEN) {
            if (otz == 0)
               consolestats.nearer++;
            else
               consolestats.farther++;
            continue;
         }
         // Added at the head of its bin: of a bin, the last added is drawn first.
         Packet *k = &packets[numpackets];
         k->poly = (short)i;
         k->part = (signed char)part;
         k->numverts = (signed char)nv;
         k->next = othead[otz];
         othead[otz] = numpackets++;
      }
   }

   Gpu g;
   GpuReset(&g, frame, framew, frameh, vram);
   g.dither = s->dither != 0;
   for (int z = OTLEN - 1; z >= 0; z--)
      for (int k = othead[z]; k >= 0; k = packets[k].next) {
         DrawPacket(&g, &packets[k]);
         consolestats.drawn++;
      }
   return consolestats.drawn;
}

/* The frame's words as the target's colours, for 15- and 16-bit targets:
   made again when the target's layout changes. */
static unsigned short screencolour[32768];
static int screencolourkey = -1;

static inline int Wide5(int c) { return (c << 3) | (c >> 2); }

static int TargetColour(int depth, unsigned word)
{
   return makecol_depth(depth, Wide5(word & 31), Wide5((word >> 5) & 31), Wide5((word >> 10) & 31));
}

static void MakeScreenColours(int depth)
{
   int key = depth << 16 | (depth == 16 ? _rgb_r_shift_16 << 8 | _rgb_b_shift_16 : _rgb_r_shift_15 << 8 | _rgb_b_shift_15);
   if (key == screencolourkey)
      return;
   for (unsigned w = 0; w < 32768; w++)
      screencolour[w] = (unsigned short)TargetColour(depth, w);
   screencolourkey = key;
}

/* Magnify: the frame at (ox, oy) of target, each pixel fx x fy. */
static void Magnify(BITMAP *target, int ox, int oy, int fx, int fy)
{
   int depth = bitmap_color_depth(target);
   int fast = is_memory_bitmap(target) && (depth == 15 || depth == 16);
   if (fast)
      MakeScreenColours(depth);
   for (int y = 0; y < frameh; y++) {
      const unsigned short *src = frame + y * framew;
      int ty = oy + y * fy;
      if (fast) {
         unsigned short *d = (unsigned short *)target->line[ty] + ox;
         if (fx == 2) {
            // Both pixels in one store.
            for (int x = 0; x < framew; x++) {
               unsigned c = screencolour[src[x] & 0x7FFF];
               unsigned pair = c | c << 16;
               memcpy(d + 2 * x, &pair, sizeof(pair));
            }
         } else {
            for (int x = 0; x < framew; x++)
               for (int k = 0; k < fx; k++)
                  *d++ = screencolour[src[x] & 0x7FFF];
         }
         for (int k = 1; k < fy; k++)
            memcpy((unsigned short *)target->line[ty + k] + ox, (unsigned short *)target->line[ty] + ox,
                   sizeof(unsigned short) * framew * fx);
      } else {
         for (int x = 0; x < framew; x++)
            rectfill(target, ox + x * fx, ty, ox + x * fx + fx - 1, ty + fy - 1, TargetColour(depth, src[x]));
      }
   }
}

/* Shrink: the frame into dw x dh pixels at (ox, oy) of target, each pixel
   the mean of the frame pixels its square covers. */
static void Shrink(BITMAP *target, int ox, int oy, int dw, int dh)
{
   static int x0[MAXFRAMEW + 1], y0[MAXFRAMEH + 1];
   for (int x = 0; x <= dw; x++)
      x0[x] = x * framew / dw;
   for (int y = 0; y <= dh; y++)
      y0[y] = y * frameh / dh;
   int depth = bitmap_color_depth(target);
   // The window's own bitmap: written a row at a time, as Magnify does (putpixel was most of a frame).
   int fast = is_memory_bitmap(target) && (depth == 15 || depth == 16);
   if (fast)
      MakeScreenColours(depth);
   for (int y = 0; y < dh; y++)
      for (int x = 0; x < dw; x++) {
         int r = 0, g = 0, b = 0, n = 0;
         for (int sy = y0[y]; sy < y0[y + 1]; sy++)
            for (int sx = x0[x]; sx < x0[x + 1]; sx++) {
               unsigned w = frame[sy * framew + sx];
               r += w & 31;
               g += (w >> 5) & 31;
               b += (w >> 10) & 31;
               n++;
            }
         unsigned mean = n ? (unsigned)((r + n / 2) / n | (g + n / 2) / n << 5 | (b + n / 2) / n << 10) : 0;
         if (fast)
            ((unsigned short *)target->line[oy + y])[ox + x] = screencolour[mean];
         else
            putpixel(target, ox + x, oy + y, TargetColour(depth, mean));
      }
}

// The target outside w x h at (x, y) black.
static void Surround(BITMAP *t, int x, int y, int w, int h)
{
   if (y > 0)
      rectfill(t, 0, 0, t->w - 1, y - 1, 0);
   if (y + h < t->h)
      rectfill(t, 0, y + h, t->w - 1, t->h - 1, 0);
   if (x > 0)
      rectfill(t, 0, y, x - 1, y + h - 1, 0);
   if (x + w < t->w)
      rectfill(t, x + w, y, t->w - 1, y + h - 1, 0);
}

/* PlaceCentres: polycentroid of every polygon on the screen, the mean of
   its corners' pixel centres, as the frame is shown: the frame's pixel x at
   ox + (x + 0.5) sx of the target, y likewise. */
static void PlaceCentres(double ox, double oy, double sx, double sy)
{
   int numpolys = PolysInUse();
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      float *centre = polycentroid[i];
      if (!polyshown[i]) {
         centre[0] = centre[1] = NAN;
         continue;
      }
      double x = 0.0, y = 0.0;
      for (int k = 0; k < p->numverts; k++) {
         const GteVertex *v = &screenv[p->vidx[k]];
         x += v->sx + 0.5;
         y += v->sy + 0.5;
      }
      centre[0] = (float)(ox + x / p->numverts * sx);
      centre[1] = (float)(oy + y / p->numverts * sy);
   }
}

int DrawConsoleView(const ConsoleSettings *s, const unsigned short *vram, BITMAP *target)
{
   if (ConsoleSettingsFault(s) || !target || !vram)
      return -1;
   int drawn = ConsoleFrame(s, vram);
   int tw = target->w, th = target->h;
   if (tw >= framew && th >= frameh) {
      // Whole pixels: as many rows as fit, and columns to make it nearest 4:3.
      // Of two as near, the larger.
      int fy = th / frameh;
      long fx = (long)floor(4.0 * frameh * fy / (3.0 * framew) + 0.5);
      if (fx < 1)
         fx = 1;
      if (fx > tw / framew)
         fx = tw / framew;
      int w = framew * (int)fx, h = frameh * fy, x = (tw - w) / 2, y = (th - h) / 2;
      Surround(target, x, y, w, h);
      Magnify(target, x, y, (int)fx, fy);
      PlaceCentres(x, y, (double)fx, fy);
   } else {
      // The television's 4:3 picture, as large as fits.
      int w = tw < th * 4 / 3 ? tw : th * 4 / 3, h = w * 3 / 4;
      int x = (tw - w) / 2, y = (th - h) / 2;
      Surround(target, x, y, w, h);
      if (w > 0 && h > 0)
         Shrink(target, x, y, w, h);
      PlaceCentres(x, y, (double)w / framew, (double)h / frameh);
   }
   return drawn;
}
