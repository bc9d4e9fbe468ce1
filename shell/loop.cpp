// The main loop's input stages: keys, left-button zones, held and clicked buttons, right-button zones.
#include <stdio.h>
#include <string.h>
#include "shell.h"
#include "ui.h"
#include "../model/model.h"
#include "../render/render.h"
#include "../textures/textures.h"

// The zoom factor of each zoom button, in button order (6..14 and 15..23).
static const float zoomsteps[9] = {0.2f, 0.25f, 0.33f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};

void InitLoopState(LoopState *ls)
{
   // The library's file selector wants a directory it can list; "./" is the
   // working directory on this platform.
   strcpy(ls->path, "./");
   ls->leftnow = 0;
   ls->leftbefore = 0;
   ls->rightnow = 0;
   ls->rightbefore = 0;
   KeysInit(&ls->keys, 0);
}

/* UndoRedo: the last change taken back (redo 0) or made again (redo 1), and
   the status line says which; the views and the property panel show the
   model as it now is. */
static int UndoRedo(int redo, int mask)
{
   const char *name = redo ? Redo() : Undo();
   if (name == NULL) {
      Status(redo ? "Nothing to redo." : "Nothing to undo.");
      return mask;
   }
   snprintf(mystring, sizeof mystring, "%s: %s.", redo ? "Redone" : "Undone", name);
   Status(mystring);
   DrawPolyProps();
   return 7;
}

/* RunKeys: every key command whose key is down, in a fixed order; several may
   fire in one pass. Space, Backspace, F, F4, Esc and the undo keys act once
   per press; Page Up, Page Down, C and Insert in every pass while held. */
int RunKeys(LoopState *ls, int mask)
{
   if (KeyOnce(&ls->keys, KEY_ESC)) {
      ui.rest(200);
      ConfirmQuit();
   }
   if (KeyDown(&ls->keys, KEY_F1))
      Status("Want help? No online help yet. RTFM (vyk.html).");
   if (KeyOnce(&ls->keys, KEY_F))
      FullScreen();
   if (KeyDown(&ls->keys, KEY_PGDN)) {
      perspzoom *= 1.05f;
      mask = 4;
   }
   if (KeyDown(&ls->keys, KEY_PGUP)) {
      perspzoom *= 0.95f;
      mask = 4;
   }
   if (KeyOnce(&ls->keys, KEY_SPACE)) {
      if (key_shifts & KB_SHIFT_FLAG) {
         numselected = mymodel.numverts;
         for (int i = 0; i < mymodel.numverts; i++)
            selected[i] = i;
      } else {
         SelectVert();
      }
      mask = 3;
   }
   if (KeyDown(&ls->keys, KEY_C)) {
      Status("Vertex selection cleared.");
      numselected = 0;
      mask = 3;
   }
   if (KeyDown(&ls->keys, KEY_INSERT)) {
      DrawButton(34, -1);
      AddVert();
      UndoCommit("Add Vx");
      ui.rest(200);
      DrawButton(34, 0);
      mask = 3;
   }
   // With nothing selected it stays armed, so a selection made while it is
   // held lets it act at once.
   if (KeyDown(&ls->keys, KEY_BACKSPACE) && numselected > 0) {
      ls->keys.spent[KEY_BACKSPACE] = 1;
      numselected--;
      mask = 3;
   }
   // Ctrl+Z takes the last change back; Ctrl+Shift+Z and Ctrl+Y make it again.
   if ((key_shifts & KB_CTRL_FLAG) && KeyOnce(&ls->keys, KEY_Z))
      mask = UndoRedo((key_shifts & KB_SHIFT_FLAG) != 0, mask);
   if ((key_shifts & KB_CTRL_FLAG) && KeyOnce(&ls->keys, KEY_Y))
      mask = UndoRedo(1, mask);
   if (KeyOnce(&ls->keys, KEY_F4)) {
      int r = ui.popup_dialog(dlg_psx_tex_props, 3);
      fprintf(stderr, "Exit %d  Y=0 flags: %d\n", r, dlg_psx_tex_props[5].flags);
   }
   return mask;
}

/* ColourSliders: the column under the pointer picks red, green or blue;
   the lowest row gives 0.0 and the top row 127/128. */
