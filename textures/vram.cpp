// The console's VRAM as the pages fill it: each page's image and CLUT words, made once a picture, and written at their places.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "textures.h"


// The words of one page, as made for its picture and mode.
struct Words {
   int made;                          // non-zero once made for serial and mode
   unsigned serial;
   int mode, holds;
   int w, h;                          // image words a row, rows
   std::vector<unsigned short> image;
   int cw, ch;                        // CLUT words a row, rows; 0 for 15-bit
   std::vector<unsigned short> clut;
};
static Words pagewords[NUMTEXPAGES];


/* FromBlock: a kept TIM block's words, as far as the block holds them;
   those it lacks are 0. */
static void FromBlock(const unsigned char *block, long bytes, int *w, int *h, std::vector<unsigned short> *out)
{
   *w = (int)BlockU16(block + 8);
   *h = (int)BlockU16(block + 10);
   long words = (bytes - 12) / 2, n = (long)*w * *h;
   out->assign(n, 0);
   for (long k = 0; k < n && k < words; k++)
      (*out)[k] = (unsigned short)BlockU16(block + 12 + 2 * k);
}

/* MakeIndexed: the page's picture as a CLUT of entries colours and indices
   packed as the console reads them, the lowest bits the leftmost texel. */
static void MakeIndexed(int page, int entries, Words *d)
{
   static unsigned char index[256 * 256];
   unsigned short colour[256];
   const PageSource *s = &pagesource[page];
   if (PageIndexed(page, entries, colour, index) < 0)
      memset(index, 0, sizeof(index)), memset(colour, 0, sizeof(colour));
   d->cw = entries;
   d->ch = 1;
   d->clut.assign(colour, colour + entries);
   int perunit = entries == 16 ? 4 : 2, bits = 16 / perunit;
   d->w = (s->w + perunit - 1) / perunit;
   d->h = s->h;
   d->image.assign((size_t)d->w * d->h, 0);
   for (int y = 0; y < s->h; y++)
      for (int u = 0; u < d->w; u++) {
         unsigned word = 0;
         for (int k = 0; k < perunit; k++) {
            int x = u * perunit + k;
            if (x < s->w)
               word |= (unsigned)index[s->w * y + x] << (bits * k);
         }
         d->image[(size_t)d->w * y + u] = (unsigned short)word;
      }
}

// The words of the page, made again when its picture or mode changed.
static const Words *WordsOf(int page)
{
   Words *d = &pagewords[page];
   const PageSource *s = &pagesource[page];
   int mode = PageTimMode(psxtex[page].mode), holds = PageHoldsImage(page);
   if (d->made && d->serial == s->serial && d->mode == mode && d->holds == holds)
      return d;
   d->made = 1;
   d->serial = s->serial;
   d->mode = mode;
   d->holds = holds;
   d->w = d->h = d->cw = d->ch = 0;
   d->image.clear();
   d->clut.clear();
   if (!holds)
      return d;
   if (s->timmode == mode && s->imageblock && s->imagebytes >= 12) {
      FromBlock(s->imageblock, s->imagebytes, &d->w, &d->h, &d->image);
      if (mode != 2 && s->clutblock && s->clutbytes >= 12)
         FromBlock(s->clutblock, s->clutbytes, &d->cw, &d->ch, &d->clut);
   } else if (mode == 2) {
      d->w = s->w;
      d->h = s->h;
      d->image.assign((size_t)d->w * d->h, 0);
      for (int y = 0; y < s->h; y++)
         for (int x = 0; x < s->w; x++)
            d->image[(size_t)d->w * y + x] = (unsigned short)TexelValue(page, x, y);
   } else {
      MakeIndexed(page, mode == 8 ? 16 : 256, d);
   }
   return d;
}

void PageWords(int page, PageWordsOf *out)
{
   *out = PageWordsOf{0, 0, NULL, 0, 0, NULL};
   if (page < 0 || page >= NUMTEXPAGES)
      return;
   const Words *d = WordsOf(page);
   if (!d->holds)
      return;
   *out = PageWordsOf{d->w, d->h, d->image.empty() ? NULL : d->image.data(), d->cw, d->ch,
                      d->clut.empty() ? NULL : d->clut.data()};
}

static unsigned short vramnow[VRAMW * VRAMH];
static unsigned vramserial = 0;   // counts the makings of vramnow

// What the VRAM was last made from, page by page, and the frame of its making.
struct Composed {
   unsigned serial;
   int mode, holds, vramx, vramy, clutx, cluty;
};
static Composed composed[NUMTEXPAGES];
static int composedonce = 0;

// Words w x h at (x, y), wrapping at VRAM's edges as the console's transfers do.
static void PutWords(const unsigned short *words, int w, int h, int x, int y)
{
   for (int j = 0; j < h; j++) {
      unsigned short *row = vramnow + ((y + j) & (VRAMH - 1)) * VRAMW;
      for (int i = 0; i < w; i++)
         row[(x + i) & (VRAMW - 1)] = words[(size_t)w * j + i];
   }
}

