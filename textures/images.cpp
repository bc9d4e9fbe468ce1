// Images into texture pages by extension: TIM through our reader, BMP and PCX through the library after our own header check.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include "textures.h"
#include "../io/fileio.h"
#include "../io/picfile.h"

// Larger pictures than any page needs; the bound keeps a damaged header from
// asking the library for gigabytes.
#define MAXIMAGE 4096

static int checkedbits;   // bits per pixel of the file the last check passed, for the page to show

/* CheckBMP: NULL when the library's BMP loader can take the file safely, else
   why not. Its run-length decoders write past the bitmap for a run longer
   than a line, so compressed files are refused; top-down files it does not
   read; a palette of more than 256 entries has no place to go. */
static const char *CheckBMP(ByteIn *in)
{
   unsigned type = ReadU16(in);
   ReadU32(in);   // file size and two reserved words: nothing relies on them
   ReadU32(in);
   unsigned long offbits = ReadU32(in);
   unsigned long hsize = ReadU32(in);
   long w, h;
   unsigned bits, comp = 0;
   unsigned long colours = 0;
   if (hsize == 40) {
      w = (int32_t)ReadU32(in);
      h = (int32_t)ReadU32(in);
      ReadU16(in);   // planes
      bits = ReadU16(in);
      comp = (unsigned)ReadU32(in);
      ReadU32(in);   // image size, resolution
      ReadU32(in);
      ReadU32(in);
      colours = ReadU32(in);
   } else if (hsize == 12) {
      // The OS/2 header: 16-bit sizes, no compression.
      w = ReadU16(in);
      h = ReadU16(in);
      ReadU16(in);
      bits = ReadU16(in);
   } else {
      return type == 0x4D42 ? "BMP header kind not supported!" : "Not a BMP file!";
   }
   if (in->over)
      return "BMP file ends early!";
   if (type != 0x4D42)
      return "Not a BMP file!";
   if (w < 1 || h < 1 || w > MAXIMAGE || h > MAXIMAGE)
      return "BMP size not supported!";
   int plain = comp == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
   int fields = comp == 3 && hsize == 40 && (bits == 16 || bits == 32);
   if (!plain && !fields)
      return "BMP depth or compression not supported!";
   unsigned long headend = 14 + hsize + (fields ? 12 : 0);
   if (colours > 256 || offbits < headend || offbits - headend > 256 * 4)
      return "BMP palette not supported!";
   long long rowbytes = ((long long)w * bits + 31) / 32 * 4;
   if ((long long)in->size < (long long)offbits + rowbytes * h)
      return "BMP file ends before its pixels!";
   checkedbits = (int)bits;
   return NULL;
}

/* CheckPCX: the same for the library's PCX loader, which takes 8-bit planes,
   one (a palette) or three (true colour). The pixels are run-length coded,
   at most 63 bytes in two, so the file must be at least that long for the
   rows its header calls for: the loader's time then follows the file's size. */
static const char *CheckPCX(ByteIn *in)
{
   unsigned maker = ReadU8(in);
   ReadU8(in);   // version
   unsigned encoding = ReadU8(in);
   unsigned bits = ReadU8(in);
   long xmin = ReadU16(in), ymin = ReadU16(in);
   long xmax = ReadU16(in), ymax = ReadU16(in);
   SeekByteIn(in, 65);   // past the resolution, the 16-colour palette and a reserved byte
   unsigned planes = ReadU8(in);
   long bpl = ReadU16(in);
   if (in->over)
      return maker == 10 ? "PCX file ends early!" : "Not a PCX file!";
   if (maker != 10)
      return "Not a PCX file!";
   if (encoding != 1 || bits != 8 || (planes != 1 && planes != 3))
      return "PCX depth not supported!";
   long w = xmax - xmin + 1, h = ymax - ymin + 1;
   if (w < 1 || h < 1 || w > MAXIMAGE || h > MAXIMAGE || bpl < w)
      return "PCX size not supported!";
   long long line = (long long)bpl * planes;
   if ((long long)in->size < 128 + h * ((2 * line + 62) / 63))
      return "PCX file ends before its pixels!";
   checkedbits = 8 * (int)planes;
   return NULL;
}

struct ImageFormat {
   const char *ext;                                   // upper case, with the dot
   const char *(*check)(ByteIn *in);                  // NULL: our own reader
   BITMAP *(*load)(PACKFILE *f, RGB *pal);
};

static const ImageFormat imageformats[] = {
   {".TIM", NULL, NULL},
   {".BMP", CheckBMP, load_bmp_pf},
   {".PCX", CheckPCX, load_pcx_pf},
};

#define NUMIMAGEFORMATS (int)(sizeof(imageformats) / sizeof(imageformats[0]))

// The format of an extension, in any case, or NULL.
static const ImageFormat *FindImageFormat(const char *ext)
{
   for (int i = 0; i < NUMIMAGEFORMATS; i++)
      if (strcasecmp(ext, imageformats[i].ext) == 0)
         return &imageformats[i];
   return NULL;
}

