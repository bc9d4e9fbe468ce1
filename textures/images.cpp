// Pictures into texture pages, told by their first bytes: TIM through our reader, BMP and PCX through the library after our own header check, PNG, JPG, TGA and the rest through stb_image; larger than a page, scaled to fit.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <vector>
#include "textures.h"
#include "../io/fileio.h"
#include "../io/picfile.h"

// The one bound of every picture: a damaged header cannot ask for gigabytes.
#define MAXIMAGE FITMAXPICTURE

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

/* The kinds of picture, told by their first bytes: a TIM's ID, "BM", a
   PCX's maker 10; anything else is for stb_image (PNG, JPG, TGA, GIF ...),
   which tells its own kinds. */
struct ImageFormat {
   const char *kind;                                  // for the log
   int (*is)(const unsigned char *head, long n);      // whether the first bytes say it is one; NULL: the rest
   const char *(*check)(ByteIn *in);                  // the library's loaders: our check first; NULL: none
   BITMAP *(*load)(PACKFILE *f, RGB *pal);
};

static int IsTim(const unsigned char *b, long n) { return n >= 8 && b[0] == 0x10 && b[1] == 0; }
static int IsBmp(const unsigned char *b, long n) { return n >= 2 && b[0] == 'B' && b[1] == 'M'; }
static int IsPcx(const unsigned char *b, long n) { return n >= 4 && b[0] == 10 && b[1] <= 5 && b[2] <= 1; }

static const ImageFormat imageformats[] = {
   {"TIM", IsTim, NULL, NULL},
   {"BMP", IsBmp, CheckBMP, load_bmp_pf},
   {"PCX", IsPcx, CheckPCX, load_pcx_pf},
   {"picture", NULL, NULL, NULL},
};

#define NUMIMAGEFORMATS (int)(sizeof(imageformats) / sizeof(imageformats[0]))

