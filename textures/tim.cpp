// The PlayStation TIM reader: header, CLUT block and image block into a texture page, with its VRAM placement.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "textures.h"
#include "../io/fileio.h"

#define BLOCKHEAD 12   // a block's length, x, y, width and height, counted in its length
#define KEEPMAX (1024L * 512 * 2 + BLOCKHEAD)   // the largest block kept to save again: all of VRAM

struct TimBlock {
   unsigned long bnum;   // length in bytes, this header included
   int x, y;             // VRAM position
   int w, h;             // width in 16-bit VRAM units, height in lines
};

// A block header; only the low three bytes of the length count.
static void ReadBlockHead(ByteIn *in, TimBlock *b)
{
   b->bnum = ReadU32(in) & 0xFFFFFF;
   b->x = (int)ReadU16(in);
   b->y = (int)ReadU16(in);
   b->w = (int)ReadU16(in);
   b->h = (int)ReadU16(in);
}

static int Refuse(ByteIn *in, const char *why, int code)
{
   fprintf(stderr, "%s Aborting load...\n", why);
   snprintf(texwhy, sizeof(texwhy), "%s", why);
   CloseByteIn(in);
   return code;
}

/* ReadBlock: the header of the "clut" or "image" block, logged. Returns 0, or
   5 (the file closed) when the file ends in it or its length is shorter than
   the header it counts. */
static int ReadBlock(ByteIn *in, TimBlock *b, const char *kind)
{
   ReadBlockHead(in, b);
   if (in->over)
      return Refuse(in, "TIM file ends early!", 5);
   fprintf(stderr, "%s_bnum = %lu\n", kind, b->bnum);
   fprintf(stderr, "%s_dx = %d   %s_dy = %d\n", kind, b->x, kind, b->y);
   fprintf(stderr, "%s_w = %d   %s_h = %d\n", kind, b->w, kind, b->h);
   if (b->bnum < BLOCKHEAD) {
      char why[40];
      snprintf(why, sizeof(why), "TIM %s block too short!", kind);
      return Refuse(in, why, 5);
   }
   return 0;
}

// An RGB 5:5:5 value (red lowest, bit 15 the console's mask bit, unused here) widened by 8.
static int TimColour(unsigned v)
{
   int rgb[3];
   Unpack555(v, rgb);
   return makecol(rgb[0], rgb[1], rgb[2]);
}

int (*asktimplace)(int page, const char *covered, const TexturePage *own, const TexturePage *free) = NULL;

/* KeptBlock: bytes bytes of the file from at, in a block of their own, or
   NULL when there are more than a TIM can place in VRAM (or no memory). */
static unsigned char *KeptBlock(ByteIn *in, long at, long bytes)
{
   if (bytes < BLOCKHEAD || bytes > KEEPMAX)
      return NULL;
   unsigned char *b = (unsigned char *)malloc(bytes);
   if (!b)
      return NULL;
   long back = in->pos;
   SeekByteIn(in, at);
   for (long i = 0; i < bytes; i++)
      b[i] = (unsigned char)ReadU8(in);
   SeekByteIn(in, back);
   return b;
}


void FillPageFromTim(int page, int mode, unsigned long flags, unsigned char *clutblock, long clutbytes,
                     unsigned char *imageblock, long imagebytes)
{
   // Entries past those the block gives draw black, and are clear.
   unsigned raw[256];
   memset(raw, 0, sizeof(raw));
   long count = mode == 2 || !clutblock ? 0 : (clutbytes - BLOCKHEAD) / 2;
   for (long i = 0; i < count && i < 256; i++)
      raw[i] = BlockU16(clutblock + BLOCKHEAD + 2 * i);
   for (int i = 0; i < 256; i++)
      Unpack555(raw[i], clut[i]);
   ClearPage(page);
   BITMAP *b = tim[page];
   unsigned char *mask = texmask[page];
   int w = (int)BlockU16(imageblock + 8), h = (int)BlockU16(imageblock + 10);
   // Texels per 16-bit word: 4 in mode 8, 2 in mode 9, 1 in mode 2; the
   // lowest bits are the leftmost texel.
   int perunit = mode == 8 ? 4 : mode == 9 ? 2 : 1, bits = 16 / perunit;
   long words = (imagebytes - BLOCKHEAD) / 2;
   for (int y = 0; y < h && y < 256; y++)
      for (int u = 0; u < w && u * perunit < 256; u++) {
         long k = (long)y * w + u;
         unsigned v = k < words ? BlockU16(imageblock + BLOCKHEAD + 2 * k) : 0;
         for (int j = 0; j < perunit; j++) {
            int x = u * perunit + j;
            unsigned t = mode == 2 ? v : raw[(v >> (bits * j)) & ((1u << bits) - 1)];
            putpixel(b, x, y, TimColour(t));
            mask[256 * y + x] = TexelBits(t);
         }
      }
   PageSource *s = &pagesource[page];
   int perline = w * perunit;
   s->w = perline < 256 ? perline : 256;
   s->h = h < 256 ? h : 256;
   s->timmode = mode;
   s->timflags = flags;
   s->clutblock = clutblock;
   s->clutbytes = clutblock ? clutbytes : 0;
   s->imageblock = imageblock;
   s->imagebytes = imagebytes;
   PageChanged(page);
   TexturePage *t = &psxtex[page];
   t->vramx = (int)BlockU16(imageblock + 4);
   t->vramy = (int)BlockU16(imageblock + 6);
   t->imagew = w;
   t->imageh = h;
   t->mode = mode;
   // A 15-bit image's CLUT draws nothing, but its place is kept to save it back there.
   if (clutblock) {
      t->clutx = (int)BlockU16(clutblock + 4);
      t->cluty = (int)BlockU16(clutblock + 6);
   }
}