/* KeepPicture: what the console will make of a picture's pixels, as the TIM
   it is saved as holds them: black is clear (the console's transparent
   0x0000) and a colour too dark for 15 bits has the STP bit (0x8000, an
   opaque black). A picture with a palette keeps the palette's order and its
   indices, so an 8-bit TIM made of it lists the colours as the picture did. */
static void KeepPicture(BITMAP *img, const RGB *pal, int page)
{
   PageSource *s = &pagesource[page];
   int depth = bitmap_color_depth(img);
   s->w = img->w < 256 ? img->w : 256;
   s->h = img->h < 256 ? img->h : 256;
   unsigned short console[256];
   if (depth == 8) {
      for (int i = 0; i < 256; i++)
         console[i] = (unsigned short)ConsoleColour(_rgb_scale_6[pal[i].r], _rgb_scale_6[pal[i].g], _rgb_scale_6[pal[i].b]);
      s->palette = 1;
      s->colours = 256;
      memcpy(s->colour, console, sizeof(console));
   }
   for (int y = 0; y < s->h; y++)
      for (int x = 0; x < s->w; x++) {
         int c = getpixel(img, x, y);
         unsigned v;
         if (depth == 8) {
            s->index[s->w * y + x] = (unsigned char)c;
            v = console[c & 255];
         } else {
            v = ConsoleColour(getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c));
         }
         texmask[page][256 * y + x] = TexelBits(v);
      }
}

/* LoadPicture: a BMP or PCX into the top-left corner of page, the rest black.
   Pictures with a palette are loaded as they are (no colour conversion) and
   widened through their own palette. The placement numbers stay; what the
   picture is (its size, its file's depth) is kept with the page's source. */
static int LoadPicture(const char *path, int page, const ImageFormat *f)
{
   char name[PATH_MAX];
   if (FullPath(path, name, sizeof(name)) != 0) {
      fprintf(stderr, "Texture file name too long for a page.\n");
      snprintf(texwhy, sizeof(texwhy), "File name too long for a page!");
      return 5;
   }
   ByteIn in;
   if (OpenByteIn(&in, path) != 0) {
      fprintf(stderr, "Texture file open failed.\n");
      snprintf(texwhy, sizeof(texwhy), "File cannot be opened!");
      return 5;
   }
   const char *why = f->check(&in);
   if (why) {
      fprintf(stderr, "%s Aborting load...\n", why);
      snprintf(texwhy, sizeof(texwhy), "%s", why);
      CloseByteIn(&in);
      return 5;
   }
   BITMAP *img = NULL;
   PALETTE pal;
   memset(pal, 0, sizeof(pal));
   PACKFILE *pf = fseek(in.f, 0, SEEK_SET) == 0 ? PackOnFile(in.f) : NULL;
   if (pf) {
      int conversion = get_color_conversion();
      set_color_conversion(COLORCONV_NONE);
      img = f->load(pf, pal);
      set_color_conversion(conversion);
      pack_fclose(pf);
   }
   CloseByteIn(&in);
   if (!img) {
      fprintf(stderr, "Texture file could not be read.\n");
      snprintf(texwhy, sizeof(texwhy), "Picture damaged: the library cannot read it!");
      return 5;
   }
   ClearPage(page);
   select_palette(pal);
   blit(img, tim[page], 0, 0, 0, 0, 256, 256);
   unselect_palette();
   KeepPicture(img, pal, page);
   pagesource[page].bits = checkedbits;
   pagesource[page].kind = f->ext + 1;
   destroy_bitmap(img);
   strcpy(psxtex[page].name, name);
   PageChanged(page);
   return 0;
}

char texwhy[80];

int LoadTexture(const char *path, int page)
{
   texwhy[0] = '\0';
   const char *ext = FileExtension(path);
   fprintf(stderr, "tex %d ext is %s\n", page, ext);
   const ImageFormat *f = FindImageFormat(ext);
   if (f == NULL) {
      snprintf(texwhy, sizeof(texwhy), "Unrecognised file extension!");
      return 1;
   }
   if (page < 0 || page >= NUMTEXPAGES || !tim[page]) {
      snprintf(texwhy, sizeof(texwhy), "No texture page %d!", page);
      return 5;
   }
   return f->check ? LoadPicture(path, page, f) : LoadTIM(path, page);
}

int SavePageImage(const char *path, int page)
{
   const ImageFormat *f = FindImageFormat(FileExtension(path));
   if (f != NULL && f->check == NULL)
      return SaveTIM(path, page, NULL);
   if (!BitmapFileKind(path))
      return 1;
   if (page < 0 || page >= NUMTEXPAGES || !tim[page])
      return 5;
   // A 16-bit page needs no palette; the writer is given a black one.
   PALETTE pal;
   memset(pal, 0, sizeof(pal));
   return SaveBitmapFile(path, tim[page], pal);
}
