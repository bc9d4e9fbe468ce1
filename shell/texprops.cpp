// The texture pages in the editor: the PSX Texture Properties dialog and its values, the TIM placement question, and the edit colour picked from a page.
#include <stdio.h>
#include "shell.h"
#include "ui.h"
#include "../model/model.h"
#include "../render/render.h"
#include "../textures/textures.h"

char str_vramx[FIELDBYTES], str_clutx[FIELDBYTES], str_cluty[FIELDBYTES];

// The page mode each colour button stands for, in button order.
static const int buttonmode[3] = {0, 9, 2};

/* TexPropsFlow: the PSX Texture Properties dialog for page, shown again
   while a value is refused. "Save .TIM" saves the page with the placement
   the fields give once they pass the dialog's checks (a refused one is on
   the status line and nothing is saved), and shows the dialog again: the
   page itself takes the values only with "OK". A page placed anew (in VRAM,
   its CLUT, mode or rate) gives its polygons its own words from then on,
   with the model as it stands as the current state. */
void TexPropsFlow(char *path, int page)
{
   TexturePage before = psxtex[page];
   PutPsxTexDlgVals(page);
   for (;;) {
      int r = ui.popup_dialog(dlg_psx_tex_props, TEX_VRAMX);
      fprintf(stderr, "t1 = %d\n", r);
      if (r == TEX_SAVETIM) {
         TexturePage kept = psxtex[page];
         int refused = GetPsxTexDlgVals(page);
         TexturePage place = psxtex[page];
         psxtex[page] = kept;
         if (!refused)
            SaveTimCmd(path, page, &place);
         continue;
      }
      // A refused value keeps the dialog up; anything but "OK" leaves it unstored.
      if (r != TEX_OK || GetPsxTexDlgVals(page) == 0)
         break;
   }
   if (PageTSB(&before) != PageTSB(&psxtex[page]) || PageCBA(&before) != PageCBA(&psxtex[page])) {
      // Placed anew, its picture lies elsewhere in VRAM.
      PagesChanged();
      ForgetTexWords(page);
      UndoKeep();
   }
}

void PutPsxTexDlgVals(int page)
{
   if (page < 0 || page >= NUMTEXPAGES)
      return;
   const TexturePage *t = &psxtex[page];
   snprintf(str_vramx, sizeof(str_vramx), "%d", t->vramx);
   DialogChoose(dlg_psx_tex_props, TEX_Y256, t->vramy == 256);
   DialogChoose(dlg_psx_tex_props, TEX_Y0, t->vramy != 256);
   // Mode 8 is how a 4-bit TIM names itself, 0 how the dialog does.
   DialogChoose(dlg_psx_tex_props, TEX_4BIT, t->mode == 0 || t->mode == 8);
   DialogChoose(dlg_psx_tex_props, TEX_8BIT, t->mode == 9);
   DialogChoose(dlg_psx_tex_props, TEX_15BIT, t->mode == 2);
   snprintf(str_clutx, sizeof(str_clutx), "%d", t->clutx);
   snprintf(str_cluty, sizeof(str_cluty), "%d", t->cluty);
   for (int k = 0; k < 4; k++)
      DialogChoose(dlg_psx_tex_props, TEX_ABR0 + k, t->abr == k);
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
   ReadDialogInt(str_vramx, &t->vramx);
   if ((unsigned)t->vramx > 960) {
      Status("Invalid VRAM X value - must be between 0 and 960 !");
      return 1;
   }
   if (DialogChosen(dlg_psx_tex_props, TEX_Y256)) {
      t->vramy = 256;
   } else if (DialogChosen(dlg_psx_tex_props, TEX_Y0)) {
      t->vramy = 0;
   } else {
      Status("Please set one of the VRAM Y value radio buttons!");
      return 1;
   }
   int k;
   for (k = 0; k < 3 && !DialogChosen(dlg_psx_tex_props, TEX_4BIT + k); k++)
      ;
   if (k == 3) {
      Status("Please set one of the Colour mode radio buttons!");
      return 1;
   }
   t->mode = buttonmode[k];
   ReadDialogInt(str_clutx, &t->clutx);
   if ((unsigned)t->clutx > 1008) {
      Status("Invalid CLUT X value - must be between 0 and 1008 !");
      return 1;
   }
   ReadDialogInt(str_cluty, &t->cluty);
   if ((unsigned)t->cluty > 511) {
      Status("Invalid CLUT Y value - must be between 0 and 511 !");
      return 1;
   }
   for (k = 0; k < 4 && !DialogChosen(dlg_psx_tex_props, TEX_ABR0 + k); k++)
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

/* AskTimSlot: the placement question of a TIM. The first answer loads into
   the slot of the image's own VRAM page and makes it current; the second
   keeps page. An image placed outside the 1024 x 512 VRAM has no slot, so
   the user is only told where it goes. */
int AskTimSlot(int number, int slot, int page)
{
   char l1[64], l2[64], l3[64], b1[16], b2[16];
   snprintf(l1, sizeof(l1), "TIM file texture page number is %d.", number);
   snprintf(b2, sizeof(b2), "Page %d", page);
   if (slot < 0) {
      snprintf(l2, sizeof(l2), "That is outside the VRAM, so the TIM loads");
      snprintf(l3, sizeof(l3), "to the currently selected page (page %d).", page);
      ui.alert(l1, l2, l3, b2, NULL, 'o', 0);
      return 0;
   }
   snprintf(l2, sizeof(l2), "Do you want to load the TIM to page %d,", slot);
   snprintf(l3, sizeof(l3), "or to the currently selected page (page %d)?", page);
   snprintf(b1, sizeof(b1), "Page %d", slot);
   return ui.alert(l1, l2, l3, b1, b2, 'o', 'c') == 1;
}