/* LoadTIM: everything is read and checked before the question is asked or
   the page is touched, so a refused file changes nothing. A cut short file is
   refused rather than drawn from made-up bytes, and so is one whose blocks
   lie outside VRAM, where the console could not load them. The image block
   is read by its width and height, as the console's loader does: real files
   pad its length, or give less. Only the first TIM of a file is read. The
   page keeps the file's blocks, so it saves again as it was: the CLUT block
   as its length gives it, the image block as long as its image (or its
   length, when that is longer and the file holds it). */
int OpenPicture(const char *path, int page, const char *kind, char *name, ByteIn *in)
{
   if (FullPath(path, name, PATH_MAX) != 0) {
      fprintf(stderr, "%s file name too long for a page.\n", kind);
      snprintf(texwhy, sizeof(texwhy), "File name too long for a page!");
      return 5;
   }
   if (page < 0 || page >= NUMTEXPAGES || !tim[page] || OpenByteIn(in, path) != 0) {
      fprintf(stderr, "%s file open failed.\n", kind);
      snprintf(texwhy, sizeof(texwhy), "File cannot be opened!");
      return 5;
   }
   return 0;
}

int LoadTIM(const char *path, int page)
{
   fprintf(stderr, "Opening TIM file %s\n", path);
   char name[PATH_MAX];
   ByteIn in;
   if (OpenPicture(path, page, "TIM", name, &in) != 0)
      return 5;
   unsigned id = ReadU32(&in);
   if (in.over || (id & 0xFF) != 0x10) {
      Refuse(&in, "TIM ID no match!", 8);
      snprintf(texwhy, sizeof(texwhy), "Not a TIM file!");
      return 8;
   }
   fprintf(stderr, "ID match for TIM\n");
   // The colour mode is the flags' low three bits (0 4-bit, 1 8-bit, 2
   // 15-bit) and bit 3 says a CLUT block comes first; real files set other
   // bits, which the console's tools pass over.
   unsigned long flags = ReadU32(&in);
   int pmode = (int)(flags & 7), hasclut = (flags & 8) != 0;
   if (in.over)
      return Refuse(&in, "TIM file ends early!", 5);
   // The editor's modes: 8 4-bit, 9 8-bit (both with their CLUT), 2 15-bit.
   int mode = pmode == 2 ? 2 : hasclut && pmode == 0 ? 8 : hasclut && pmode == 1 ? 9 : -1;
   if (mode < 0)
      return Refuse(&in, "TIM CLUT mode not supported!", 6);
   fprintf(stderr, "CLUT mode = %d\n", mode);

   TimBlock cb = {0, 0, 0, 0, 0};
   long clutstart = 0;
   if (hasclut) {
      clutstart = in.pos;
      if (ReadBlock(&in, &cb, "clut") != 0)
         return 5;
      // The length locates the image block; a 15-bit image's CLUT is kept, never drawn.
      long count = mode == 2 ? 0 : (long)(cb.bnum - BLOCKHEAD) / 2;
      for (long i = 0; i < count && i < 256; i += 2) {
         unsigned v = ReadU16(&in);
         fprintf(stderr, "%ld   %d %d %d\n", i, (int)(v & 31), (int)((v >> 5) & 31), (int)((v >> 10) & 31));
         ReadU16(&in);
      }
      if (SeekByteIn(&in, clutstart + (long)cb.bnum) != 0)
         return Refuse(&in, "TIM file ends early!", 5);
   }

   TimBlock ib;
   long imagestart = in.pos;
   if (ReadBlock(&in, &ib, "image") != 0)
      return 5;
   long rowbytes = 2L * ib.w;
   if (BytesLeft(&in) < rowbytes * ib.h)
      return Refuse(&in, "TIM file ends before its image!", 5);
   // The console holds only what lies inside its 1024 x 512 words.
   if (ib.x >= VRAMW || ib.y >= VRAMH || ib.w > VRAMW || ib.h > VRAMH)
      return Refuse(&in, "TIM image lies outside the VRAM!", 5);
   if (hasclut && (cb.x >= VRAMW || cb.y >= VRAMH || cb.w > VRAMW || cb.h > VRAMH))
      return Refuse(&in, "TIM CLUT lies outside the VRAM!", 5);
   long imagedata = rowbytes * ib.h, given = (long)ib.bnum - BLOCKHEAD;
   if (given > imagedata)
      imagedata = given < BytesLeft(&in) ? given : BytesLeft(&in);
   if (imagedata > KEEPMAX - BLOCKHEAD)
      imagedata = KEEPMAX - BLOCKHEAD;
   unsigned char *clutblock = hasclut ? KeptBlock(&in, clutstart, (long)cb.bnum) : NULL;
   unsigned char *imageblock = KeptBlock(&in, imagestart, BLOCKHEAD + imagedata);
   CloseByteIn(&in);
   if (!imageblock || (hasclut && !clutblock)) {
      free(clutblock);
      free(imageblock);
      fprintf(stderr, "TIM blocks cannot be kept. Aborting load...\n");
      snprintf(texwhy, sizeof(texwhy), "TIM block too long to hold!");
      return 5;
   }

   // Where the TIM puts it: asked about only when another page's image or CLUT is there.
   TexturePage place = psxtex[page];
   place.vramx = ib.x;
   place.vramy = ib.y;
   place.mode = mode;
   if (hasclut) {
      place.clutx = cb.x;
      place.cluty = cb.y;
   }
   VramRect image = {ib.x, ib.y, ib.w, ib.h}, clutarea = {cb.x, cb.y, mode == 2 ? 0 : cb.w, mode == 2 ? 0 : cb.h};
   std::vector<unsigned short> clutwords((size_t)clutarea.w * clutarea.h, 0);
   for (size_t k = 0; k < clutwords.size() && 12 + 2 * (long)k + 1 < (long)cb.bnum; k++)
      clutwords[k] = (unsigned short)BlockU16(clutblock + 12 + 2 * k);
   VramItem with;
   int what;
   if (asktimplace && AreasClash(page, image, clutarea, clutwords.data(), 0, &with, &what)) {
      char covered[40];
      VramItemName(&with, covered, sizeof(covered));
      TexturePage elsewhere = place;
      int room = FreeAreas(page, &image, &clutarea, PageTexelsPerWord(mode)) == 0;
      elsewhere.vramx = image.x;
      elsewhere.vramy = image.y;
      elsewhere.clutx = clutarea.x;
      elsewhere.cluty = clutarea.y;
      int answer = asktimplace(page, covered, &place, room ? &elsewhere : NULL);
      if (answer == TIMPLACE_NOT) {
         free(clutblock);
         free(imageblock);
         fprintf(stderr, "TIM not loaded: it would cover %s.\n", covered);
         snprintf(texwhy, sizeof(texwhy), "Not loaded: it would cover %s.", covered);
         return 10;
      }
      if (answer == TIMPLACE_FREE && room)
         place = elsewhere;
   }
   FillPageFromTim(page, mode, flags, clutblock, clutblock ? (long)cb.bnum : 0, imageblock, BLOCKHEAD + imagedata);
   TexturePage *t = &psxtex[page];
   strcpy(t->name, name);
   t->vramx = place.vramx;
   t->vramy = place.vramy;
   t->clutx = place.clutx;
   t->cluty = place.cluty;
   return 0;
}

