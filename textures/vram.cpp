// The console's VRAM as the 16 texture pages fill it at their placement, for the console view (until VRAM is held as such).
#include <string.h>
#include "textures.h"

#define VRAMW 1024
#define VRAMH 512

static inline void Put(unsigned short *vram, int x, int y, unsigned v)
{
   vram[(y & (VRAMH - 1)) * VRAMW + (x & (VRAMW - 1))] = (unsigned short)v;
}

static inline unsigned Get16(const unsigned char *b) { return b[0] | (b[1] << 8); }

/* PutBlock: a TIM block as read (its 12-byte header, then width x height
   words) at (x, y), as far as the block holds words. */
static void PutBlock(unsigned short *vram, const unsigned char *block, long bytes, int x, int y)
{
   if (!block || bytes < 12)
      return;
   int w = (int)Get16(block + 8), h = (int)Get16(block + 10);
   long words = (bytes - 12) / 2;
   for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) {
         long k = (long)j * w + i;
         if (k >= words)
            return;
         Put(vram, x + i, y + j, Get16(block + 12 + 2 * k));
      }
}

// Whether any texel of the page is drawn: a page never loaded is all clear.
static int Holds(int page)
{
   for (int i = 0; i < 256 * 256; i++)
      if (!(texmask[page][i] & TEXEL_CLEAR))
         return 1;
   return 0;
}

/* PutIndexed: the page's picture as a CLUT of entries colours and indices
   packed as the console reads them, the lowest bits the leftmost texel. */
static void PutIndexed(unsigned short *vram, int page, int entries)
{
   static unsigned char index[256 * 256];
   unsigned short colour[256];
   if (PageIndexed(page, entries, colour, index) < 0)
      return;
   const TexturePage *t = &psxtex[page];
   for (int i = 0; i < entries; i++)
      Put(vram, t->clutx + i, t->cluty, colour[i]);
   const PageSource *s = &pagesource[page];
   int perunit = entries == 16 ? 4 : 2, bits = 16 / perunit;
   int units = (s->w + perunit - 1) / perunit;
   for (int y = 0; y < s->h; y++)
      for (int u = 0; u < units; u++) {
         unsigned word = 0;
         for (int k = 0; k < perunit; k++) {
            int x = u * perunit + k;
            if (x < s->w)
               word |= (unsigned)index[s->w * y + x] << (bits * k);
         }
         Put(vram, t->vramx + u, t->vramy + y, word);
      }
}

void BuildVram(unsigned short *vram)
{
   memset(vram, 0, sizeof(unsigned short) * VRAMW * VRAMH);
   for (int page = 0; page < NUMTEXPAGES; page++) {
      const TexturePage *t = &psxtex[page];
      if (!tim[page] || (strcmp(t->name, "null") == 0 && !Holds(page)))
         continue;
      const PageSource *s = &pagesource[page];
      // Mode 0 is how the dialog names 4-bit.
      int mode = t->mode == 9 ? 9 : t->mode == 2 ? 2 : 8;
      if (s->timmode == mode && s->imageblock) {
         if (mode != 2)
            PutBlock(vram, s->clutblock, s->clutbytes, t->clutx, t->cluty);
         PutBlock(vram, s->imageblock, s->imagebytes, t->vramx, t->vramy);
      } else if (mode == 2) {
         for (int y = 0; y < s->h; y++)
            for (int x = 0; x < s->w; x++)
               Put(vram, t->vramx + x, t->vramy + y, (unsigned)TexelValue(page, x, y));
      } else {
         PutIndexed(vram, page, mode == 8 ? 16 : 256);
      }
   }
}
