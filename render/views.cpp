// The orthographic edit windows, the texture page view, the frames and the zoom buttons.
#include "render.h"
#include "../shell/shell.h"

EditWindow edwin[3];

void DrawView(int window) {}
int SetZoom(int button, float zoom) { return button >= 15 ? 2 : 1; }

void RefreshViews(void) {}

// The grooved frames of both windows into buffer: light lines first, so the
// dark ones win where they cross.
static void DrawFrames(void)
{
   int light = makecol(0, 128, 255), dark = makecol(0, 64, 128);
   for (int f = 0; f < 2; f++) {
      int o = 400 * f;
      hline(buffer, o + 0, 0, o + 399, light);
      hline(buffer, o + 1, 398, o + 398, light);
      vline(buffer, o + 0, 0, 399, light);
      vline(buffer, o + 398, 1, 398, light);
   }
   // The two frames differ by a pixel in their dark lines.
   hline(buffer, 1, 1, 397, dark);
   hline(buffer, 1, 399, 399, dark);
   vline(buffer, 1, 1, 397, dark);
   vline(buffer, 399, 0, 399, dark);
   hline(buffer, 401, 1, 798, dark);
   hline(buffer, 401, 399, 799, dark);
   vline(buffer, 401, 1, 398, dark);
   vline(buffer, 799, 0, 399, dark);
}

/* DrawBackGround: the whole screen from scratch: frames, every button normal, "Ready.". */
void DrawBackGround(void)
{
   clear_bitmap(buffer);
   DrawFrames();
   scare_mouse();
   blit(buffer, screen, 0, 0, 0, 0, 800, 600);
   unscare_mouse();
   for (int i = 0; i < numbuttons; i++)
      DrawButton(i, 0);
   Status("Ready.");
}