const unsigned short *Vram(void)
{
   Composed now[NUMTEXPAGES];
   for (int page = 0; page < NUMTEXPAGES; page++) {
      const TexturePage *t = &psxtex[page];
      now[page] = Composed{pagesource[page].serial, PageTimMode(t->mode), PageHoldsImage(page), t->vramx, t->vramy,
                           t->clutx, t->cluty};
   }
   if (composedonce && memcmp(now, composed, sizeof(now)) == 0)
      return vramnow;
   memcpy(composed, now, sizeof(now));
   composedonce = 1;
   vramserial++;
   memset(vramnow, 0, sizeof(vramnow));
   for (int page = 0; page < NUMTEXPAGES; page++) {
      const Words *d = WordsOf(page);
      if (!d->holds)
         continue;
      const TexturePage *t = &psxtex[page];
      if (d->cw > 0)
         PutWords(d->clut.data(), d->cw, d->ch, t->clutx, t->cluty);
      if (d->w > 0)
         PutWords(d->image.data(), d->w, d->h, t->vramx, t->vramy);
   }
   return vramnow;
}

unsigned VramSerial(void)
{
   Vram();
   return vramserial;
}

void BuildVram(unsigned short *vram)
{
   memcpy(vram, Vram(), sizeof(vramnow));
}

// A block as a TIM holds it: its length, place and size, then its words.
static unsigned char *MakeBlock(int x, int y, int w, int h, const unsigned short *words, long *bytes)
{
   *bytes = 12 + 2L * w * h;
   unsigned char *b = (unsigned char *)malloc(*bytes);
   if (!b)
      return NULL;
   unsigned v[5] = {(unsigned)*bytes, (unsigned)x, (unsigned)y, (unsigned)w, (unsigned)h};
   b[0] = v[0] & 0xFF;
   b[1] = (v[0] >> 8) & 0xFF;
   b[2] = (v[0] >> 16) & 0xFF;
   b[3] = 0;
   for (int i = 1; i < 5; i++) {
      b[2 + 2 * i] = v[i] & 0xFF;
      b[3 + 2 * i] = (v[i] >> 8) & 0xFF;
   }
   for (long k = 0; k < (long)w * h; k++) {
      b[12 + 2 * k] = words[k] & 0xFF;
      b[13 + 2 * k] = words[k] >> 8;
   }
   return b;
}

int PutPageImage(int page, const char *name, int bits, int w, int h, const unsigned char *index,
                 const unsigned short *values, const unsigned short *colour, int colours, int rows, int x, int y,
                 int clutx, int cluty)
{
   if (page < 0 || page >= NUMTEXPAGES || !tim[page] || w < 1 || h < 1 || w > 256 || h > 256)
      return -1;
   if (x < 0 || x >= VRAMW || y < 0 || y >= VRAMH || (bits != 4 && bits != 8 && bits != 15))
      return -1;
   if (bits == 15 ? !values : (!index || !colour || colours < 1 || colours > (bits == 4 ? 16 : 256)))
      return -1;
   int entries = bits == 4 ? 16 : 256;
   if (bits == 15)
      rows = 0;
   if (bits != 15 && (rows < 1 || clutx < 0 || clutx + entries > VRAMW || cluty < 0 || cluty + rows > VRAMH))
      return -1;
   int per = bits == 4 ? 4 : bits == 8 ? 2 : 1, units = (w + per - 1) / per;
   std::vector<unsigned short> words((size_t)units * h, 0);
   for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) {
         unsigned v = bits == 15 ? values[w * j + i] : index[w * j + i] & (entries - 1);
         words[(size_t)units * j + i / per] |= (unsigned short)(v << (16 / per * (i % per)));
      }
   std::vector<unsigned short> clut((size_t)entries * (rows > 0 ? rows : 1), 0);
   for (int r = 0; r < rows; r++)
      for (int i = 0; i < colours; i++)
         clut[(size_t)entries * r + i] = colour[(size_t)colours * r + i];
   long ibytes, cbytes = 0;
   unsigned char *image = MakeBlock(x, y, units, h, words.data(), &ibytes);
   unsigned char *cblock = bits == 15 ? NULL : MakeBlock(clutx, cluty, entries, rows, clut.data(), &cbytes);
   if (!image || (bits != 15 && !cblock)) {
      free(image);
      free(cblock);
      return -1;
   }
   int mode = bits == 4 ? 8 : bits == 8 ? 9 : 2;
   FillPageFromTim(page, mode, (unsigned long)mode, cblock, cbytes, image, ibytes);
   // The page view shows each texel through the CLUT row it is meant for, not all through the first.
   if (bits != 15 && values) {
      int depth = bitmap_color_depth(tim[page]);
      for (int j = 0; j < h; j++)
         for (int i = 0; i < w; i++) {
            int rgb[3];
            unsigned v = values[w * j + i];
            Unpack555(v, rgb);
            putpixel(tim[page], i, j, makecol_depth(depth, rgb[0], rgb[1], rgb[2]));
            texmask[page][256 * j + i] = TexelBits(v);
         }
   }
   TexturePage *t = &psxtex[page];
   snprintf(t->name, sizeof(t->name), "%s", name);
   return 0;
}
