// The texture pages in the editor: the PSX Texture Properties dialog and its values, the question of a TIM over another page, and the edit colour picked from a page.
#include <stdio.h>
#include "shell.h"
#include "ui.h"
#include "../model/model.h"
#include "../render/render.h"
#include "../textures/textures.h"

char str_vramx[FIELDBYTES], str_vramy[FIELDBYTES], str_clutx[FIELDBYTES], str_cluty[FIELDBYTES];
char str_pagenote[64], str_clutnote[32];

// The page mode each colour button stands for, in button order.
static const int buttonmode[3] = {0, 9, 2};

/* AskPlacement: the question of a placement that would overlap with: 1
   place it so, 2 move it where VRAM is free, 3 back to the dialog (Esc). */
static int AskPlacement(int page, const VramItem *with, int what)
{
   char l1[80], l2[80], name[40];
   VramItemName(with, name, sizeof(name));
   if (with->kind != VRAM_FRAME && with->index == page)
      snprintf(l1, sizeof(l1), "Page %d's CLUT would lie inside its image.", page);
   else
      snprintf(l1, sizeof(l1), "Page %d's %s would overlap %s.", page, what == VRAM_IMAGE ? "image" : "CLUT", name);
   snprintf(l2, sizeof(l2), "Place it so, or where VRAM is free?");
   return ui.alert3(l1, l2, "", "&Place", "&Free place", "&Back", 'p', 'f', 'b');
}

/* TexPropsFlow: the PSX Texture Properties dialog for page, shown again
   while a value is refused or the user goes back to it. "Save .TIM" saves
   the page with the placement the fields give once they pass the dialog's
   checks (a refused one is on the status line and nothing is saved), and
   shows the dialog again. Only "OK" places the page, and only with values
   that pass; a placement over another page's image or CLUT or a frame
   buffer is asked about first. A page placed anew is an undo step, and the
   polygons whose words now name its image go onto it. */
void TexPropsFlow(char *path, int page)
{
   if (page < 0 || page >= NUMTEXPAGES)
      return;
   PageSet *before = CopyPagesOf(page);
   PutPsxTexDlgVals(page);
   int placed = 0;
   for (;;) {
      int r = ui.popup_dialog(dlg_psx_tex_props, TEX_VRAMX);
      fprintf(stderr, "t1 = %d\n", r);
      TexturePage place;
      if (r == TEX_SAVETIM) {
         if (GetPsxTexDlgVals(page, &place) == 0)
            SaveTimCmd(path, page, &place);
         continue;
      }
      // Anything but "OK" leaves the page as it was.
      if (r != TEX_OK)
         break;
      if (GetPsxTexDlgVals(page, &place) != 0)
         continue;
      VramItem with;
      int what;
      if (PageHoldsImage(page) && PlacementClash(page, &place, 1, &with, &what)) {
         int answer = AskPlacement(page, &with, what);
         if (answer == 3)
            continue;
         if (answer == 2 && FreePlacement(page, &place) != 0) {
            Status("VRAM has no free place for it!");
            continue;
         }
      }
      psxtex[page] = place;
      placed = 1;
      break;
   }
   if (!placed) {
      PutPagesBack(before);
      return;
   }
   // Placed anew, its picture lies elsewhere in VRAM.
   PagesChanged();
   BindAllWords();
   if (UndoCommitWith("Place page", PageChanges(before))) {
      const TexturePage *t = &psxtex[page];
      snprintf(mystring, sizeof(mystring), "Page %d placed: image at (%d, %d), CLUT at (%d, %d).", page, t->vramx,
               t->vramy, t->clutx, t->cluty);
      Status(mystring);
   }
}

void PutPsxTexDlgVals(int page)
{
   if (page < 0 || page >= NUMTEXPAGES)
      return;
   const TexturePage *t = &psxtex[page];
   snprintf(str_vramx, sizeof(str_vramx), "%d", t->vramx);
   snprintf(str_vramy, sizeof(str_vramy), "%d", t->vramy);
   // Mode 8 is how a 4-bit TIM names itself, 0 how the dialog does.
   DialogChoose(dlg_psx_tex_props, TEX_4BIT, t->mode == 0 || t->mode == 8);
   DialogChoose(dlg_psx_tex_props, TEX_8BIT, t->mode == 9);
   DialogChoose(dlg_psx_tex_props, TEX_15BIT, t->mode == 2);
   snprintf(str_clutx, sizeof(str_clutx), "%d", t->clutx);
   snprintf(str_cluty, sizeof(str_cluty), "%d", t->cluty);
   for (int k = 0; k < 4; k++)
      DialogChoose(dlg_psx_tex_props, TEX_ABR0 + k, t->abr == k);
   int du, dv, rows = PageClutRows(page);
   PageOffset(t, &du, &dv);
   snprintf(str_pagenote, sizeof(str_pagenote), "1. Console page %d; the image at u %d, v %d", PageNumberOf(t), du, dv);
   if (PageBits(t->mode) == 15)
      str_clutnote[0] = '\0';
   else
      snprintf(str_clutnote, sizeof(str_clutnote), "%d CLUT row%s", rows, rows == 1 ? "" : "s");
}

