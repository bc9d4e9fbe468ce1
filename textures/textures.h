// The 16 texture pages, their PlayStation VRAM placement, and texture loading.
#ifndef VYK_TEXTURES_H
#define VYK_TEXTURES_H

#include <limits.h>
#include <allegro.h>

#define NUMTEXPAGES 16

struct TexturePage {
   char name[PATH_MAX];   // full path of the image file last loaded, "null" when none
   int vramx;       // VRAM x of the image
   int vramy;       // VRAM y of the image
   int imagew;      // width in 16-bit VRAM units, as the TIM gives it
   int imageh;      // height in lines
   int clutx;       // VRAM x of the CLUT
   int cluty;       // VRAM y of the CLUT
   int mode;        // 8 (and 0) 4-bit, 9 8-bit, 2 15-bit direct
   int abr;         // semi-transparency mode 0..3
};

extern TexturePage psxtex[NUMTEXPAGES];
extern BITMAP *tim[NUMTEXPAGES];   // 256 x 256 page bitmaps
extern BITMAP *tim_map;            // 384 x 24 thumbnail strip
extern int currtex;                // the current page, 0..15
extern char str_vramx[12], str_clutx[12], str_cluty[12];
extern int clut[256][3];           // the last TIM's CLUT: red, green, blue 0..248; black past its entries

void InitTexturePages(void);       // start-up placement numbers of the 16 pages
const char *TexturePagesFault(void);   // NULL when the pages are sound, else what is wrong

// Placement rules, shared by the TIM reader and the TMD writer.
int VramPageNumber(int x, int y);           // the texture page (0..31 inside VRAM) of a VRAM position
int PageSlot(int number);                   // the editor's slot 0..15 of a page number
int PageTSB(const TexturePage *t);          // the texture page word of a page, 16 bits
int PageCBA(const TexturePage *t);          // the CLUT word of a page, 16 bits

/* FullPath: path as a full path of this system in out (size bytes): a
   relative path gets the working directory in front, without its leading
   "./". Returns 0, or -1 (out empty) when the full path does not fit. */
int FullPath(const char *path, char *out, int size);

// The texture properties dialog and the colour pick (texprops.cpp).
void PutPsxTexDlgVals(int page);   // fills the dialog from the page
int GetPsxTexDlgVals(int page);    // 0 all accepted, 1 one refused (the reason on the status line)
void SetRGBFromTexture(int colour);   // edit colour from an RGB565 pixel value

/* Loading images into pages (images.cpp). LoadTexture picks the loader by the
   extension of the file name (".TIM", ".BMP", ".PCX" in any case); the path
   is used and left as given, and the page's name becomes its full path.
   Returns 0 loaded, 1 extension not recognised, 5 the file cannot be read
   (missing, no regular file, damaged, cut short, or a name too long for the
   page), and for a TIM also 8 not a TIM, 6 colour mode not supported. A
   failed load leaves the page as it was. */
int LoadTexture(const char *path, int page);

/* LoadTIM: a PlayStation TIM into page, or, when the user answers the
   placement question so, into the slot of the image's own VRAM position,
   which then becomes the current page. Result codes as LoadTexture (tim.cpp). */
int LoadTIM(const char *path, int page);

/* SavePageImage: the 256 x 256 page as a BMP or PCX picture, by the
   extension, through the safe writer. Returns 0, 1 for another extension, 5
   when the file cannot be written (the old file then stays as it was). */
int SavePageImage(const char *path, int page);

/* Texture lists (texlist.cpp): one image name a line, a page a line in page
   order, "null" for a page without image. Relative names (also DOS ones, with
   backslashes or a drive letter) are found from the list's own folder.
   LoadTextureList returns 0, or 5 when the list cannot be read; listmissed
   then counts the names it could not load. SaveTextureList returns 0, or 5
   when the list cannot be written (the old list then stays as it was). */
extern int listmissed;
int LoadTextureList(const char *path);
int SaveTextureList(const char *path);

#endif
