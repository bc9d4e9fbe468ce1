// A page's console colours as a CLUT: the colours themselves when they fit, else quantised by libimagequant.
#include <stdlib.h>
#include <string.h>
#include <libimagequant.h>
#include "textures.h"

/* Exact: the colours in the order they first appear, after the transparent
   0x0000 at index 0. Returns the entries used, or -1 when there are more
   colours than entries. */
static int ExactPalette(const unsigned short *values, int n, int entries, unsigned short *colour,
                        unsigned char *index)
{
   int used = 1;
   for (int i = 0; i < n; i++) {
      unsigned v = values[i];
      int k = 0;
      if (v != 0) {
         for (k = 1; k < used && colour[k] != v; k++)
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

/* PagePalette: the library is given only the opaque texels, and places no
   colour of its own: the transparent entry is index 0 and its colours
   follow, shifted by one. Quantised colours are opaque (STP 0); one that
   comes out black in 15 bits is the opaque black 0x8000. */
int PagePalette(const unsigned short *values, int w, int h, int entries, unsigned short *colour,
                unsigned char *index)
{
   int n = w * h;
   for (int k = 0; k < entries; k++)
      colour[k] = 0;
   int used = ExactPalette(values, n, entries, colour, index);
   if (used >= 0)
      return used;
   for (int k = 1; k < entries; k++)
      colour[k] = 0;

   int opaque = 0;
   for (int i = 0; i < n; i++)
      opaque += values[i] != 0;
   unsigned char *rgba = (unsigned char *)malloc(4L * opaque);
   unsigned char *mapped = (unsigned char *)malloc(opaque);
   liq_attr *attr = liq_attr_create();
   liq_image *image = NULL;
   liq_result *result = NULL;
   int r = -1;
   if (rgba && mapped && attr && liq_set_max_colors(attr, entries - 1) == LIQ_OK) {
      for (int i = 0, j = 0; i < n; i++) {
         unsigned v = values[i];
         if (v == 0)
            continue;
         rgba[4 * j] = (unsigned char)((v & 31) << 3);
         rgba[4 * j + 1] = (unsigned char)(((v >> 5) & 31) << 3);
         rgba[4 * j + 2] = (unsigned char)(((v >> 10) & 31) << 3);
         rgba[4 * j + 3] = 255;
         j++;
      }
      // One line of the opaque texels: where they lie does not matter without dithering.
      image = liq_image_create_rgba(attr, rgba, opaque, 1, 0);
      if (image && liq_image_quantize(image, attr, &result) == LIQ_OK) {
         liq_set_dithering_level(result, 0);
         if (liq_write_remapped_image(result, image, mapped, opaque) == LIQ_OK) {
            const liq_palette *pal = liq_get_palette(result);
            for (unsigned k = 0; k < pal->count && (int)k < entries - 1; k++) {
               const liq_color &c = pal->entries[k];
               unsigned v = (c.r >> 3) | ((c.g >> 3) << 5) | ((c.b >> 3) << 10);
               colour[1 + k] = (unsigned short)(v ? v : 0x8000);
            }
            for (int i = 0, j = 0; i < n; i++)
               index[i] = values[i] == 0 ? 0 : (unsigned char)(1 + mapped[j++]);
            r = 1 + (int)pal->count;
         }
      }
   }
   if (result)
      liq_result_destroy(result);
   if (image)
      liq_image_destroy(image);
   if (attr)
      liq_attr_destroy(attr);
   free(rgba);
   free(mapped);
   return r;
}
