// Pictures for the texture pages: PNG and JPG read through stb_image and scaled to a page, and a page or bitmap written as PNG.
#ifndef VYK_PICTURE_H
#define VYK_PICTURE_H

#include <stdio.h>

#define PAGESIDE 256                         // a texture page is PAGESIDE x PAGESIDE texels
#define PAGEBYTES (PAGESIDE * PAGESIDE * 3)  // a page as 8-bit red, green, blue, top row first

/* DecodePicture: the picture in bytes[0 .. size - 1] (PNG, JPG, or another
   kind stb_image reads) scaled to a page into rgb. Returns 0, or -1 (logged)
   when it is no picture stb_image reads, or one of more than MAXPICTURESIDE
   pixels a side. */
#define MAXPICTURESIDE 8192
int DecodePicture(const unsigned char *bytes, long size, unsigned char *rgb);

// LoadPicture: the picture file at path decoded as DecodePicture does; -1 also when it cannot be read.
int LoadPicture(const char *path, unsigned char *rgb);

// ScalePicture: w x h pixels of 8-bit red, green, blue scaled to a page into rgb.
void ScalePicture(const unsigned char *pixels, int w, int h, unsigned char *rgb);

/* WritePagePicture: the bitmap of texture page `page` written as PNG to f
   (a file of the safe writer). Returns 0, or -1 when the page has no bitmap
   or memory runs out; a failed write shows in f's error flag. */
int WritePagePicture(FILE *f, int page);

/* WriteBitmapPicture: w x h pixels of bitmap b (black where b has none)
   written as PNG to f. Returns 0, or -1 when there is no bitmap or memory
   runs out; a failed write shows in f's error flag. */
struct BITMAP;
int WriteBitmapPicture(FILE *f, BITMAP *b, int w, int h);

/* SaveBitmapPng: the whole of bitmap b as the PNG file path, through the
   safe writer. Returns 0, or 5 when it cannot be written (the old file then
   stays as it was; safeerrno says why). */
int SaveBitmapPng(const char *path, BITMAP *b);

#endif