static void ColourSliders(void)
{
   float v = (559 - mouse_y) / 128.0f;
   if (mouse_x <= 492)
      editcol[0] = v;
   else if (mouse_x >= 501 && mouse_x <= 512)
      editcol[1] = v;
   else if (mouse_x >= 521)
      editcol[2] = v;
   DrawRGB();
}

// The swatch under the pointer: 0 the polygon colour, 1..6 its corner
// colours; NULL with no polygon selected.
static float *SwatchColour(void)
{
   Poly *p = SelectedPoly();
   if (p == NULL)
      return NULL;
   int k = (mouse_x - 294) / 16;
   if (k < 0 || k > MAXPOLYVERTS)
      return NULL;
   return k == 0 ? p->colour : p->vcolour[k - 1];
}

static int OnPageImage(void)
{
   return mouse_x >= 403 && mouse_x <= 657 && mouse_y >= 3 && mouse_y <= 257;
}

static int OnThumbStrip(void)
{
   return mouse_y >= 314 && mouse_y <= 347;
}

static int ThumbUnderPointer(void)
{
   return ((mouse_x - 403) / 24) % 16;
}

// The left button in the texture page view of window 2.
static void TextureDisplayLeft(LoopState *ls)
{
   if (OnPageImage()) {
      DragTexVert();
      UndoCommitDrag("Texture vertex");
   }
   if (OnThumbStrip())
      currtex = ThumbUnderPointer();
   if (mouse_x >= 681 && mouse_y >= 161 && mouse_y <= 255)
      TexPropsFlow(ls->path, currtex);
   switch (getButton(numbuttons)) {
   case 52: LoadListCmd(ls->path); break;
   case 53: LoadTextureCmd(ls->path); break;
   case 54: SaveListCmd(ls->path); break;
   }
}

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
      int r = ui.popup_dialog(dlg_psx_tex_props, 3);
      fprintf(stderr, "t1 = %d\n", r);
      if (r == 21) {
         TexturePage kept = psxtex[page];
         int refused = GetPsxTexDlgVals(page);
         TexturePage place = psxtex[page];
         psxtex[page] = kept;
         if (!refused)
            SaveTimCmd(path, page, &place);
         continue;
      }
      // A refused value keeps the dialog up; anything but "OK" leaves it unstored.
      if (r != 20 || GetPsxTexDlgVals(page) == 0)
         break;
   }
   if (PageTSB(&before) != PageTSB(&psxtex[page]) || PageCBA(&before) != PageCBA(&psxtex[page])) {
      ForgetTexWords(page);
      UndoKeep();
   }
}

/* RunLeftZone: what the left button does in the zone under the pointer; runs
   in every pass while the button is held, which is how dragging works. What
   one press drags (a texture corner, swatch colours) is one undo step. */
int RunLeftZone(LoopState *ls, int mask)
{
   if (ls->leftbefore != 1)
      UndoDragStart();
   switch (getZone(numzones)) {
   case 0:
      SetCursor(1);
      mask = 3;
      break;
   case 1:
      if (edwin[2].view != 4) {
         SetCursor(2);
         mask = 3;
      } else {
         TextureDisplayLeft(ls);
         mask = 6;
      }
      break;
   case 2:
      ColourSliders();
      break;
   case 3: {
      // Read the mickeys in every pass, so a new drag starts from no movement.
      int dx, dy;
      get_mouse_mickeys(&dx, &dy);
      if (ls->leftbefore == 1) {
         myinst.rotx += dy / 10.0f;
         myinst.roty += dx / 10.0f;
      }
      mask = 4;
      break;
   }
   case 4:
      if (float *c = SwatchColour()) {
         c[0] = editcol[0];
         c[1] = editcol[1];
         c[2] = editcol[2];
         UndoCommitDrag("Swatch colour");
         DrawPolyProps();
         mask = 4;
      }
      break;
   }
   return mask;
}

/* RunHeld: the perspective buttons that act in every pass while held. */
int RunHeld(int mask)
{
   int b = getButton(numbuttons);
   switch (b) {
   case 24: perspzoom *= 0.95f; break;
   case 25: perspzoom *= 1.05f; break;
   case 26: myinst.roty += 1.0f; break;
   case 27: myinst.roty -= 1.0f; break;
   case 28: myinst.rotx += 1.0f; break;
   case 29: myinst.rotx -= 1.0f; break;
   case 55: myinst.rotx = myinst.roty = myinst.rotz = 0.0f; break;
   case 57: FullScreen(); return mask;
   default: return mask;
   }
   DrawButton(b, -1);
   return 4;
}