// The extent of page's image and CLUT at place, for the dialog's checks: 0 when it holds none.
static int Extent(int page, const TexturePage *place, VramRect *image, VramRect *clut)
{
   TexturePage keep = psxtex[page];
   psxtex[page] = *place;
   *image = PageImageArea(page);
   *clut = PageClutArea(page);
   psxtex[page] = keep;
   return PageHoldsImage(page);
}

/* GetPsxTexDlgVals: the dialog's values as a placement of page, into place
   (the page itself is not touched): the image anywhere inside VRAM, all of
   it; the CLUT at an x its word can hold (a multiple of 16), all its rows
   inside VRAM. Ranges are taken as unsigned: negative numbers are out of
   range. A refused value is said on the status line, and the caller shows
   the dialog again with the typed text. */
int GetPsxTexDlgVals(int page, TexturePage *place)
{
   if (page < 0 || page >= NUMTEXPAGES)
      return 1;
   TexturePage t = psxtex[page];
   ReadDialogInt(str_vramx, &t.vramx);
   if ((unsigned)t.vramx > VRAMW - 1) {
      Status("Invalid VRAM X value - must be between 0 and 1023 !");
      return 1;
   }
   ReadDialogInt(str_vramy, &t.vramy);
   if ((unsigned)t.vramy > VRAMH - 1) {
      Status("Invalid VRAM Y value - must be between 0 and 511 !");
      return 1;
   }
   int k;
   for (k = 0; k < 3 && !DialogChosen(dlg_psx_tex_props, TEX_4BIT + k); k++)
      ;
   if (k == 3) {
      Status("Please set one of the Colour mode radio buttons!");
      return 1;
   }
   // A 4-bit page keeps the name its mode has.
   if (PageBits(t.mode) != PageBits(buttonmode[k]))
      t.mode = buttonmode[k];
   ReadDialogInt(str_clutx, &t.clutx);
   if ((unsigned)t.clutx > 1008) {
      Status("Invalid CLUT X value - must be between 0 and 1008 !");
      return 1;
   }
   if (t.clutx % 16 != 0) {
      Status("Invalid CLUT X value - must be a multiple of 16 !");
      return 1;
   }
   ReadDialogInt(str_cluty, &t.cluty);
   if ((unsigned)t.cluty > 511) {
      Status("Invalid CLUT Y value - must be between 0 and 511 !");
      return 1;
   }
   for (k = 0; k < 4 && !DialogChosen(dlg_psx_tex_props, TEX_ABR0 + k); k++)
      ;
   if (k == 4) {
      Status("Please set one of the ABR radio buttons!");
      return 1;
   }
   t.abr = k;
   VramRect image, clut;
   if (Extent(page, &t, &image, &clut)) {
      if (image.x + image.w > VRAMW || image.y + image.h > VRAMH) {
         snprintf(mystring, sizeof(mystring), "The image, %d x %d words, runs off VRAM there!", image.w, image.h);
         Status(mystring);
         return 1;
      }
      if (clut.x + clut.w > VRAMW || clut.y + clut.h > VRAMH) {
         snprintf(mystring, sizeof(mystring), "The CLUT, %d x %d words, runs off VRAM there!", clut.w, clut.h);
         Status(mystring);
         return 1;
      }
   }
   *place = t;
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

/* AskTimPlace: the question of a TIM that would cover another page's image
   or CLUT where it says it goes (asktimplace's): loaded there anyway, where
   VRAM is free, or not at all (Esc). */
int AskTimPlace(int page, const char *covered, const TexturePage *own, const TexturePage *free)
{
   char l1[80], l2[80];
   snprintf(l1, sizeof(l1), "The TIM for page %d would cover %s.", page, covered);
   if (!free) {
      snprintf(l2, sizeof(l2), "VRAM has no free place for it.");
      return AskSafe(l1, l2, "Load it over that anyway?", "&Cancel", "&Load", 'c', 'l') == 2 ? TIMPLACE_OWN
                                                                                             : TIMPLACE_NOT;
   }
   snprintf(l2, sizeof(l2), "Free: image at (%d, %d), CLUT at (%d, %d).", free->vramx, free->vramy, free->clutx,
            free->cluty);
   (void)own;
   int r = ui.alert3(l1, l2, "Load it there, or where the TIM says?", "&Free place", "&As it says", "&Cancel", 'f',
                     'a', 'c');
   return r == 1 ? TIMPLACE_FREE : r == 2 ? TIMPLACE_OWN : TIMPLACE_NOT;
}
