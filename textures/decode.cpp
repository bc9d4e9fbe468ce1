// Picture files decoded by what their bytes hold, not their names: PNG, JPG, TGA, BMP, GIF and the rest stb_image reads, as 8-bit red, green, blue, alpha.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <stb_image.h>
#include "fit.h"
#include "../io/fileio.h"

#define MAXPICTUREFILE (256L << 20)   // bytes: no picture of a page's worth of detail is larger

const char *const notapicture = "No picture that can be read!";

unsigned char *DecodeRGBA(const unsigned char *bytes, long size, int *w, int *h, const char **why)
{
   int comp;
   *why = NULL;
   if (size <= 0 || size > INT_MAX || !stbi_info_from_memory(bytes, (int)size, w, h, &comp)) {
      *why = notapicture;
      return NULL;
   }
   // Asked before decoding, so a header that claims a huge picture costs nothing.
   if (*w < 1 || *h < 1 || *w > FITMAXPICTURE || *h > FITMAXPICTURE) {
      *why = "Picture too large!";
      return NULL;
   }
   unsigned char *rgba = stbi_load_from_memory(bytes, (int)size, w, h, &comp, 4);
   if (rgba == NULL)
      *why = "Picture damaged: it cannot be decoded!";
   return rgba;
}

unsigned char *ReadRGBA(const char *path, int *w, int *h, const char **why)
{
   FILE *f = OpenRead(path);
   if (f == NULL) {
      *why = "File cannot be opened!";
      return NULL;
   }
   struct stat st;
   long size = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? (long)st.st_size : -1;
   if (size <= 0 || size > MAXPICTUREFILE) {
      *why = "File empty, too large or no file!";
      fclose(f);
      return NULL;
   }
   unsigned char *bytes = (unsigned char *)malloc(size);
   int whole = bytes != NULL && fread(bytes, 1, size, f) == (size_t)size;
   fclose(f);
   unsigned char *rgba = NULL;
   if (whole)
      rgba = DecodeRGBA(bytes, size, w, h, why);
   else
      *why = "File cannot be read!";
   free(bytes);
   return rgba;
}

void FreeRGBA(unsigned char *rgba)
{
   stbi_image_free(rgba);
}