// Draws the buttons first..last normal and chosen pressed.
static void DrawChoice(int first, int last, int chosen)
{
   for (int i = first; i <= last; i++)
      DrawButton(i, i == chosen ? -1 : 0);
}

static void PressFor(int b, void (*command)(void), unsigned int ms)
{
   DrawButton(b, -1);
   command();
   ui.rest(ms);
   DrawButton(b, 0);
}

/* FitZooms: both edit windows at the zoom that shows the whole model, the
   model's coordinates as they are: 1.0 (20 units from the origin to the
   window's edge) for a model within 20 units; for a larger one the largest
   zoom step that shows it a little inside the edges, or below the smallest
   step the zoom that does, with no zoom button pressed. */
void FitZooms(void)
{
   float reach = ModelReach(), fit = reach > 20.0f ? 19.0f / reach : 1.0f;
   int step = -1;
   for (int i = 0; i < 9; i++)
      if (zoomsteps[i] <= fit)
         step = i;
   for (int w = 1; w <= 2; w++) {
      int first = (w == 1) ? 6 : 15;
      if (step >= 0) {
         SetZoom(first + step, zoomsteps[step]);
      } else {
         edwin[w].zoom = fit;
         DrawChoice(first, first + 8, -1);
      }
   }
}

/* DrawChosenButtons: the view and zoom choices of both windows and the three
   toggles drawn as they stand, after a whole-screen redraw has drawn every
   button normal. */
void DrawChosenButtons(void)
{
   DrawChoice(0, 2, edwin[1].view - 1);
   DrawChoice(3, 5, edwin[2].view + 2);   // view 4 presses none of them
   DrawButton(51, edwin[2].view == 4 ? -1 : 0);
   for (int w = 1; w <= 2; w++) {
      int first = (w == 1) ? 6 : 15, chosen = -1;
      for (int i = 0; i < 9; i++)
         if (edwin[w].zoom == zoomsteps[i])
            chosen = first + i;
      DrawChoice(first, first + 8, chosen);
   }
   DrawButton(43, grid);
   DrawButton(44, snaptogrid);
   DrawButton(45, snaptovert);
}

// The undo step of each button that changes the model, by button index (a
// change of the button table in buttons.cpp must be made here too). "New"
// and "Load" make their own step, and "Save" makes none.
static const struct {
   int button;
   const char *name;   // what "Undone: ..." and "Redone: ..." call it
} clicksteps[] = {
   {34, "Add Vx"}, {35, "Edit Vx"}, {36, "Del Vx"},
   {37, "Add Py"}, {38, "Rev Py"}, {39, "Del Py"}, {56, "Rev All"},
   {40, "Scale"}, {41, "Xlate"}, {42, "Rotate"}, {46, "Mirror"}, {47, "Arc"},
   {48, "Shade"}, {49, "Gouraud"}, {50, "Filling"},
   {58, "Shade to all"}, {59, "Gouraud to all"}, {60, "Filling to all"},
   {61, "Semi-transparent"}, {62, "Unlit"}, {63, "Two-sided"},
   {64, "Semi-transparent to all"}, {65, "Unlit to all"}, {66, "Two-sided to all"},
};

