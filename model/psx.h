// The model's numbers as the PlayStation holds them, and the packets a polygon becomes: shared by the TMD writer and the console view.
#ifndef VYK_PSX_H
#define VYK_PSX_H

#include <math.h>

#define PSXUNIT 64.0     // console units of a vertex record per model unit
#define PSXONE  4096.0   // 1.0 in the console's 1.3.12 fixed point (normal records, matrices)

/* PsxUnit: v in whole file units. A value within 0.01 of a whole unit is
   that unit, so a number written out with a few decimals (0.784 for the
   colour byte 200) comes back as the unit it was; any other is truncated
   toward zero, so the editor's 0.5 is still the colour byte 127. */
static inline double PsxUnit(double v)
{
   double r = nearbyint(v);
   return fabs(v - r) <= 0.01 ? r : trunc(v);
}

/* PsxBits: v in file units (PsxUnit), kept as the low 16 bits a file field
   holds. Beyond what a 64-bit integer holds it is taken modulo 65536 in
   double first, so no finite value overflows the conversion to an integer;
   NaN and the infinities are 0. A save has refused what does not fit
   before it gets here. */
static inline unsigned PsxBits(double v)
{
   if (fabs(v) < 9.0e18)
      return (unsigned)((long long)PsxUnit(v) & 0xFFFF);
   if (!isfinite(v))
      return 0;
   long long t = (long long)fmod(PsxUnit(v), 65536.0);
   return (unsigned)(t & 0xFFFF);
}

// A colour component 0.0 .. 1.0 as its byte: 255 x c in file units, the low 8 bits.
static inline unsigned PsxByte(float c) { return PsxBits(c * 255.0) & 0xFF; }

// A texture coordinate as the byte U or V: in file units, the low 8 bits.
static inline unsigned PsxTexel(float t) { return PsxBits(t) & 0xFF; }

/* PsxVector: a vertex (scale PSXUNIT) or normal (PSXONE) as the console's
   three 16-bit numbers. y is reversed: the console's y axis points down. */
static inline void PsxVector(float x, float y, float z, double scale, short out[3])
{
   out[0] = (short)PsxBits(x * scale);
   out[1] = (short)PsxBits(-(double)y * scale);
   out[2] = (short)PsxBits(z * scale);
}

/* The polygon slot each packet vertex fills, in the reader and the writer
   alike: a triangle runs backwards, and a quad's ring 0 1 3 2 runs the other
   way round as slots 0 1 2 3. So a polygon that faces the eye in the editor
   (its corners counter-clockwise on the screen) is clockwise in its packet,
   the console's front. */
inline constexpr int psxtrislot[3] = {2, 1, 0};
inline constexpr int psxquadslot[4] = {0, 3, 1, 2};

/* The packets of a polygon by its corner count: the polygon slots of packet
   slots 0 .. 3 of each part, -1 ending a triangle. 3 and 4 corners are one
   packet; 5 a quad and a triangle, 6 two quads, both sharing slots 3 and 0.
   Other counts have none. */
inline constexpr signed char psxparts[7][2][4] = {
   {}, {}, {},
   {{0, 1, 2, -1}},
   {{0, 1, 2, 3}},
   {{0, 1, 2, 3}, {3, 4, 0, -1}},
   {{0, 1, 2, 3}, {3, 4, 5, 0}},
};
static inline int PsxPartCount(int numverts) { return numverts < 3 || numverts > 6 ? 0 : numverts > 4 ? 2 : 1; }

#endif
