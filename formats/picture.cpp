// A texture page or any bitmap saved as PNG, through stb_image_write.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <stb_image_write.h>
#include "picture.h"
#include "../io/fileio.h"
#include "../textures/textures.h"

// stb_image_write's output, into the safe writer's file.
static void WriteOut(void *context, void *data, int size)
{
   // The callback returns nothing, so a short write cannot stop the encoder or change its result.
   fwrite(data, 1, size, (FILE *)context);
}

int WriteBitmapPicture(FILE *f, BITMAP *b, int w, int h)
{
   if (b == NULL || w < 1 || h < 1)
      return -1;
   unsigned char *rgb = (unsigned char *)malloc((size_t)w * h * 3);
   if (rgb == NULL)
      return -1;
   // The bitmap's own depth says how getpixel's values pack their channels.
   int depth = bitmap_color_depth(b);
   for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
         // For a bitmap 200 wide and w 256, columns 200 to 255 take 0 without a getpixel call.
         int c = x < b->w && y < b->h ? getpixel(b, x, y) : 0;
         unsigned char *t = rgb + 3 * ((size_t)y * w + x);
         t[0] = (unsigned char)getr_depth(depth, c);
         t[1] = (unsigned char)getg_depth(depth, c);
         t[2] = (unsigned char)getb_depth(depth, c);
      }
   // Rows are packed, so the stride is 3 * w; stb's nonzero success becomes 0.
   int r = stbi_write_png_to_func(WriteOut, f, w, h, 3, rgb, 3 * w) ? 0 : -1;
   free(rgb);
   return r;
}

int SaveBitmapPng(const char *path, BITMAP *b)
{
   SafeFile f;
   if (b == NULL || SafeCreate(&f, path) == NULL)
      return 5;
   // A failure still goes on to SafeCommit, which ends what SafeCreate began.
   int failed = WriteBitmapPicture(f.f, b, b->w, b->h) != 0;
   return SafeCommit(&f, failed) != 0 ? 5 : 0;
}

int WritePagePicture(FILE *f, int page)
{
   if (page < 0 || page >= NUMTEXPAGES)
      return -1;
   // An empty tim slot gives -1 there.
   return WriteBitmapPicture(f, tim[page], PAGESIDE, PAGESIDE);
}
