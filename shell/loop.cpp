// The main loop's input stages: keys, left-button zones, held and clicked buttons, right-button zones.
#include <stdio.h>
#include <string.h>
#include "shell.h"
#include "ui.h"
#include "../model/model.h"
#include "../render/render.h"
#include "../render/console.h"
#include "../textures/textures.h"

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
   ls->texgrab = -1;
   ls->texgrabpoly = -1;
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
   return REDRAW_ALL;
}

/* RunKeys: every key command whose key is down, in a fixed order; several may
   fire in one pass. Space, Backspace, F, P, F4, Esc and the undo keys act once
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
   if (KeyOnce(&ls->keys, KEY_M))
      mask = ToggleVramMap();
   // As the console view's button does it.
   if (KeyOnce(&ls->keys, KEY_P))
      mask = RunCommand(ls, BTN_CONSOLE, mask);
   if (KeyDown(&ls->keys, KEY_PGDN)) {
      perspzoom *= 1.05f;
      mask = REDRAW_PERSP;
   }
   if (KeyDown(&ls->keys, KEY_PGUP)) {
      perspzoom *= 0.95f;
      mask = REDRAW_PERSP;
   }
   if (KeyOnce(&ls->keys, KEY_SPACE)) {
      if (key_shifts & KB_SHIFT_FLAG) {
         SelectAllVerts();
      } else {
         SelectVertCmd();
      }
      mask = REDRAW_WINDOWS;
   }
   if (KeyDown(&ls->keys, KEY_C)) {
      Status("Vertex selection cleared.");
      numselected = 0;
      mask = REDRAW_WINDOWS;
   }
   // As the "Add Vx" button does it.
   if (KeyDown(&ls->keys, KEY_INSERT))
      mask = RunCommand(ls, BTN_ADDVX, mask);
   // With nothing selected it stays armed, so a selection made while it is
   // held lets it act at once.
   if (KeyDown(&ls->keys, KEY_BACKSPACE) && numselected > 0) {
      ls->keys.spent[KEY_BACKSPACE] = 1;
      numselected--;
      mask = REDRAW_WINDOWS;
   }
   // Ctrl+Z takes the last change back; Ctrl+Shift+Z and Ctrl+Y make it again.
   if ((key_shifts & KB_CTRL_FLAG) && KeyOnce(&ls->keys, KEY_Z))
      mask = UndoRedo((key_shifts & KB_SHIFT_FLAG) != 0, mask);
   if ((key_shifts & KB_CTRL_FLAG) && KeyOnce(&ls->keys, KEY_Y))
      mask = UndoRedo(1, mask);
   if (KeyOnce(&ls->keys, KEY_F4)) {
      int r = ui.popup_dialog(dlg_psx_tex_props, TEX_VRAMX);
      fprintf(stderr, "Exit %d  Y=0 flags: %d\n", r, dlg_psx_tex_props[TEX_VRAMY].flags);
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

// The page image of the texture view, texel 0 at the window's first pixel.
static int OnPageImage(void)
{
   return mouse_x >= 402 && mouse_x <= 657 && mouse_y >= 2 && mouse_y <= 257;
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
   if (OnPageImage() && ls->leftbefore != 1) {
      ls->texgrab = GrabTexVertCmd();
      ls->texgrabpoly = polyselected;
      UndoCommitDrag("Texture vertex");
   }
   if (OnThumbStrip())
      currtex = ThumbUnderPointer();
   if (mouse_x >= 681 && mouse_y >= 161 && mouse_y <= 255)
      TexPropsFlow(ls->path, currtex);
   RunTexViewButtons(ls, 0);
}

int TexDragging(LoopState *ls)
{
   // A polygon picked meanwhile (the right button) ends it.
   if (ls->texgrab >= 0 && ls->texgrabpoly != polyselected)
      ls->texgrab = -1;
   return ls->texgrab >= 0;
}

/* RunLeftZone: what the left button does in the zone under the pointer; runs
   in every pass while the button is held, which is how dragging works. What
   one press drags (a texture corner, swatch colours) is one undo step. */
