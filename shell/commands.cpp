// The command table: what every button does, as one record a button, and the stages of the main loop that run them.
#include "shell.h"
#include "ui.h"
#include "../model/model.h"
#include "../render/render.h"

// The zoom factor of each zoom button, in button order (BTN_ZOOM1.. and BTN_ZOOM2..).
const float zoomsteps[NUMZOOMS] = {0.2f, 0.25f, 0.33f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};

// When a command acts.
enum {
   ON_CLICK,     // once per press of the left button
   ON_HOLD,      // in every pass while the left button is held on it
   IN_TEXVIEW,   // in every pass while held, and only while window 2 shows the texture page
   ON_RIGHT,     // once per press of the right button
};

#define NOPRESS   -1   // press: the command draws its button itself, or leaves it as it is
#define HOLDPRESS -2   // press: drawn pressed and left so; the loop draws it normal as the next pass starts
#define KEEPMASK  -1   // mask: the redraw mask stays as it was

/* A command: the buttons first .. last it serves (each gets its own number
   as b), what it does, how long the button shows pressed after it acted
   (before it is drawn normal again), the redraw mask it leaves, and the
   undo step a change it made to the model is. The handler returns non-zero
   when the command ran; 0 when it stopped before its work (nothing
   selected, a dialog cancelled): the button is drawn normal at once and
   the mask stays. */
struct Command {
   int first, last;
   int (*run)(LoopState *ls, int b);
   int press;           // ms, NOPRESS or HOLDPRESS
   int mask;            // REDRAW_..., KEEPMASK
   const char *undo;    // what "Undone: ..." and "Redone: ..." call it; NULL: no step, or one of its own
   int stage;           // ON_CLICK, ON_HOLD, IN_TEXVIEW, ON_RIGHT
};

// Draws the buttons first..last normal and chosen pressed.
void DrawChoice(int first, int last, int chosen)
{
   for (int i = first; i <= last; i++)
      DrawButton(i, i == chosen ? -1 : 0);
}

// A toggle switched, and drawn pressed while on; snapping to the grid and to a vertex exclude each other.
static int Toggle(int b)
{
   switch (b) {
   case BTN_GRID:
      grid = grid ? 0 : -1;
      break;
   case BTN_SNAPGRID:
      snaptogrid = snaptogrid ? 0 : -1;
      if (snaptogrid)
         snaptovert = 0;
      break;
   case BTN_SNAPVERT:
      snaptovert = snaptovert ? 0 : -1;
      if (snaptovert)
         snaptogrid = 0;
      break;
   }
   DrawButton(BTN_GRID, grid);
   DrawButton(BTN_SNAPGRID, snaptogrid);
   DrawButton(BTN_SNAPVERT, snaptovert);
   return 1;
}

