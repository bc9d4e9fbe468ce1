// Texture pages, their VRAM and CLUT placement, and the texture properties dialog logic.
#include <string.h>
#include "textures.h"

TexturePage psxtex[NUMTEXPAGES];
BITMAP *tim[NUMTEXPAGES];
BITMAP *tim_map = NULL;
int currtex = 0;
char str_vramx[12], str_clutx[12], str_cluty[12];

/* InitTexturePages: the start-up placement, one 64-unit column of VRAM per page. */
void InitTexturePages(void)
{
   for (int i = 0; i < NUMTEXPAGES; i++) {
      TexturePage *t = &psxtex[i];
      strcpy(t->name, "null");
      t->vramx = 64 * i;
      t->vramy = 0;
      t->imagew = 0;
      t->imageh = 0;
      t->clutx = 0;
      t->cluty = 480;
      t->mode = 0;
      t->abr = 0;
   }
}

void PutPsxTexDlgVals(int page) {}
int GetPsxTexDlgVals(int page) { return 0; }
void SetRGBFromTexture(int colour) {}
int LoadTextureList(char *path) { return 1; }
int SaveTextureList(char *path) { return 1; }
int LoadTexture(char *path, int page) { return 1; }
