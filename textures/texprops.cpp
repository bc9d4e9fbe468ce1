// The PSX Texture Properties dialog's values, to and from a page, and the edit colour picked from a texture.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include "textures.h"
#include "../model/model.h"
#include "../render/render.h"
#include "../shell/shell.h"

// Elements of dlg_psx_tex_props; its table in shell/dialogs.cpp must agree.
enum {
   ELEM_Y0 = 5, ELEM_Y256 = 6,                     // VRAM Y radio group
   ELEM_4BIT = 8, ELEM_8BIT = 9, ELEM_15BIT = 10,  // colour mode radio group
   ELEM_ABR0 = 16                                  // first of the four ABR buttons
};

// The page mode each colour button stands for, in button order.
static const int buttonmode[3] = {0, 9, 2};

static void Choose(int elem, int on)
{
   if (on)
      dlg_psx_tex_props[elem].flags |= D_SELECTED;
   else
      dlg_psx_tex_props[elem].flags &= ~D_SELECTED;
}

static int Chosen(int elem)
{
   return (dlg_psx_tex_props[elem].flags & D_SELECTED) != 0;
}

/* FieldInt: the number at the start of a field, as "%d" reads it; a field
   without one leaves *v alone. Returns 1 when a number was read. Numbers
   beyond int stop at its ends, which every range here refuses. */
static int FieldInt(const char *s, int *v)
{
   char *end;
   long n = strtol(s, &end, 10);
   if (end == s)
      return 0;
   *v = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : (int)n;
   return 1;
}

void PutPsxTexDlgVals(int page)
{
   if (page < 0 || page >= NUMTEXPAGES)
      return;
   const TexturePage *t = &psxtex[page];
   snprintf(str_vramx, sizeof(str_vramx), "%d", t->vramx);
   Choose(ELEM_Y256, t->vramy == 256);
   Choose(ELEM_Y0, t->vramy != 256);
   // Mode 8 is how a 4-bit TIM names itself, 0 how the dialog does.
   Choose(ELEM_4BIT, t->mode == 0 || t->mode == 8);
   Choose(ELEM_8BIT, t->mode == 9);
   Choose(ELEM_15BIT, t->mode == 2);
   snprintf(str_clutx, sizeof(str_clutx), "%d", t->clutx);
   snprintf(str_cluty, sizeof(str_cluty), "%d", t->cluty);
   for (int k = 0; k < 4; k++)
      Choose(ELEM_ABR0 + k, t->abr == k);
}

/* GetPsxTexDlgVals: each value goes into the page as it is read, so a refused
   one stays there with those read before it; the caller shows the dialog
   again with the typed text. Ranges are taken as unsigned: negative numbers
   are out of range. */
int GetPsxTexDlgVals(int page)
{
   if (page < 0 || page >= NUMTEXPAGES)
      return 1;
   TexturePage *t = &psxtex[page];
   FieldInt(str_vramx, &t->vramx);
   if ((unsigned)t->vramx > 960) {
      Status("Invalid VRAM X value - must be between 0 and 960 !");
      return 1;
   }
   if (Chosen(ELEM_Y256)) {
      t->vramy = 256;
   } else if (Chosen(ELEM_Y0)) {
      t->vramy = 0;
   } else {
      Status("Please set one of the VRAM Y value radio buttons!");
      return 1;
   }
   int k;
   for (k = 0; k < 3 && !Chosen(ELEM_4BIT + k); k++)
      ;
   if (k == 3) {
      Status("Please set one of the Colour mode radio buttons!");
      return 1;
   }
   t->mode = buttonmode[k];
   FieldInt(str_clutx, &t->clutx);
   if ((unsigned)t->clutx > 1008) {
      Status("Invalid CLUT X value - must be between 0 and 1008 !");
      return 1;
   }
   FieldInt(str_cluty, &t->cluty);
   if ((unsigned)t->cluty > 511) {
      Status("Invalid CLUT Y value - must be between 0 and 511 !");
      return 1;
   }
   for (k = 0; k < 4 && !Chosen(ELEM_ABR0 + k); k++)
      ;
   if (k == 4) {
      Status("Please set one of the ABR radio buttons!");
      return 1;
   }
   t->abr = k;
   return 0;
}

/* SetRGBFromTexture: colour is an RGB565 pixel (red highest); each field is
   scaled by its own maximum, so white is exactly 1.0 in all three. */
void SetRGBFromTexture(int colour)
{
   fprintf(stderr, "Colour is %d\n", colour);
   int r = (colour >> 11) & 31, g = (colour >> 5) & 63, b = colour & 31;
   fprintf(stderr, "r = %d  ", r);
   fprintf(stderr, "g = %d  ", g);
   fprintf(stderr, "b = %d  \n", b);
   editcol[0] = r / 31.0f;
   editcol[1] = g / 63.0f;
   editcol[2] = b / 31.0f;
   DrawRGB();
}
