// Texture pages, their VRAM and CLUT placement words, and what the console makes of a texel.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "textures.h"
#include "../model/model.h"

TexturePage psxtex[NUMTEXPAGES];
BITMAP *tim[NUMTEXPAGES];
BITMAP *tim_map = NULL;
int currtex = 0;
int clut[256][3];
unsigned char texmask[NUMTEXPAGES][256 * 256];
PageSource pagesource[NUMTEXPAGES];

/* StartPlacement: one 64-unit column of VRAM per page, its CLUT at (0, 480), 4-bit. */
void StartPlacement(int page, TexturePage *t)
{
   strcpy(t->name, "null");
   t->vramx = 64 * page;
   t->vramy = 0;
   t->imagew = 0;
   t->imageh = 0;
   t->clutx = 0;
   t->cluty = 480;
   t->mode = 0;
   t->abr = 0;
   t->imported = 0;
}

void InitTexturePages(void)
{
   for (int i = 0; i < NUMTEXPAGES; i++) {
      StartPlacement(i, &psxtex[i]);
      ForgetPageSource(i);
      memset(texmask[i], TEXEL_CLEAR, sizeof(texmask[i]));
   }
   DefaultFrameBuffers();
}

// The next picture's number: no two pictures of a run share one.
static unsigned lastserial = 0;

void PageChanged(int page)
{
   if (page >= 0 && page < NUMTEXPAGES)
      pagesource[page].serial = ++lastserial;
}

void ForgetPageSource(int page)
{
   PageSource *s = &pagesource[page];
   s->serial = ++lastserial;
   free(s->clutblock);
   free(s->imageblock);
   s->clutblock = s->imageblock = NULL;
   s->clutbytes = s->imagebytes = 0;
   s->timmode = 0;
   s->timflags = 0;
   s->palette = 0;
   s->colours = 0;
   s->bits = 0;
   s->kind = NULL;
   s->w = s->h = 256;
}

void ClearPage(int page)
{
   if (page < 0 || page >= NUMTEXPAGES)
      return;
   if (tim[page])
      clear_to_color(tim[page], 0);
   memset(texmask[page], TEXEL_CLEAR, sizeof(texmask[page]));
   ForgetPageSource(page);
   // Whatever fills it now is not the import's.
   psxtex[page].imported = 0;
}

unsigned char TexelBits(unsigned v)
{
   return v == 0 ? TEXEL_CLEAR : (v & 0x8000) ? TEXEL_STP : 0;
}

unsigned OpaqueColour(int r, int g, int b)
{
   unsigned v = Pack555(r, g, b);
   return v ? v : 0x8000;
}

unsigned ConsoleColour(int r, int g, int b)
{
   if (r == 0 && g == 0 && b == 0)
      return 0x0000;
   return OpaqueColour(r, g, b);
}

/* TexelValue: the bitmap holds the colour (each 5-bit field widened, so it
   narrows back exactly) and the mask what the screen format cannot. */
int TexelValue(int page, int x, int y)
{
   if (page < 0 || page >= NUMTEXPAGES || !tim[page] || x < 0 || y < 0 || x >= 256 || y >= 256)
      return 0;
   int bits = texmask[page][256 * y + x];
   if (bits & TEXEL_CLEAR)
      return 0;
   int depth = bitmap_color_depth(tim[page]);
   int c = getpixel(tim[page], x, y);
   int v = (int)Pack555(getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c));
   return v | ((bits & TEXEL_STP) || v == 0 ? 0x8000 : 0);
}

/* VramPageNumber: the console's texture pages are 64 x 256 VRAM units, 16
   across and 2 down; x and y count from 0. */
int VramPageNumber(int x, int y)
{
   return (y / 256) * 16 + x / 64;
}

/* PageSlot: the editor has 16 page slots, so the lower half's pages 16..31
   share the slots of the upper half's. */
int PageSlot(int number)
{
   return number > 15 ? number - 16 : number;
}