int RunLeftZone(LoopState *ls, int mask)
{
   if (ls->leftbefore != 1) {
      UndoDragStart();
      ls->texgrab = -1;
   }
   // A texture corner grabbed at the press follows the pointer until the
   // release, however far a pass moves it and wherever it goes: the zones it
   // crosses do nothing meanwhile.
   if (TexDragging(ls)) {
      DragTexVertCmd(ls->texgrab);
      UndoCommitDrag("Texture vertex");
      return REDRAW_WINDOW2 | REDRAW_PERSP;
   }
   switch (getZone(numzones)) {
   case ZONE_WINDOW1:
      SetCursor(1);
      mask = REDRAW_WINDOWS;
      break;
   case ZONE_WINDOW2:
      if (edwin[2].view == VIEW_VRAM) {
         // One click, one dialog: the press acts, the held button does not.
         if (ls->leftbefore != 1)
            mask = VramMapLeft(ls->path);
      } else if (edwin[2].view != VIEW_TEXTURE) {
         SetCursor(2);
         mask = REDRAW_WINDOWS;
      } else {
         TextureDisplayLeft(ls);
         mask = REDRAW_WINDOW2 | REDRAW_PERSP;
      }
      break;
   case ZONE_SLIDERS:
      ColourSliders();
      break;
   case ZONE_PERSP: {
      // Read the mickeys in every pass, so a new drag starts from no movement.
      int dx, dy;
      get_mouse_mickeys(&dx, &dy);
      if (ls->leftbefore == 1) {
         myinst.rotx += dy / 10.0f;
         myinst.roty += dx / 10.0f;
      }
      mask = REDRAW_PERSP;
      break;
   }
   case ZONE_TEXWORDS:
      if (ls->leftbefore != 1 && StepTexWordsCmd(mouse_y))
         mask = REDRAW_ALL;
      break;
   case ZONE_SWATCHES:
      if (float *c = SwatchColour()) {
         c[0] = editcol[0];
         c[1] = editcol[1];
         c[2] = editcol[2];
         UndoCommitDrag("Swatch colour");
         DrawPolyProps();
         mask = REDRAW_PERSP;
      }
      break;
   }
   return mask;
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
   for (int i = 0; i < NUMZOOMS; i++)
      if (zoomsteps[i] <= fit)
         step = i;
   for (int w = 1; w <= 2; w++) {
      int first = (w == 1) ? BTN_ZOOM1 : BTN_ZOOM2;
      if (step >= 0) {
         SetZoom(first + step, zoomsteps[step]);
      } else {
         edwin[w].zoom = fit;
         DrawChoice(first, first + NUMZOOMS - 1, -1);
      }
   }
}

/* DrawChosenButtons: the view and zoom choices of both windows, the three
   toggles and the console view drawn as they stand, after a whole-screen redraw has drawn every
   button normal. */
void DrawChosenButtons(void)
{
   DrawChoice(BTN_VIEW1, BTN_VIEW1 + 2, BTN_VIEW1 + edwin[1].view - 1);
   DrawChoice(BTN_VIEW2, BTN_VIEW2 + 2, BTN_VIEW2 + edwin[2].view - 1);   // view 4 presses none of them
   DrawButton(BTN_TEXVIEW, edwin[2].view == VIEW_TEXTURE ? -1 : 0);
   for (int w = 1; w <= 2; w++) {
      int first = (w == 1) ? BTN_ZOOM1 : BTN_ZOOM2, chosen = -1;
      for (int i = 0; i < NUMZOOMS; i++)
         if (edwin[w].zoom == zoomsteps[i])
            chosen = first + i;
      DrawChoice(first, first + NUMZOOMS - 1, chosen);
   }
   DrawButton(BTN_GRID, grid);
   DrawButton(BTN_SNAPGRID, snaptogrid);
   DrawButton(BTN_SNAPVERT, snaptovert);
   DrawButton(BTN_CONSOLE, consoleview);
}

/* RunRightZone: what the right button does in the zone under the pointer,
   every pass while held; then the grid colour pick on the "Grid" button,
   and on a new press the buttons a right click acts on.
   What one press drags (a vertex, the page along the strip) is one undo step. */
int RunRightZone(LoopState *ls, int mask)
{
   if (!ls->rightbefore)
      UndoDragStart();
   switch (getZone(numzones)) {
   case ZONE_WINDOW1:
      MoveVertCmd(1);
      UndoCommitDrag("Move Vx");
      SetCursor(1);
      mask = REDRAW_ALL;
      break;
   case ZONE_WINDOW2:
      if (edwin[2].view == VIEW_VRAM)
         break;
      if (edwin[2].view != VIEW_TEXTURE) {
         MoveVertCmd(2);
         UndoCommitDrag("Move Vx");
         SetCursor(2);
         mask = REDRAW_ALL;
         break;
      }
      if (OnPageImage())
         SetRGBFromTexture(getpixel(tim[currtex], mouse_x - 402, mouse_y - 2));
      if (OnThumbStrip()) {
         currtex = ThumbUnderPointer();
         SetPolyPage(currtex);
         UndoCommitDrag("Texture page");
      }
      mask = REDRAW_WINDOW2 | REDRAW_PERSP;
      break;
   case ZONE_SLIDERS:
      ColourSliders();
      break;
   case ZONE_PERSP:
      if (PickPolyCmd())
         mask = REDRAW_ALL;
      break;
   case ZONE_SWATCHES:
      if (const float *c = SwatchColour()) {
         editcol[0] = c[0];
         editcol[1] = c[1];
         editcol[2] = c[2];
         DrawRGB();
      }
      break;
   }
   if (getButton(numbuttons) == BTN_GRID) {
      gridcol = ColourOf(editcol);
      mask = REDRAW_WINDOWS;
   }
   if (!ls->rightbefore)
      mask = RunRightClick(ls, mask);
   return mask;
}

/* Redraw: the views named by the mask, the perspective view first; the
   counts line also when no edit window is redrawn but the model changed. */
void Redraw(int mask)
{
   if (!(mask & REDRAW_WINDOWS))
      UpdateCounts();
   if (mask & REDRAW_PERSP)
      DrawPerspView();
   if (mask & REDRAW_WINDOW2)
      DrawView(2);
   if (mask & REDRAW_WINDOW1)
      DrawView(1);
}
