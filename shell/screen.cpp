// The editor's screen as a whole: the background with every button, the views and panels with the buttons that stand in them, and the zoom buttons.
#include "shell.h"
#include "../model/model.h"
#include "../render/render.h"

/* DrawView: edit window 1 or 2; the texture page view has the texture
   buttons inside it, which it has just drawn over. */
void DrawView(int window)
{
   DrawEditWindow(window);
   if (edwin[window == 2 ? 2 : 1].view == VIEW_TEXTURE) {
      DrawButton(BTN_LOADLIST, 0);
      DrawButton(BTN_LOADTEX, 0);
      DrawButton(BTN_SAVELIST, 0);
   }
}

/* DrawPolyProps: the polygon property panel, and the console's three
   properties on their buttons: pressed while the selected polygon has one. */
void DrawPolyProps(void)
{
   DrawPolyPanel();
   const Poly *p = polyselected >= 0 && polyselected < PolysInUse() ? &mymodel.poly[polyselected] : NULL;
   const short flags[3] = {p ? p->semitrans : (short)0, p ? p->unlit : (short)0, p ? p->twosided : (short)0};
   for (int k = 0; k < 3; k++)
      DrawButton(BTN_SEMITRANS + k, flags[k] ? -1 : 0);
}

/* SetZoom: the zoom of the window that button belongs to (BTN_ZOOM2 and up:
   window 2), its buttons redrawn with button pressed. Returns the window number. */
int SetZoom(int button, float zoom)
{
   int window = (button >= BTN_ZOOM2) ? 2 : 1;
   int first = (window == 2) ? BTN_ZOOM2 : BTN_ZOOM1;
   for (int b = first; b < first + NUMZOOMS; b++)
      DrawButton(b, 0);
   DrawButton(button, -1);
   edwin[window].zoom = zoom;
   return window;
}

/* DrawBackGround: the whole screen from scratch: frames, every button normal, "Ready.". */
void DrawBackGround(void)
{
   DrawFrames(600);
   for (int i = 0; i < numbuttons; i++)
      DrawButton(i, 0);
   Status("Ready.");
}

/* RefreshViews: frames over the upper 384 rows (the view buttons below them
   stay), then both edit windows and the perspective view. */
void RefreshViews(void)
{
   scare_mouse();
   DrawFrames(384);
   DrawView(1);
   DrawView(2);
   DrawPerspView();
   unscare_mouse();
}
