// The screen bitmaps, the depth buffer and the datafile, made once at start-up.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "shell.h"
#include "../render/zbpoly3d.h"
#include "../textures/textures.h"

BITMAP *buffer;
BITMAP *bmpRGB;
BITMAP *bmp3D;
BITMAP *bmpStatus;
DATAFILE *datafile;

// The datafile in the working directory, else next to the program itself.
DATAFILE *LoadDatafile(void)
{
   DATAFILE *d = load_datafile("vyk.dat");
   if (!d) {
      char exe[1024], path[1100];
      get_executable_name(exe, sizeof(exe));
      replace_filename(path, exe, "vyk.dat", sizeof(path));
      d = load_datafile(path);
   }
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