/* ----------------------------------------------------------------------
   Writing
   ---------------------------------------------------------------------- */

// A kept block: its length, the placement given in place of the file's, and the rest as it was.
static void WriteKeptBlock(FILE *f, const unsigned char *b, long bytes, unsigned long bnum, int x, int y)
{
   WriteU32(f, bnum);
   WriteU16(f, (unsigned)x & 0xFFFF);
   WriteU16(f, (unsigned)y & 0xFFFF);
   for (long i = 8; i < bytes; i++)
      WriteU8(f, b[i]);
}

static void WriteBlockHead(FILE *f, unsigned long bnum, int x, int y, int w, int h)
{
   WriteU32(f, bnum);
   WriteU16(f, (unsigned)x & 0xFFFF);
   WriteU16(f, (unsigned)y & 0xFFFF);
   WriteU16(f, (unsigned)w);
   WriteU16(f, (unsigned)h);
}

// The console values of the page's picture, w x h of them, row-major.
static void PageValues(int page, unsigned short *values)
{
   const PageSource *s = &pagesource[page];
   for (int y = 0; y < s->h; y++)
      for (int x = 0; x < s->w; x++)
         values[s->w * y + x] = (unsigned short)TexelValue(page, x, y);
}

int PageIndexed(int page, int entries, unsigned short *colour, unsigned char *index)
{
   static unsigned short values[256 * 256];
   const PageSource *s = &pagesource[page];
   int w = s->w, h = s->h;
   memset(colour, 0, sizeof(unsigned short) * entries);
   int ownorder = s->palette;
   for (int i = 0; i < w * h && ownorder; i++)
      if (s->index[i] >= entries)
         ownorder = 0;
   if (ownorder) {
      memcpy(colour, s->colour, sizeof(unsigned short) * entries);
      memcpy(index, s->index, (size_t)w * h);
      return 0;
   }
   PageValues(page, values);
   return PagePalette(values, w, h, entries, colour, index) < 0 ? -1 : 0;
}

