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

void InitTexturePages(void);       // start-up placement numbers of the 16 pages

// Placement rules, shared by the TIM reader and the TMD writer.
int VramPageNumber(int x, int y);           // the texture page (0..31 inside VRAM) of a VRAM position
int PageSlot(int number);                   // the editor's slot 0..15 of a page number
int PageTSB(const TexturePage *t);          // the texture page word of a page, 16 bits
int PageCBA(const TexturePage *t);          // the CLUT word of a page, 16 bits
void PutPsxTexDlgVals(int page);
int GetPsxTexDlgVals(int page);    // 0 all accepted, 1 one refused
void SetRGBFromTexture(int colour);
int LoadTextureList(char *path);   // 0 done, else failed
int SaveTextureList(char *path);
int LoadTexture(char *path, int page);

#endif
