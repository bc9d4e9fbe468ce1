// A texture page or any bitmap written as PNG (the pictures read for the pages are textures/fit.h's).
#ifndef VYK_PICTURE_H
#define VYK_PICTURE_H

#include <stdio.h>

#define PAGESIDE 256                         // a texture page is PAGESIDE x PAGESIDE texels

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