static const Command commands[] = {
   // The views and zooms of both windows: a group drawn with only the chosen one pressed.
   {BTN_VIEW1, BTN_VIEW1 + 2, [](LoopState *, int b) {
       edwin[1].view = b - BTN_VIEW1 + 1;
       DrawChoice(BTN_VIEW1, BTN_VIEW1 + 2, b);
       return 1;
    }, NOPRESS, REDRAW_WINDOW1, NULL, ON_CLICK},
   {BTN_VIEW2, BTN_VIEW2 + 2, [](LoopState *, int b) {
       edwin[2].view = b - BTN_VIEW2 + 1;
       DrawButton(BTN_TEXVIEW, 0);
       DrawChoice(BTN_VIEW2, BTN_VIEW2 + 2, b);
       return 1;
    }, NOPRESS, REDRAW_WINDOW2, NULL, ON_CLICK},
   {BTN_TEXVIEW, BTN_TEXVIEW, [](LoopState *, int b) {
       edwin[2].view = VIEW_TEXTURE;
       DrawChoice(BTN_VIEW2, BTN_VIEW2 + 2, -1);
       DrawButton(BTN_TEXVIEW, -1);
       return 1;
    }, NOPRESS, REDRAW_WINDOW2, NULL, ON_CLICK},
   {BTN_ZOOM1, BTN_ZOOM1 + NUMZOOMS - 1, [](LoopState *, int b) { return SetZoom(b, zoomsteps[b - BTN_ZOOM1]); },
    NOPRESS, REDRAW_WINDOW1, NULL, ON_CLICK},
   {BTN_ZOOM2, BTN_ZOOM2 + NUMZOOMS - 1, [](LoopState *, int b) { return SetZoom(b, zoomsteps[b - BTN_ZOOM2]); },
    NOPRESS, REDRAW_WINDOW2, NULL, ON_CLICK},

   // The perspective view's buttons act in every pass while held; the click
   // that begins a hold zooms once more, and tilts the camera.
   {BTN_NEARER, BTN_NEARER, [](LoopState *, int) { perspzoom *= 0.95f; return 1; }, HOLDPRESS, REDRAW_PERSP, NULL, ON_HOLD},
   {BTN_FARTHER, BTN_FARTHER, [](LoopState *, int) { perspzoom *= 1.05f; return 1; }, HOLDPRESS, REDRAW_PERSP, NULL, ON_HOLD},
   {BTN_TURNYUP, BTN_TURNYUP, [](LoopState *, int) { myinst.roty += 1.0f; return 1; }, HOLDPRESS, REDRAW_PERSP, NULL, ON_HOLD},
   {BTN_TURNYDOWN, BTN_TURNYDOWN, [](LoopState *, int) { myinst.roty -= 1.0f; return 1; }, HOLDPRESS, REDRAW_PERSP, NULL,
    ON_HOLD},
   {BTN_TURNXUP, BTN_TURNXUP, [](LoopState *, int) { myinst.rotx += 1.0f; return 1; }, HOLDPRESS, REDRAW_PERSP, NULL, ON_HOLD},
   {BTN_TURNXDOWN, BTN_TURNXDOWN, [](LoopState *, int) { myinst.rotx -= 1.0f; return 1; }, HOLDPRESS, REDRAW_PERSP, NULL,
    ON_HOLD},
   {BTN_TURNSZERO, BTN_TURNSZERO, [](LoopState *, int) {
       myinst.rotx = myinst.roty = myinst.rotz = 0.0f;
       return 1;
    }, HOLDPRESS, REDRAW_PERSP, NULL, ON_HOLD},
   {BTN_FULLSCREEN, BTN_FULLSCREEN, [](LoopState *, int) { FullScreen(); return 1; }, NOPRESS, KEEPMASK, NULL, ON_HOLD},
   // The console view, drawn pressed while on; a right click on it its settings.
   {BTN_CONSOLE, BTN_CONSOLE, [](LoopState *, int) { return ConsoleViewCmd(); }, NOPRESS, REDRAW_PERSP, NULL, ON_CLICK},
   {BTN_CONSOLE, BTN_CONSOLE, [](LoopState *, int) { return ConsoleSettingsFlow(); }, NOPRESS, REDRAW_PERSP, NULL,
    ON_RIGHT},
   {BTN_NEARER, BTN_NEARER, [](LoopState *, int) { perspzoom *= 0.95f; return 1; }, HOLDPRESS, REDRAW_PERSP, NULL, ON_CLICK},
   {BTN_FARTHER, BTN_FARTHER, [](LoopState *, int) { perspzoom *= 1.05f; return 1; }, HOLDPRESS, REDRAW_PERSP, NULL, ON_CLICK},
   {BTN_TURNXUP, BTN_TURNXUP, [](LoopState *, int) { mycamera.pos[1] += 0.05f; return 1; }, HOLDPRESS, REDRAW_PERSP, NULL,
    ON_CLICK},
   {BTN_TURNXDOWN, BTN_TURNXDOWN, [](LoopState *, int) { mycamera.pos[1] -= 0.05f; return 1; }, HOLDPRESS, REDRAW_PERSP,
    NULL, ON_CLICK},

   // The file commands draw their own buttons: they show them pressed through the file selector.
   {BTN_NEW, BTN_NEW, [](LoopState *, int) { NewModelCmd(); return 1; }, 500, REDRAW_ALL, NULL, ON_CLICK},
   {BTN_LOAD, BTN_LOAD, [](LoopState *ls, int) { LoadModelCmd(ls->path); return 1; }, NOPRESS, KEEPMASK, NULL, ON_CLICK},
   {BTN_SAVE, BTN_SAVE, [](LoopState *ls, int) { SaveModelCmd(ls->path); return 1; }, NOPRESS, KEEPMASK, NULL, ON_CLICK},
   {BTN_QUIT, BTN_QUIT, [](LoopState *, int) { ConfirmQuit(); return 1; }, NOPRESS, KEEPMASK, NULL, ON_CLICK},
   {BTN_LOADLIST, BTN_LOADLIST, [](LoopState *ls, int) { LoadListCmd(ls->path); return 1; }, NOPRESS, KEEPMASK, NULL,
    IN_TEXVIEW},
   {BTN_LOADTEX, BTN_LOADTEX, [](LoopState *ls, int) { LoadTextureCmd(ls->path); return 1; }, NOPRESS, KEEPMASK, NULL,
    IN_TEXVIEW},
   {BTN_SAVELIST, BTN_SAVELIST, [](LoopState *ls, int) { SaveListCmd(ls->path); return 1; }, NOPRESS, KEEPMASK, NULL,
    IN_TEXVIEW},

   // Vertices and polygons.
   {BTN_ADDVX, BTN_ADDVX, [](LoopState *, int) { AddVertCmd(); return 1; }, 200, REDRAW_WINDOWS, "Add Vx", ON_CLICK},
   // The vertex may belong to polygons in the perspective view.
   {BTN_EDITVX, BTN_EDITVX, [](LoopState *, int) { EditVertCmd(); return 1; }, 100, REDRAW_ALL, "Edit Vx", ON_CLICK},
   {BTN_DELVX, BTN_DELVX, [](LoopState *, int) { DeleteVertCmd(); return 1; }, 100, REDRAW_WINDOWS, "Del Vx", ON_CLICK},
   {BTN_ADDPY, BTN_ADDPY, [](LoopState *, int) { AddPolyCmd(); return 1; }, 100, REDRAW_ALL, "Add Py", ON_CLICK},
   {BTN_REVPY, BTN_REVPY, [](LoopState *, int) { ReversePolyCmd(); return 1; }, 0, REDRAW_PERSP, "Rev Py", ON_CLICK},
   {BTN_DELPY, BTN_DELPY, [](LoopState *, int) { DeletePolyCmd(); return 1; }, 100, REDRAW_ALL, "Del Py", ON_CLICK},
   {BTN_REVALL, BTN_REVALL, [](LoopState *, int) { ReverseAllCmd(); return 1; }, 0, REDRAW_PERSP, "Rev All", ON_CLICK},

   // Transforms and generators.
   {BTN_SCALE, BTN_SCALE, [](LoopState *, int) { return XformFlow(1); }, NOPRESS, REDRAW_ALL, "Scale", ON_CLICK},
   {BTN_XLATE, BTN_XLATE, [](LoopState *, int) { return XformFlow(2); }, NOPRESS, REDRAW_ALL, "Xlate", ON_CLICK},
   {BTN_ROTATE, BTN_ROTATE, [](LoopState *, int) { return XformFlow(3); }, NOPRESS, REDRAW_ALL, "Rotate", ON_CLICK},
   {BTN_MIRROR, BTN_MIRROR, [](LoopState *, int) { return MirrorFlow(); }, 0, REDRAW_WINDOWS, "Mirror", ON_CLICK},
   {BTN_ARC, BTN_ARC, [](LoopState *, int) { GenerateArcCmd(); return 1; }, 0, REDRAW_WINDOWS, "Arc", ON_CLICK},

   // The editing switches.
   {BTN_GRID, BTN_GRID, [](LoopState *, int b) { return Toggle(b); }, NOPRESS, REDRAW_WINDOWS, NULL, ON_CLICK},
   {BTN_SNAPGRID, BTN_SNAPVERT, [](LoopState *, int b) { return Toggle(b); }, NOPRESS, KEEPMASK, NULL, ON_CLICK},

   // The selected polygon's properties, and each given to every polygon.
   {BTN_SHADE, BTN_SHADE, [](LoopState *, int) { return StepPolyPropCmd(0); }, 100, REDRAW_PERSP, "Shade", ON_CLICK},
   {BTN_GOURAUD, BTN_GOURAUD, [](LoopState *, int) { return StepPolyPropCmd(1); }, 100, REDRAW_PERSP, "Gouraud", ON_CLICK},
   {BTN_FILLING, BTN_FILLING, [](LoopState *, int) { return StepPolyPropCmd(2); }, 100, REDRAW_PERSP, "Filling", ON_CLICK},
   {BTN_SHADEALL, BTN_SHADEALL, [](LoopState *, int) { ToAllShade(); return 1; }, 100, REDRAW_PERSP, "Shade to all",
    ON_CLICK},
   {BTN_GOURAUDALL, BTN_GOURAUDALL, [](LoopState *, int) { ToAllGouraud(); return 1; }, 100, REDRAW_PERSP,
    "Gouraud to all", ON_CLICK},
   {BTN_FILLINGALL, BTN_FILLINGALL, [](LoopState *, int) { ToAllFilling(); return 1; }, 100, REDRAW_PERSP,
    "Filling to all", ON_CLICK},
   // The console's properties are drawn pressed while the polygon has them (DrawPolyProps).
   {BTN_SEMITRANS, BTN_SEMITRANS, [](LoopState *, int) { TogglePolyFlagCmd(0); return 1; }, NOPRESS, REDRAW_PERSP,
    "Semi-transparent", ON_CLICK},
   {BTN_UNLIT, BTN_UNLIT, [](LoopState *, int) { TogglePolyFlagCmd(1); return 1; }, NOPRESS, REDRAW_PERSP, "Unlit",
    ON_CLICK},
   {BTN_TWOSIDED, BTN_TWOSIDED, [](LoopState *, int) { TogglePolyFlagCmd(2); return 1; }, NOPRESS, REDRAW_PERSP,
    "Two-sided", ON_CLICK},
   {BTN_SEMITRANSALL, BTN_SEMITRANSALL, [](LoopState *, int) { ToAllFlagCmd(0); return 1; }, 100, REDRAW_PERSP,
    "Semi-transparent to all", ON_CLICK},
   {BTN_UNLITALL, BTN_UNLITALL, [](LoopState *, int) { ToAllFlagCmd(1); return 1; }, 100, REDRAW_PERSP, "Unlit to all",
    ON_CLICK},
   {BTN_TWOSIDEDALL, BTN_TWOSIDEDALL, [](LoopState *, int) { ToAllFlagCmd(2); return 1; }, 100, REDRAW_PERSP,
    "Two-sided to all", ON_CLICK},
};

