// The screen bitmaps, the depth buffer and the datafile, made once at start-up.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "../io/fileio.h"
#include "shell.h"
#include "../render/render.h"
#include "../render/zbpoly3d.h"
#include "../textures/textures.h"

DATAFILE *datafile;

// A big-endian 32-bit number at p.
static unsigned long Be32(const unsigned char *p)
{
   return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) | ((unsigned long)p[2] << 8) | p[3];
}

static int Be16(const unsigned char *p)
{
   return (short)((p[0] << 8) | p[1]);
}

// The objects the editor takes from the datafile (data/pack.cmake packs as many); 46 is spare.
#define DATAFILEOBJECTS 50

// Whether object i is a bitmap the editor draws: a button face or the cursor.
static int DatafileBitmap(int i)
{
   return i <= 44 || (i >= 47 && i < DATAFILEOBJECTS);
}

/* DatafileLooksWhole: whether the bytes of a datafile hang together before
   the library's loader sees them: it trusts every count and size in the
   file, and a short or damaged one crashes it. Checked: the plain
   (uncompressed) form the build writes, every object's properties and size
   inside the file, each bitmap's size what its width, height and depth call
   for, and bitmaps at 0..44 and 47..49 and the font at 45. */
int DatafileLooksWhole(const unsigned char *b, long size)
{
   if (size < 12 || memcmp(b, "slh.", 4) != 0 || memcmp(b + 4, "ALL.", 4) != 0)
      return 0;
   unsigned long count = Be32(b + 8);
   if (count < DATAFILEOBJECTS || count > 100000)
      return 0;
   long pos = 12;
   for (unsigned long i = 0; i < count; i++) {
      // Properties first, each "prop", its type, its size and its bytes.
      while (size - pos >= 12 && memcmp(b + pos, "prop", 4) == 0) {
         unsigned long n = Be32(b + pos + 8);
         if (n > (unsigned long)(size - pos - 12))
            return 0;
         pos += 12 + (long)n;
      }
      if (size - pos < 12)
         return 0;
      const unsigned char *type = b + pos;
      unsigned long n = Be32(b + pos + 4), unpacked = Be32(b + pos + 8);
      // One size for both: an object packed on its own would need unpacking first.
      if (n != unpacked || n > (unsigned long)(size - pos - 12))
         return 0;
      const unsigned char *data = b + pos + 12;
      int bitmap = memcmp(type, "BMP ", 4) == 0;
      if (DatafileBitmap((int)i) && !bitmap)
         return 0;
      if (i == 45 && memcmp(type, "FONT", 4) != 0)
         return 0;
      if (bitmap) {
         if (n < 6)
            return 0;
         int bits = Be16(data), w = Be16(data + 2), h = Be16(data + 4);
         int bytes = (abs(bits) + 7) / 8;
         if (bytes < 1 || bytes > 4 || w < 0 || h < 0 || 6 + (unsigned long)w * h * bytes != n)
            return 0;
      }
      pos += 12 + (long)n;
   }
   return 1;
}

/* DatafileHasObjects: the loaded datafile holds what the editor takes. */
static int DatafileHasObjects(const DATAFILE *d)
{
   for (int i = 0; i < DATAFILEOBJECTS; i++) {
      if (d[i].type == DAT_END)
         return 0;
      if (DatafileBitmap(i) && (d[i].type != DAT_BITMAP || !d[i].dat))
         return 0;
      if (i == 45 && (d[i].type != DAT_FONT || !d[i].dat))
         return 0;
   }
   return 1;
}

// The datafile at path when it is whole, or NULL.
static DATAFILE *LoadCheckedDatafile(const char *path)
{
   FILE *f = OpenRead(path);
   if (f == NULL)
      return NULL;
   std::vector<unsigned char> bytes;
   int c;
   while ((c = getc(f)) != EOF && bytes.size() < (1u << 24))
      bytes.push_back((unsigned char)c);
   fclose(f);
   if (!DatafileLooksWhole(bytes.data(), (long)bytes.size())) {
      fprintf(stderr, "Datafile %s is damaged.\n", path);
      return NULL;
   }
   DATAFILE *d = load_datafile(path);
   if (d && !DatafileHasObjects(d)) {
      unload_datafile(d);
      d = NULL;
   }
   return d;
}

// The datafile in the working directory, else next to the program itself;
// a damaged one counts as none.
DATAFILE *LoadDatafile(void)
{
   DATAFILE *d = LoadCheckedDatafile("vyk.dat");
   if (!d) {
      char exe[PATH_MAX], path[PATH_MAX];
      get_executable_name(exe, sizeof(exe));
      replace_filename(path, exe, "vyk.dat", sizeof(path));
      d = LoadCheckedDatafile(path);
   }
   // The views draw the cursor's mark from it.
   cursorsprite = d ? (BITMAP *)d[47].dat : NULL;
   return d;
}

void CreateBitmaps(void)
{
   buffer = create_bitmap(800, 600);
   bmpRGB = create_bitmap(128, 200);
   bmp3D = create_bitmap(200, 200);
   bmpStatus = create_bitmap(600, 16);
   for (int i = 0; i < NUMTEXPAGES; i++) {
      tim[i] = create_bitmap(256, 256);
      clear_bitmap(tim[i]);
      strcpy(psxtex[i].name, "null");
   }
   tim_map = create_bitmap(384, 24);
   clear_bitmap(tim_map);
   zb::zbuffer = zb::create_zbuffer(800, 600);
   if (!buffer || !bmpRGB || !bmp3D || !bmpStatus || !tim_map || !zb::zbuffer) {
      allegro_exit();
      fprintf(stderr, "Out of memory creating the screen bitmaps. Exiting...\n");
      exit(1);
   }
}