// The format of a file's first n bytes.
static const ImageFormat *FindImageFormat(const unsigned char *head, long n)
{
   for (int i = 0; i < NUMIMAGEFORMATS; i++)
      if (!imageformats[i].is || imageformats[i].is(head, n))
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

// Refused: said in the log and in texwhy; code returned.
static int Refused(const char *why, int code)
{
   fprintf(stderr, "%s Aborting load...\n", why);
   snprintf(texwhy, sizeof(texwhy), "%s", why);
   return code;
}

/* PutPicture: w x h pixels of 8-bit red, green, blue, alpha into the
   top-left corner of page, the rest black, scaled whole to fit the page
   when larger (FitSize), as an import's pictures are. A pixel under half
   opaque is the console's clear 0x0000; any other shows, a black as 0x8000.
   The placement numbers stay. */
static void PutPicture(int page, const unsigned char *rgba, int w, int h, const char *name)
{
   int fw, fh;
   FitSize(w, h, FITSIDE, FITSIDE, &fw, &fh);
   std::vector<unsigned char> px(4 * (size_t)fw * fh);
   if (ScaleRGBA(rgba, w, h, px.data(), fw, fh) != 0)
      memset(px.data(), 0, px.size());
   if (fw != w || fh != h)
      fprintf(stderr, "Texture of %d x %d pixels scaled to %d x %d to fit the page.\n", w, h, fw, fh);
   ClearPage(page);
   BITMAP *b = tim[page];
   int depth = bitmap_color_depth(b);
   for (int y = 0; y < fh; y++)
      for (int x = 0; x < fw; x++) {
         const unsigned char *p = &px[4 * ((size_t)y * fw + x)];
         unsigned v = p[3] < 128 ? 0 : OpaqueColour(p[0], p[1], p[2]);
         int rgb[3];
         Unpack555(v, rgb);
         putpixel(b, x, y, makecol_depth(depth, rgb[0], rgb[1], rgb[2]));
         texmask[page][256 * y + x] = TexelBits(v);
      }
   pagesource[page].w = fw;
   pagesource[page].h = fh;
   snprintf(psxtex[page].name, sizeof(psxtex[page].name), "%s", name);
   PageChanged(page);
}

/* BitmapRGBA: a picture the library read, as red, green, blue, alpha;
   black clear, as a BMP or PCX has it. */
static std::vector<unsigned char> BitmapRGBA(BITMAP *img, const RGB *pal)
{
   std::vector<unsigned char> px(4 * (size_t)img->w * img->h);
   int depth = bitmap_color_depth(img);
   for (int y = 0; y < img->h; y++)
      for (int x = 0; x < img->w; x++) {
         int c = getpixel(img, x, y);
         unsigned char *p = &px[4 * ((size_t)y * img->w + x)];
         if (depth == 8) {
            p[0] = (unsigned char)_rgb_scale_6[pal[c & 255].r];
            p[1] = (unsigned char)_rgb_scale_6[pal[c & 255].g];
            p[2] = (unsigned char)_rgb_scale_6[pal[c & 255].b];
         } else {
            p[0] = (unsigned char)getr_depth(depth, c);
            p[1] = (unsigned char)getg_depth(depth, c);
            p[2] = (unsigned char)getb_depth(depth, c);
         }
         p[3] = p[0] || p[1] || p[2] ? 255 : 0;
      }
   return px;
}

/* LoadLibraryPicture: a BMP or PCX into the top-left corner of page, the
   rest black. Pictures with a palette are loaded as they are (no colour
   conversion) and widened through their own palette; one larger than a
   page is scaled to fit it (PutPicture), its palette then not kept. The
   placement numbers stay. */
static int LoadLibraryPicture(ByteIn *in, int page, const ImageFormat *f, const char *name)
{
   const char *why = f->check(in);
   if (why)
      return Refused(why, 5);
   BITMAP *img = NULL;
   PALETTE pal;
   memset(pal, 0, sizeof(pal));
   PACKFILE *pf = fseek(in->f, 0, SEEK_SET) == 0 ? PackOnFile(in->f) : NULL;
   if (pf) {
      int conversion = get_color_conversion();
      set_color_conversion(COLORCONV_NONE);
      img = f->load(pf, pal);
      set_color_conversion(conversion);
      pack_fclose(pf);
   }
   if (!img) {
      fprintf(stderr, "Texture file could not be read.\n");
      snprintf(texwhy, sizeof(texwhy), "Picture damaged: the library cannot read it!");
      return 5;
   }
   if (img->w > 256 || img->h > 256) {
      std::vector<unsigned char> px = BitmapRGBA(img, pal);
      PutPicture(page, px.data(), img->w, img->h, name);
      pagesource[page].bits = checkedbits;
      pagesource[page].kind = f->kind;
      destroy_bitmap(img);
      return 0;
   }
   ClearPage(page);
   select_palette(pal);
   blit(img, tim[page], 0, 0, 0, 0, 256, 256);
   unselect_palette();
   KeepPicture(img, pal, page);
   pagesource[page].bits = checkedbits;
   pagesource[page].kind = f->kind;
   destroy_bitmap(img);
   strcpy(psxtex[page].name, name);
   PageChanged(page);
   return 0;
}

char texwhy[80];

int LoadTexture(const char *path, int page)
{
   texwhy[0] = '\0';
   fprintf(stderr, "tex %d ext is %s\n", page, FileExtension(path));
   if (page < 0 || page >= NUMTEXPAGES || !tim[page]) {
      snprintf(texwhy, sizeof(texwhy), "No texture page %d!", page);
      return 5;
   }
   char name[PATH_MAX];
   ByteIn in;
   if (OpenPicture(path, page, "Texture", name, &in) != 0)
      return 5;
   unsigned char head[16];
   long n = 0;
   while (n < (long)sizeof(head) && n < in.size)
      head[n++] = (unsigned char)ReadU8(&in);
   const ImageFormat *f = FindImageFormat(head, n);
   fprintf(stderr, "Texture file is a %s.\n", f->kind);
   if (f->check) {
      SeekByteIn(&in, 0);
      int r = LoadLibraryPicture(&in, page, f, name);
      CloseByteIn(&in);
      return r;
   }
   CloseByteIn(&in);
   if (f->is)
      return LoadTIM(path, page);
   int w, h;
   const char *why;
   unsigned char *rgba = ReadRGBA(path, &w, &h, &why);
   // A TIM's ID is its first byte alone; the three after it may hold anything.
   if (!rgba && why == notapicture && n > 0 && head[0] == 0x10)
      return LoadTIM(path, page);
   // Nothing we read at all is as a name we do not know was.
   if (!rgba)
      return Refused(why, why == notapicture ? 1 : 5);
   PutPicture(page, rgba, w, h, name);
   FreeRGBA(rgba);
   return 0;
}

int SavePageImage(const char *path, int page)
{
   if (strcasecmp(FileExtension(path), ".TIM") == 0)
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
