// The pictures the views texture a polygon with when its page's own will not do: another CLUT row, or the console page a file's words name.
#include <stdlib.h>
#include <string.h>
#include "textures.h"
#include "../model/model.h"

#define KEPTPICTURES 32   // pictures kept at once; the one used longest ago goes first

struct Kept {
   int used;                  // non-zero: a picture for key
   unsigned key[5];
   BITMAP *bmp;
   unsigned char mask[256 * 256];
   unsigned last;             // when it was last asked for
};
static Kept *kept;            // KEPTPICTURES of them, made when first needed
static unsigned asked = 0;

// The texel value at (u, v) of a console page as the GPU fetches it from vram.
static unsigned Fetch(const unsigned short *vram, int tsb, int cba, int u, int v)
{
   int px = (tsb & 15) * 64, py = ((tsb >> 4) & 1) * 256, mode = (tsb >> 7) & 3;
   int cx = (cba & 63) * 16, cy = (cba >> 6) & 511;
   const unsigned short *row = vram + (py + v) * VRAMW;
   if (mode == 0) {
      unsigned hw = row[(px + (u >> 2)) & (VRAMW - 1)];
      return vram[cy * VRAMW + cx + ((hw >> ((u & 3) << 2)) & 15)];
   }
   if (mode == 1) {
      unsigned hw = row[(px + (u >> 1)) & (VRAMW - 1)];
      return vram[cy * VRAMW + ((cx + ((hw >> ((u & 1) << 3)) & 255)) & (VRAMW - 1))];
   }
   return row[(px + u) & (VRAMW - 1)];
}

static void Put(Kept *k, int x, int y, unsigned v)
{
   int rgb[3];
   Unpack555(v, rgb);
   putpixel(k->bmp, x, y, makecol_depth(bitmap_color_depth(k->bmp), rgb[0], rgb[1], rgb[2]));
   k->mask[256 * y + x] = TexelBits(v);
}

// The slot's image through CLUT row row, from its corner; clear beyond it.
static void DrawRow(Kept *k, int slot, int row)
{
   PageWordsOf w;
   PageWords(slot, &w);
   int per = PageTexelsPerWord(psxtex[slot].mode), bits = 16 / per;
   for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) {
         unsigned v = 0;
         if (w.image && y < w.h && x / per < w.w && w.clut) {
            unsigned hw = w.image[(size_t)w.w * y + x / per];
            long at = (long)row * w.cw + ((hw >> (bits * (x % per))) & ((1u << bits) - 1));
            v = at < (long)w.cw * w.ch ? w.clut[at] : 0;
         }
         Put(k, x, y, v);
      }
}

// The console page the words name, as VRAM holds it.
static void DrawWords(Kept *k, int tsb, int cba)
{
   const unsigned short *vram = Vram();
   for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
         Put(k, x, y, Fetch(vram, tsb, cba, x, y));
}

void PolyTexture(const Poly *p, BITMAP **bmp, const unsigned char **mask)
{
   int slot = p->texture & (NUMTEXPAGES - 1), row = PolyClutRow(p);
   *bmp = tim[slot];
   *mask = texmask[slot];
   if (!p->texwords && row == 0)
      return;
   unsigned key[5];
   if (p->texwords) {
      // The rate bits do not change a texel.
      unsigned words[5] = {2, (unsigned)p->tsb & 0x19F, p->cba, VramSerial(), 0};
      memcpy(key, words, sizeof(key));
   } else {
      unsigned rows[5] = {1, (unsigned)slot, pagesource[slot].serial, (unsigned)PageBits(psxtex[slot].mode),
                          (unsigned)row};
      memcpy(key, rows, sizeof(key));
   }
   if (!kept && !(kept = (Kept *)calloc(KEPTPICTURES, sizeof(Kept))))
      return;
   Kept *oldest = &kept[0];
   asked++;
   for (int i = 0; i < KEPTPICTURES; i++) {
      Kept *k = &kept[i];
      if (k->used && memcmp(k->key, key, sizeof(key)) == 0) {
         k->last = asked;
         *bmp = k->bmp;
         *mask = k->mask;
         return;
      }
      if (!k->used || (oldest->used && k->last < oldest->last))
         oldest = k;
   }
   Kept *k = oldest;
   int depth = tim[slot] ? bitmap_color_depth(tim[slot]) : 16;
   if (k->bmp && bitmap_color_depth(k->bmp) != depth) {
      destroy_bitmap(k->bmp);
      k->bmp = NULL;
   }
   if (!k->bmp && !(k->bmp = create_bitmap_ex(depth, 256, 256))) {
      k->used = 0;
      return;
   }
   if (p->texwords)
      DrawWords(k, p->tsb, p->cba);
   else
      DrawRow(k, slot, row);
   memcpy(k->key, key, sizeof(key));
   k->used = 1;
   k->last = asked;
   *bmp = k->bmp;
   *mask = k->mask;
}