// The command of button b at stage, or NULL.
static const Command *FindCommand(int b, int stage)
{
   for (const Command &c : commands)
      if (c.stage == stage && b >= c.first && b <= c.last)
         return &c;
   return NULL;
}

/* Run: one command through its record: the button pressed, the command,
   its pause, the button normal again, the mask and the undo step. */
static int Run(const Command *c, LoopState *ls, int b, int mask)
{
   if (c->press != NOPRESS)
      DrawButton(b, -1);
   int ran = c->run(ls, b);
   if (c->press >= 0) {
      if (ran && c->press > 0)
         ui.rest((unsigned)c->press);
      DrawButton(b, 0);
   }
   if (ran && c->mask != KEEPMASK)
      mask = c->mask;
   if (c->undo)
      UndoCommit(c->undo);
   return mask;
}

int RunCommand(LoopState *ls, int b, int mask)
{
   const Command *c = FindCommand(b, ON_CLICK);
   return c ? Run(c, ls, b, mask) : mask;
}

/* RunHeld: the perspective buttons that act in every pass while held. */
int RunHeld(int mask)
{
   int b = getButton(numbuttons);
   const Command *c = FindCommand(b, ON_HOLD);
   return c ? Run(c, NULL, b, mask) : mask;
}

/* RunClick: the buttons that act once per press of the left button; a change
   to the model they make is one undo step. */
int RunClick(LoopState *ls, int mask)
{
   return RunCommand(ls, getButton(numbuttons), mask);
}

/* RunRightClick: the buttons that act once per press of the right button. */
int RunRightClick(LoopState *ls, int mask)
{
   int b = getButton(numbuttons);
   const Command *c = FindCommand(b, ON_RIGHT);
   return c ? Run(c, ls, b, mask) : mask;
}

/* RunTexViewButtons: the buttons inside the texture page display, served by
   its zone in every pass the left button is down on them. */
int RunTexViewButtons(LoopState *ls, int mask)
{
   int b = getButton(numbuttons);
   const Command *c = FindCommand(b, IN_TEXVIEW);
   return c ? Run(c, ls, b, mask) : mask;
}
