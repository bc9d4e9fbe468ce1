// Pictures scaled to fit a page and made into the console's 4-, 8- or 16-bit texels with a CLUT.
#include <math.h>
#include <string.h>
#include <vector>
#include <stb_image_resize.h>
#include "fit.h"
#include "textures.h"

void FitSize(int w, int h, int maxw, int maxh, int *fw, int *fh)
{
   *fw = w;
   *fh = h;
   if (w <= maxw && h <= maxh)
      return;
   // The side that reaches furthest past its bound sets the scale for both.
   double s = fmin((double)maxw / w, (double)maxh / h);
   *fw = (int)floor(w * s + 0.5);
   *fh = (int)floor(h * s + 0.5);
   *fw = *fw < 1 ? 1 : *fw > maxw ? maxw : *fw;
   *fh = *fh < 1 ? 1 : *fh > maxh ? maxh : *fh;
}

int ScaleRGBA(const unsigned char *rgba, int w, int h, unsigned char *out, int fw, int fh)
{
   if (fw == w && fh == h) {
      memcpy(out, rgba, 4 * (size_t)w * h);
      return 0;
   }
   // The colours are weighed by their alpha, so a clear pixel's colour does not bleed into its neighbours.
   return stbir_resize_uint8_generic(rgba, w, h, 0, out, fw, fh, 0, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                     STBIR_COLORSPACE_LINEAR, NULL)
             ? 0
             : -1;
}

int FitPicture(const unsigned char *rgba, int w, int h, int maxw, int maxh, int bits, int dither,
               FittedPicture *out)
{
   if (w < 1 || h < 1 || w > FITMAXPICTURE || h > FITMAXPICTURE || maxw < 1 || maxh < 1 || maxw > FITSIDE ||
       maxh > FITSIDE || (bits != 0 && bits != 4 && bits != 8 && bits != 16))
      return -1;
   int fw, fh;
   FitSize(w, h, maxw, maxh, &fw, &fh);
   int n = fw * fh;
   std::vector<unsigned char> px(4 * (size_t)n);
   if (ScaleRGBA(rgba, w, h, px.data(), fw, fh) != 0)
      return -1;
   out->w = fw;
   out->h = fh;
   int clear = 0;
   for (int i = 0; i < n; i++) {
      unsigned char *p = &px[4 * i];
      p[3] = p[3] < 128 ? 0 : 255;
      out->value[i] = (unsigned short)(p[3] ? OpaqueColour(p[0], p[1], p[2]) : 0);
      clear |= !p[3];
   }
   memset(out->clut, 0, sizeof(out->clut));
   if (bits == 0)
      bits = ExactPalette(out->value, n, 16, clear, out->clut, out->index) >= 0 ? 4 : 8;
   out->bits = bits;
   out->colours = 0;
   if (bits == 16)
      return 0;
   int entries = 1 << bits;
   int used = ExactPalette(out->value, n, entries, clear, out->clut, out->index);
   if (used < 0) {
      memset(out->clut, 0, sizeof(out->clut));
      used = QuantisePixels(px.data(), fw, fh, entries - 1, dither ? 1.0f : 0.0f, out->clut, out->index);
      if (used < 0)
         return -1;
   }
   out->colours = used;
   for (int i = 0; i < n; i++)
      out->value[i] = out->clut[out->index[i]];
   return 0;
}
