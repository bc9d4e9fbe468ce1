// The PlayStation TIM reader: header, CLUT block and image block into a texture page, with its VRAM placement.
#include <stdio.h>
#include <string.h>
#include "textures.h"
#include "../formats/fileio.h"
#include "../shell/ui.h"

#define BLOCKHEAD 12   // a block's length, x, y, width and height, counted in its length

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
      fprintf(stderr, "TIM %s block too short! Aborting load...\n", kind);
      CloseByteIn(in);
      return 5;
   }
   return 0;
}

// An RGB 5:5:5 value (red lowest, bit 15 the console's mask bit, unused here) widened by 8.
static int TimColour(unsigned v)
{
   return makecol((v & 31) * 8, ((v >> 5) & 31) * 8, ((v >> 10) & 31) * 8);
}

/* AskTarget: the placement question. The first answer loads into the slot of
   the image's own VRAM page and makes it current; the second keeps page. An
   image placed outside the 1024 x 512 VRAM has no slot, so the user is only
   told where it goes. Returns the target page. */
static int AskTarget(const TimBlock *image, int page)
{
   int number = VramPageNumber(image->x, image->y);
   char l1[64], l2[64], l3[64], b1[16], b2[16];
   snprintf(l1, sizeof(l1), "TIM file texture page number is %d.", number);
   snprintf(b2, sizeof(b2), "Page %d", page);
   if (image->x >= 1024 || image->y >= 512) {
      snprintf(l2, sizeof(l2), "That is outside the VRAM, so the TIM loads");
      snprintf(l3, sizeof(l3), "to the currently selected page (page %d).", page);
      ui.alert(l1, l2, l3, b2, NULL, 'o', 0);
      return page;
   }
   int slot = PageSlot(number);
   snprintf(l2, sizeof(l2), "Do you want to load the TIM to page %d,", slot);
   snprintf(l3, sizeof(l3), "or to the currently selected page (page %d)?", page);
   snprintf(b1, sizeof(b1), "Page %d", slot);
   if (ui.alert(l1, l2, l3, b1, b2, 'o', 'c') == 1) {
      currtex = slot;
      return slot;
   }
   return page;
}

/* LoadTIM: everything is read and checked before the question is asked or
   the page is touched, so a refused file changes nothing. A cut short file is
   refused rather than drawn from made-up bytes. The image block is read by
   its width and height, as the console's loader does: real files pad its
   length, or give less. Only the first TIM of a file is read. */
int LoadTIM(const char *path, int page)
{
   fprintf(stderr, "Opening TIM file %s\n", path);
   char name[PATH_MAX];
   if (FullPath(path, name, sizeof(name)) != 0) {
      fprintf(stderr, "TIM file name too long for a page.\n");
      return 5;
   }
   ByteIn in;
   if (page < 0 || page >= NUMTEXPAGES || !tim[page] || OpenByteIn(&in, path) != 0) {
      fprintf(stderr, "TIM file open failed.\n");
      return 5;
   }
   unsigned id = ReadU32(&in);
   if (in.over || (id & 0xFF) != 0x10)
      return Refuse(&in, "TIM ID no match!", 8);
   fprintf(stderr, "ID match for TIM\n");
   // The mode is the first byte; real files set bits of the others.
   int mode = (int)(ReadU32(&in) & 0xFF);
   if (in.over)
      return Refuse(&in, "TIM file ends early!", 5);
   if (mode != 2 && mode != 8 && mode != 9)
      return Refuse(&in, "TIM CLUT mode not supported!", 6);
   fprintf(stderr, "CLUT mode = %d\n", mode);

   // Entries past those the file gives draw black.
   int entries[256][3];
   memset(entries, 0, sizeof(entries));
   TimBlock cb = {0, 0, 0, 0, 0};
   if (mode != 2) {
      long start = in.pos;
      if (ReadBlock(&in, &cb, "clut") != 0)
         return 5;
      // The length locates the image block; entries past the 256 that the
      // table holds are passed over.
      long count = (long)(cb.bnum - BLOCKHEAD) / 2;
      for (long i = 0; i < count && i < 256; i++) {
         unsigned v = ReadU16(&in);
         entries[i][0] = (v & 31) * 8;
         entries[i][1] = ((v >> 5) & 31) * 8;
         entries[i][2] = ((v >> 10) & 31) * 8;
         if (i % 2 == 0)
            fprintf(stderr, "%ld   %d %d %d\n", i, (int)(v & 31), (int)((v >> 5) & 31), (int)((v >> 10) & 31));
      }
      if (SeekByteIn(&in, start + (long)cb.bnum) != 0)
         return Refuse(&in, "TIM file ends early!", 5);
   }

   TimBlock ib;
   if (ReadBlock(&in, &ib, "image") != 0)
      return 5;
   long rowbytes = 2L * ib.w;
   if (BytesLeft(&in) < rowbytes * ib.h)
      return Refuse(&in, "TIM file ends before its image!", 5);

   int target = AskTarget(&ib, page);
   memcpy(clut, entries, sizeof(clut));
   BITMAP *b = tim[target];
   clear_to_color(b, 0);
   // Pixels per 16-bit unit: 4 in mode 8, 2 in mode 9, 1 in mode 2.
   int perunit = mode == 8 ? 4 : mode == 9 ? 2 : 1;
   long rowstart = in.pos;
   for (int y = 0; y < ib.h && y < b->h; y++, rowstart += rowbytes) {
      SeekByteIn(&in, rowstart);
      for (int u = 0; u < ib.w && u * perunit < b->w; u++) {
         int x = u * perunit;
         if (mode == 2) {
            putpixel(b, x, y, TimColour(ReadU16(&in)));
            continue;
         }
         for (int k = 0; k < 2; k++) {
            unsigned byte = ReadU8(&in);
            if (mode == 9) {
               putpixel(b, x + k, y, makecol(clut[byte][0], clut[byte][1], clut[byte][2]));
            } else {
               // The low four bits are the left pixel.
               int lo = byte & 15, hi = byte >> 4;
               putpixel(b, x + 2 * k, y, makecol(clut[lo][0], clut[lo][1], clut[lo][2]));
               putpixel(b, x + 2 * k + 1, y, makecol(clut[hi][0], clut[hi][1], clut[hi][2]));
            }
         }
      }
   }
   CloseByteIn(&in);

   TexturePage *t = &psxtex[target];
   strcpy(t->name, name);
   t->vramx = ib.x;
   t->vramy = ib.y;
   t->imagew = ib.w;
   t->imageh = ib.h;
   t->mode = mode;
   if (mode != 2) {
      t->clutx = cb.x;
      t->cluty = cb.y;
   }
   return 0;
}