/* WriteMadeTim: page's texels as a TIM of mode: the console values for
   15-bit, else a CLUT and an index per texel. Returns 0, or -1 when the
   palette could not be made. */
static int WriteMadeTim(FILE *f, int page, int mode, const TexturePage *place)
{
   static unsigned short values[256 * 256];
   static unsigned char index[256 * 256];
   const PageSource *s = &pagesource[page];
   int w = s->w, h = s->h;
   WriteU32(f, 0x10);
   WriteU32(f, (unsigned long)mode);
   if (mode == 2) {
      PageValues(page, values);
      WriteBlockHead(f, BLOCKHEAD + 2L * w * h, place->vramx, place->vramy, w, h);
      for (int i = 0; i < w * h; i++)
         WriteU16(f, values[i]);
      return 0;
   }
   int entries = mode == 8 ? 16 : 256;
   unsigned short colour[256];
   if (PageIndexed(page, entries, colour, index) < 0)
      return -1;
   WriteBlockHead(f, BLOCKHEAD + 2L * entries, place->clutx, place->cluty, entries, 1);
   for (int i = 0; i < entries; i++)
      WriteU16(f, colour[i]);
   // A line of 16-bit units: four pixels each in 4-bit, two in 8-bit; index 0 pads it.
   int perunit = mode == 8 ? 4 : 2;
   int units = (w + perunit - 1) / perunit;
   WriteBlockHead(f, BLOCKHEAD + 2L * units * h, place->vramx, place->vramy, units, h);
   int perbyte = perunit / 2;
   for (int y = 0; y < h; y++)
      for (int x = 0; x < units * perunit; x += perbyte) {
         unsigned lo = x < w ? index[w * y + x] : 0;
         if (mode == 9) {
            WriteU8(f, lo);
            continue;
         }
         unsigned hi = x + 1 < w ? index[w * y + x + 1] : 0;
         WriteU8(f, (lo & 15) | (hi & 15) << 4);
      }
   return 0;
}

int SaveTIM(const char *path, int page, const TexturePage *place)
{
   if (page < 0 || page >= NUMTEXPAGES || !tim[page])
      return 5;
   if (place == NULL)
      place = &psxtex[page];
   // Mode 0 is how the dialog names 4-bit.
   int mode = place->mode == 9 ? 9 : place->mode == 2 ? 2 : 8;
   fprintf(stderr, "Saving texture page %d as TIM file %s (mode %d)\n", page, path, mode);
   SafeFile out;
   FILE *f = SafeCreate(&out, path);
   if (f == NULL) {
      fprintf(stderr, "TIM file save open failed.\n");
      return 5;
   }
   const PageSource *s = &pagesource[page];
   int failed = 0;
   if (s->timmode == mode) {
      WriteU32(f, 0x10);
      WriteU32(f, s->timflags);
      if (s->clutblock)
         WriteKeptBlock(f, s->clutblock, s->clutbytes, (unsigned long)s->clutbytes, place->clutx, place->cluty);
      WriteKeptBlock(f, s->imageblock, s->imagebytes, (unsigned long)s->imagebytes, place->vramx, place->vramy);
   } else {
      failed = WriteMadeTim(f, page, mode, place) != 0;
   }
   if (SafeCommit(&out, failed) != 0) {
      fprintf(stderr, "TIM file write failed.\n");
      return 5;
   }
   return 0;
}
