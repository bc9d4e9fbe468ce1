// The library's picture files (BMP, PCX) read and written through our own open files.
#ifndef VYK_PICFILE_H
#define VYK_PICFILE_H

#include <stdio.h>
#include <allegro.h>

/* PackOnFile: a packfile of the library's reading and writing f, an open
   file of ours, so the library sees the very bytes we checked or write,
   under the exact name the user gave (its own opening would take a "#" in a
   name for a datafile object). Closing the packfile leaves f open. NULL
   when there is no memory. */
PACKFILE *PackOnFile(FILE *f);

/* SaveBitmapFile: b written as a BMP or PCX picture by the extension of
   path (in any case), through the safe writer, pal the palette of an 8-bit
   bitmap. Returns 0, 1 for another extension, 5 when the file cannot be
   written (the old file then stays as it was). */
int SaveBitmapFile(const char *path, BITMAP *b, const RGB *pal);
int BitmapFileKind(const char *path);   // non-zero when SaveBitmapFile takes the extension of path

#endif
