// Console colours as a CLUT: the colours themselves when they fit, else quantised by libimagequant.
#include <stdlib.h>
#include <string.h>
#include <libimagequant.h>
#include "fit.h"
#include "textures.h"

int ExactPalette(const unsigned short *values, int n, int entries, int keepzero, unsigned short *colour,
                 unsigned char *index)
{
   for (int k = 0; k < entries; k++)
      colour[k] = 0;
   int used = keepzero ? 1 : 0;
   for (int i = 0; i < n; i++) {
      unsigned v = values[i];
      int k = 0;
      if (v != 0 || !keepzero) {
         for (k = keepzero ? 1 : 0; k < used && colour[k] != v; k++)
            ;
         if (k == used) {
            if (used == entries)
               return -1;
            colour[used++] = (unsigned short)v;
         }
      }
      index[i] = (unsigned char)k;
   }
   return used;
}

/* QuantisePixels: libimagequant keeps no entry free for us and no fixed
   colour in its place (tried), so the transparent entry is ours, index 0,
   and the library's colours follow, shifted by one. The transparent pixels weigh nothing in
   the palette; they take their neighbours' colours, so that what dithering
   carries over from them is small. */
int QuantisePixels(const unsigned char *rgba, int w, int h, int colours, float dither, unsigned short *clut,
                   unsigned char *index)
{
   long n = (long)w * h;
   int clear = 0;
   for (long i = 0; i < n; i++)
      clear |= rgba[4 * i + 3] != 255;
   unsigned char *filled = (unsigned char *)malloc(4 * n);
   unsigned char *weight = clear ? (unsigned char *)malloc(n) : NULL;
   unsigned char *mapped = (unsigned char *)malloc(n);
   liq_attr *attr = liq_attr_create();
   liq_image *image = NULL;
   liq_result *result = NULL;
   int r = -1;
   if (filled && mapped && (weight || !clear) && attr && liq_set_max_colors(attr, colours) == LIQ_OK) {
      memcpy(filled, rgba, 4 * n);
      for (int y = 0; clear && y < h; y++) {
         unsigned char *row = filled + 4L * w * y;
         int last = -1;   // the last opaque pixel of the row
         for (int x = 0; x < w; x++) {
            unsigned char *p = row + 4 * x;
            weight[(long)w * y + x] = p[3] == 255 ? 255 : 0;
            if (p[3] == 255) {
               // The run of clear pixels before it, at the row's start, takes its colour.
               if (last < 0)
                  for (int k = 0; k < x; k++)
                     memcpy(row + 4 * k, p, 3);
               last = x;
            } else if (last >= 0) {
               memcpy(p, row + 4 * last, 3);
            } else if (y > 0) {
               memcpy(p, p - 4L * w, 3);
            }
            p[3] = 255;
         }
      }
      image = liq_image_create_rgba(attr, filled, w, h, 0);
      if (image && (!clear || liq_image_set_importance_map(image, weight, n, LIQ_COPY_PIXELS) == LIQ_OK) &&
          liq_image_quantize(image, attr, &result) == LIQ_OK) {
         liq_set_dithering_level(result, dither);
         if (liq_write_remapped_image(result, image, mapped, n) == LIQ_OK) {
            const liq_palette *pal = liq_get_palette(result);
            clut[0] = 0;
            for (unsigned k = 0; k < pal->count && (int)k < colours; k++) {
               const liq_color &c = pal->entries[k];
               clut[1 + k] = (unsigned short)OpaqueColour(c.r, c.g, c.b);
            }
            for (long i = 0; i < n; i++)
               index[i] = rgba[4 * i + 3] != 255 ? 0 : (unsigned char)(1 + mapped[i]);
            r = 1 + (int)(pal->count < (unsigned)colours ? pal->count : (unsigned)colours);
         }
      }
   }
   if (result)
      liq_result_destroy(result);
   if (image)
      liq_image_destroy(image);
   if (attr)
      liq_attr_destroy(attr);
   free(filled);
   free(weight);
   free(mapped);
   return r;
}

/* PagePalette: the library is given only the opaque texels, in one line:
   where they lie does not matter without dithering. */
int PagePalette(const unsigned short *values, int w, int h, int entries, unsigned short *colour,
                unsigned char *index)
{
   int n = w * h;
   int used = ExactPalette(values, n, entries, 1, colour, index);
   if (used >= 0)
      return used;
   for (int k = 0; k < entries; k++)
      colour[k] = 0;

   int opaque = 0;
   for (int i = 0; i < n; i++)
      opaque += values[i] != 0;
   unsigned char *rgba = (unsigned char *)calloc(opaque, 4);
   unsigned char *mapped = (unsigned char *)malloc(opaque);
   int r = -1;
   if (rgba && mapped) {
      for (int i = 0, j = 0; i < n; i++) {
         unsigned v = values[i];
         if (v == 0)
            continue;
         int rgb[3];
         Unpack555(v, rgb);
         for (int c = 0; c < 3; c++)
            rgba[4 * j + c] = (unsigned char)rgb[c];
         rgba[4 * j + 3] = 255;
         j++;
      }
      r = QuantisePixels(rgba, opaque, 1, entries - 1, 0.0f, colour, mapped);
      if (r >= 0)
         for (int i = 0, j = 0; i < n; i++)
            index[i] = values[i] == 0 ? 0 : mapped[j++];
   }
   free(rgba);
   free(mapped);
   return r;
}
