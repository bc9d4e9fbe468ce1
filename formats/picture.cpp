// Pictures for the texture pages: decoded and scaled through the stb libraries, and a page or any bitmap saved as PNG.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>
#include "picture.h"
#include "../io/fileio.h"
#include "../textures/textures.h"

#define MAXPICTUREFILE (256L << 20)   // bytes: no picture of a page's worth of detail is larger

void ScalePicture(const unsigned char *pixels, int w, int h, unsigned char *rgb)
{
   // A page saved and read again comes back texel for texel, unfiltered.
   if (w == PAGESIDE && h == PAGESIDE)
      memcpy(rgb, pixels, PAGEBYTES);
   else
      stbir_resize_uint8(pixels, w, h, 0, rgb, PAGESIDE, PAGESIDE, 0, 3);
}

int DecodePicture(const unsigned char *bytes, long size, unsigned char *rgb)
{
   int w, h, comp;
   if (size <= 0 || size > INT_MAX || !stbi_info_from_memory(bytes, (int)size, &w, &h, &comp)) {
      fprintf(stderr, "Texture is no picture that can be read.\n");
      return -1;
   }
   // Asked before decoding, so a header that claims a huge picture costs nothing.
   if (w < 1 || h < 1 || w > MAXPICTURESIDE || h > MAXPICTURESIDE) {
      fprintf(stderr, "Texture of %d x %d pixels is too large.\n", w, h);
      return -1;
   }
   unsigned char *pixels = stbi_load_from_memory(bytes, (int)size, &w, &h, &comp, 3);
   if (pixels == NULL) {
      fprintf(stderr, "Texture cannot be decoded: %s\n", stbi_failure_reason());
      return -1;
   }
   fprintf(stderr, "Texture of %d x %d pixels scaled to the page.\n", w, h);
   ScalePicture(pixels, w, h, rgb);
   stbi_image_free(pixels);
   return 0;
}

int LoadPicture(const char *path, unsigned char *rgb)
{
   FILE *f = OpenRead(path);
   if (f == NULL) {
      fprintf(stderr, "Texture file %s cannot be opened.\n", path);
      return -1;
   }
   struct stat st;
   long size = fstat(fileno(f), &st) == 0 ? (long)st.st_size : -1;
   if (size <= 0 || size > MAXPICTUREFILE) {
      fprintf(stderr, "Texture file %s is empty or too large.\n", path);
      fclose(f);
      return -1;
   }
   unsigned char *bytes = (unsigned char *)malloc(size);
   int whole = bytes != NULL && fread(bytes, 1, size, f) == (size_t)size;
   fclose(f);
   int r = whole ? DecodePicture(bytes, size, rgb) : -1;
   free(bytes);
   return r;
}

// stb_image_write's output, into the safe writer's file.
static void WriteOut(void *context, void *data, int size)
{
   fwrite(data, 1, size, (FILE *)context);
}

int WriteBitmapPicture(FILE *f, BITMAP *b, int w, int h)
{
   if (b == NULL || w < 1 || h < 1)
      return -1;
   unsigned char *rgb = (unsigned char *)malloc((size_t)w * h * 3);
   if (rgb == NULL)
      return -1;
   int depth = bitmap_color_depth(b);
   for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
         int c = x < b->w && y < b->h ? getpixel(b, x, y) : 0;
         unsigned char *t = rgb + 3 * ((size_t)y * w + x);
         t[0] = (unsigned char)getr_depth(depth, c);
         t[1] = (unsigned char)getg_depth(depth, c);
         t[2] = (unsigned char)getb_depth(depth, c);
      }
   int r = stbi_write_png_to_func(WriteOut, f, w, h, 3, rgb, 3 * w) ? 0 : -1;
   free(rgb);
   return r;
}

int SaveBitmapPng(const char *path, BITMAP *b)
{
   SafeFile f;
   if (b == NULL || SafeCreate(&f, path) == NULL)
      return 5;
   int failed = WriteBitmapPicture(f.f, b, b->w, b->h) != 0;
   return SafeCommit(&f, failed) != 0 ? 5 : 0;
}

int WritePagePicture(FILE *f, int page)
{
   if (page < 0 || page >= NUMTEXPAGES)
      return -1;
   return WriteBitmapPicture(f, tim[page], PAGESIDE, PAGESIDE);
}