int PageBits(int mode)
{
   return mode == 9 ? 8 : mode == 2 ? 15 : 4;
}

int PageTimMode(int mode)
{
   return mode == 9 ? 9 : mode == 2 ? 2 : 8;
}

int PageTexelsPerWord(int mode)
{
   return mode == 9 ? 2 : mode == 2 ? 1 : 4;
}

// The page word's fields of a position: x in 64-word steps, bit 4 the lower half.
static int PageBase(int x, int y)
{
   return ((x >> 6) & 15) | ((y >> 8) & 1) << 4;
}

int PageNumberOf(const TexturePage *t)
{
   return PageBase(t->vramx, t->vramy);
}

void PageOffset(const TexturePage *t, int *du, int *dv)
{
   *du = (t->vramx & 63) * PageTexelsPerWord(t->mode);
   *dv = t->vramy & 255;
}

/* PageTSB: the console page the image lies in, the semi-transparency rate
   at bit 5 and the colour code at bit 7 (1 8-bit, 2 15-bit, 0 4-bit). Each
   field only as wide as the word holds it, so no placement sets another. */
int PageTSB(const TexturePage *t)
{
   int colour = t->mode == 9 ? 1 : t->mode == 2 ? 2 : 0;
   return PageBase(t->vramx, t->vramy) | (t->abr & 3) << 5 | colour << 7;
}

/* ClutWord: the CLUT's line at bit 6, its x in 16-unit steps below. */
int ClutWord(int x, int y)
{
   return (y & 511) << 6 | ((x >> 4) & 63);
}

int PageCBA(const TexturePage *t)
{
   return ClutWord(t->clutx, t->cluty);
}

/* PictureUnits: four pixels a unit in 4-bit (mode 0 or 8, and any mode the
   others are not), two in 8-bit, one in 15-bit; a part unit is padded, as a
   TIM's rows are. */
int PictureUnits(int w, int mode)
{
   int perunit = PageTexelsPerWord(mode);
   return (w + perunit - 1) / perunit;
}

/* TexturePagesFault: NULL when the pages hold what the views, the writers
   and the dialog rely on: a current page 0..15, every page a 256 x 256
   bitmap named by a terminated, non-empty name, a known colour mode, a
   semi-transparency mode 0..3, an image and CLUT placed inside VRAM and
   CLUT colours 0..248. Else what is wrong. */
const char *TexturePagesFault(void)
{
   static char fault[96];
   if (currtex < 0 || currtex >= NUMTEXPAGES) {
      snprintf(fault, sizeof(fault), "current page %d", currtex);
      return fault;
   }
   for (int i = 0; i < NUMTEXPAGES; i++) {
      const TexturePage *t = &psxtex[i];
      const char *why = NULL;
      if (!tim[i] || tim[i]->w != 256 || tim[i]->h != 256)
         why = "bitmap is not 256 x 256";
      else if (memchr(t->name, '\0', sizeof(t->name)) == NULL || t->name[0] == '\0')
         why = "name is empty or not terminated";
      else if (t->mode != 0 && t->mode != 2 && t->mode != 8 && t->mode != 9)
         why = "colour mode unknown";
      else if (t->abr < 0 || t->abr > 3)
         why = "semi-transparency mode outside 0..3";
      else if (t->vramx < 0 || t->vramx >= VRAMW || t->vramy < 0 || t->vramy >= VRAMH)
         why = "image placed outside VRAM";
      else if (t->clutx < 0 || t->clutx >= VRAMW || t->cluty < 0 || t->cluty >= VRAMH)
         why = "CLUT placed outside VRAM";
      if (why) {
         snprintf(fault, sizeof(fault), "page %d: %s", i, why);
         return fault;
      }
   }
   for (int i = 0; i < 256; i++)
      for (int c = 0; c < 3; c++)
         if (clut[i][c] < 0 || clut[i][c] > 248) {
            snprintf(fault, sizeof(fault), "CLUT entry %d colour %d", i, clut[i][c]);
            return fault;
         }
   return NULL;
}