// What button b does once per press.
static int Click(LoopState *ls, int b, int mask)
{
   switch (b) {
   case 0: case 1: case 2:
      edwin[1].view = b + 1;
      DrawChoice(0, 2, b);
      return 1;
   case 3: case 4: case 5:
      edwin[2].view = b - 2;
      DrawButton(51, 0);
      DrawChoice(3, 5, b);
      return 2;
   case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
      return SetZoom(b, zoomsteps[b - 6]);
   case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23:
      return SetZoom(b, zoomsteps[b - 15]);
   case 24:
   case 25:
      // The held stage of this same pass has applied the factor once already.
      DrawButton(b, -1);
      perspzoom *= (b == 24) ? 0.95f : 1.05f;
      return 4;
   case 28:
   case 29:
      DrawButton(b, -1);
      mycamera.pos[1] += (b == 28) ? 0.05f : -0.05f;
      return 4;
   case 30: NewModel(); return 7;
   case 31: LoadModelCmd(ls->path); return mask;
   case 32: SaveModelCmd(ls->path); return mask;
   case 33: ConfirmQuit(); return mask;
   case 34: PressFor(34, AddVert, 200); return 3;
   case 35: EditVert(); return 7;   // the vertex may belong to polygons in the perspective view
   case 36: DeleteVert(); return 3;
   case 37: AddPoly(); return 7;
   case 38: ReversePoly(); return 4;
   case 39: DeletePoly(); return 7;
   case 40: case 41: case 42:
      return XformFlow(b - 39) ? 7 : mask;
   case 43:
      grid = grid ? 0 : -1;
      DrawButton(43, grid);
      return 3;
   case 44:
      snaptogrid = snaptogrid ? 0 : -1;
      if (snaptogrid)
         snaptovert = 0;
      DrawButton(44, snaptogrid);
      DrawButton(45, snaptovert);
      return mask;
   case 45:
      snaptovert = snaptovert ? 0 : -1;
      if (snaptovert)
         snaptogrid = 0;
      DrawButton(44, snaptogrid);
      DrawButton(45, snaptovert);
      return mask;
   case 46:
      return MirrorFlow() ? 3 : mask;
   case 47:
      DrawButton(47, -1);
      GenerateArc();
      DrawButton(47, 0);
      numselected = 0;
      return 3;
   case 48: case 49: case 50:
      StepPolyProp(b - 48);
      return 4;
   case 51:
      edwin[2].view = 4;
      DrawChoice(3, 5, -1);
      DrawButton(51, -1);
      return 2;
   case 56: ReverseAllPolys(); return 4;
   case 58: PressFor(58, ToAllShade, 100); return 4;
   case 59: PressFor(59, ToAllGouraud, 100); return 4;
   case 60: PressFor(60, ToAllFilling, 100); return 4;
   case 61: case 62: case 63:
      TogglePolyFlag(b - 61);
      return 4;
   case 64: case 65: case 66:
      DrawButton(b, -1);
      ToAllFlag(b - 64);
      ui.rest(100);
      DrawButton(b, 0);
      return 4;
   }
   return mask;
}

/* RunClick: the buttons that act once per press of the left button; a change
   to the model they make is one undo step. */
int RunClick(LoopState *ls, int mask)
{
   int b = getButton(numbuttons);
   mask = Click(ls, b, mask);
   for (const auto &c : clicksteps)
      if (c.button == b)
         UndoCommit(c.name);
   return mask;
}

/* RunRightZone: what the right button does in the zone under the pointer,
   every pass while held; then the grid colour pick on the "Grid" button.
   What one press drags (a vertex, the page along the strip) is one undo step. */
int RunRightZone(LoopState *ls, int mask)
{
   if (!ls->rightbefore)
      UndoDragStart();
   switch (getZone(numzones)) {
   case 0:
      MoveVert(1);
      UndoCommitDrag("Move Vx");
      SetCursor(1);
      mask = 7;
      break;
   case 1:
      if (edwin[2].view != 4) {
         MoveVert(2);
         UndoCommitDrag("Move Vx");
         SetCursor(2);
         mask = 7;
         break;
      }
      if (OnPageImage())
         SetRGBFromTexture(getpixel(tim[currtex], mouse_x - 402, mouse_y - 2));
      if (OnThumbStrip()) {
         currtex = ThumbUnderPointer();
         // On another page, the words a file gave the polygon are not its own any more.
         Poly *p = SelectedPoly();
         if (p && p->texture != currtex) {
            p->texture = (short)currtex;
            p->texwords = 0;
         }
         UndoCommitDrag("Texture page");
      }
      mask = 6;
      break;
   case 2:
      ColourSliders();
      break;
   case 3:
      if (PickPoly())
         mask = 7;
      break;
   case 4:
      if (const float *c = SwatchColour()) {
         editcol[0] = c[0];
         editcol[1] = c[1];
         editcol[2] = c[2];
         DrawRGB();
      }
      break;
   }
   if (getButton(numbuttons) == 43) {
      gridcol = ColourOf(editcol);
      mask = 3;
   }
   return mask;
}

/* Redraw: the views named by the mask, the perspective view first; the
   counts line also when no edit window is redrawn but the model changed. */
void Redraw(int mask)
{
   if (!(mask & 3))
      UpdateCounts();
   if (mask & 4)
      DrawPerspView();
   if (mask & 2)
      DrawView(2);
   if (mask & 1)
      DrawView(1);
}
