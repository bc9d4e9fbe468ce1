// The console's geometry engine: vertices turned, moved and projected, average depths, winding and lighting, in its fixed-point numbers.
#include "console.h"

static inline long long Held(long long v, long long lo, long long hi) { return v < lo ? lo : v > hi ? hi : v; }

void GteInit(Gte *g)
{
   *g = Gte{};
   for (int i = 0; i < 3; i++)
      g->rt[i][i] = 4096;
   g->h = 320;
   g->zsf3 = 0x155;
   g->zsf4 = 0x100;
}

/* The divider's reciprocal table: 257 entries for divisors normalised to
   0x8000 .. 0xFFFF in steps of 128, each the reciprocal less 0x101 (it
   starts the Newton step below). */
static unsigned short unr[257];
static int unrready = 0;

static void MakeUnrTable(void)
{
   for (int i = 0; i <= 256; i++) {
      int e = (0x40000 / (i + 0x100) + 1) / 2 - 0x101;
      unr[i] = (unsigned short)(e > 0 ? e : 0);
   }
   unrready = 1;
}

/* GteDivide: the quotient is not exact: the divisor is shifted up to 16
   significant bits, its reciprocal looked up and sharpened by one Newton
   step, and the product rounded. At SZ <= H / 2 (behind the eye too) it
   gives up: 0x1FFFF and the overflow flag. */
unsigned GteDivide(unsigned h, unsigned sz, unsigned *flag)
{
   h &= 0xFFFF;
   sz &= 0xFFFF;
   if (!(h < 2 * sz)) {
      if (flag)
         *flag |= GTE_DIVIDE_OVERFLOW;
      return 0x1FFFF;
   }
   if (!unrready)
      MakeUnrTable();
   int z = 0;
   while (!(sz & (0x8000u >> z)))
      z++;
   unsigned long long n = (unsigned long long)h << z;
   long long d = (long long)sz << z;
   long long u = unr[(d - 0x7FC0) >> 7] + 0x101;
   d = (0x2000080 - d * u) >> 8;
   d = (0x0000080 + d * u) >> 8;
   unsigned long long q = (n * (unsigned long long)d + 0x8000) >> 16;
   return q > 0x1FFFF ? 0x1FFFF : (unsigned)q;
}

// One row of the rotation applied to v, plus the translation, in the 44-bit sum the GTE keeps.
static inline long long Turned(const Gte *g, int i, const short v[3])
{
   return ((long long)g->tr[i] * 4096 + (long long)g->rt[i][0] * v[0] + (long long)g->rt[i][1] * v[1] +
           (long long)g->rt[i][2] * v[2]) >> 12;
}

/* GteRtps: x and y go on held to 16 bits, z held to 0 .. 65535 (so behind
   the eye is 0); the screen position floors, so an exact whole number can
   come out one lower, and no part of a pixel is kept: the wobble. */
void GteRtps(const Gte *g, const short v[3], GteVertex *out)
{
   unsigned flag = 0;
   long long ir1 = Held(Turned(g, 0, v), -32768, 32767);
   long long ir2 = Held(Turned(g, 1, v), -32768, 32767);
   long long z = Turned(g, 2, v);
   unsigned sz = (unsigned)Held(z, 0, 0xFFFF);
   long long n = GteDivide(g->h, sz, &flag);
   long long sx = (n * ir1 + g->ofx) >> 16, sy = (n * ir2 + g->ofy) >> 16;
   if (sx < -1024 || sx > 1023)
      flag |= GTE_SX_SATURATED;
   if (sy < -1024 || sy > 1023)
      flag |= GTE_SY_SATURATED;
   out->sx = (int)Held(sx, -1024, 1023);
   out->sy = (int)Held(sy, -1024, 1023);
   out->sz = sz;
   out->ir0 = (int)Held((n * g->dqa + g->dqb) >> 12, 0, 4096);
   out->flag = flag;
}

unsigned GteAvsz3(const Gte *g, unsigned sz1, unsigned sz2, unsigned sz3)
{
   return (unsigned)Held(((long long)g->zsf3 * (sz1 + sz2 + sz3)) >> 12, 0, 0xFFFF);
}

unsigned GteAvsz4(const Gte *g, unsigned sz0, unsigned sz1, unsigned sz2, unsigned sz3)
{
   return (unsigned)Held(((long long)g->zsf4 * (sz0 + sz1 + sz2 + sz3)) >> 12, 0, 0xFFFF);
}

// (P1 - P0) x (P2 - P0): with the screen's y down, positive is clockwise.
long long GteNclip(int sx0, int sy0, int sx1, int sy1, int sx2, int sy2)
{
   return (long long)sx0 * sy1 + (long long)sx1 * sy2 + (long long)sx2 * sy0 - (long long)sx0 * sy2 -
          (long long)sx1 * sy0 - (long long)sx2 * sy1;
}

/* GteNccs: each light's share is its direction's dot product with the
   normal, none when it faces away; the light colours and the background
   make the intensity, which scales the colour (128 x a full intensity is
   128, a modulated texture as stored). Every step held as the GTE holds it:
   intensities to 0 .. 0x7FFF, the colour bytes to 0 .. 255. */
unsigned GteNccs(const Gte *g, const short n[3], unsigned rgbc)
{
   long long l[3], in[3];
   for (int i = 0; i < 3; i++)
      l[i] = Held(((long long)g->llm[i][0] * n[0] + (long long)g->llm[i][1] * n[1] + (long long)g->llm[i][2] * n[2]) >> 12,
                  0, 0x7FFF);
   for (int c = 0; c < 3; c++)
      in[c] = Held(((long long)g->bk[c] * 4096 + g->lcm[c][0] * l[0] + g->lcm[c][1] * l[1] + g->lcm[c][2] * l[2]) >> 12,
                   0, 0x7FFF);
   unsigned out = rgbc & 0xFF000000u;
   for (int c = 0; c < 3; c++) {
      long long colour = (rgbc >> (8 * c)) & 0xFF;
      long long mac = ((colour * in[c]) << 4) >> 12;
      out |= (unsigned)Held(mac >> 4, 0, 255) << (8 * c);
   }
   return out;
}
