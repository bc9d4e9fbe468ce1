// The VRAM map in the right window: shown and left with M, an item clicked opens its placement, the frame buffer dialog, and the overlaps on the status line.
#include <stdio.h>
#include "shell.h"
#include "ui.h"
#include "../render/render.h"
#include "../render/vrammap.h"
#include "../textures/textures.h"

char str_frame[8][FIELDBYTES];

static int viewbefore = VIEW_TEXTURE;   // window 2's view to go back to from the map

/* VramStatus: the overlaps and other problems on the status line and in
   the log, or that there are none. */
void VramStatus(void)
{
   char list[512];
   int n = VramProblemsText(list, sizeof(list));
   if (n == 0) {
      fprintf(stderr, "VRAM map: nothing overlaps.\n");
      Status("VRAM map: nothing overlaps.");
      return;
   }
   char line[600];
   snprintf(line, sizeof(line), "VRAM: %d problem%s: %s", n, n == 1 ? "" : "s", list);
   fprintf(stderr, "%s\n", line);
   Status(line);
}

int ToggleVramMap(void)
{
   if (edwin[2].view == VIEW_VRAM) {
      edwin[2].view = viewbefore;
      Status("Ready.");
   } else {
      viewbefore = edwin[2].view;
      edwin[2].view = VIEW_VRAM;
      VramStatus();
   }
   DrawChosenButtons();
   return REDRAW_WINDOW2;
}

/* FrameBufferFlow: the frame buffer dialog, shown again while a value is
   refused: each buffer inside VRAM, or of no width or height (none). */
void FrameBufferFlow(void)
{
   for (int i = 0; i < NUMFRAMEBUFFERS; i++) {
      const VramRect &b = framebuffers[i];
      const int v[4] = {b.x, b.y, b.w, b.h};
      for (int k = 0; k < 4; k++)
         snprintf(str_frame[4 * i + k], sizeof(str_frame[0]), "%d", v[k]);
   }
   for (;;) {
      int r = ui.popup_dialog(dlg_framebuffers, FB_FIRST);
      if (r != FB_OK)
         return;
      VramRect got[NUMFRAMEBUFFERS];
      int refused = -1;
      for (int i = 0; i < NUMFRAMEBUFFERS && refused < 0; i++) {
         int v[4] = {framebuffers[i].x, framebuffers[i].y, framebuffers[i].w, framebuffers[i].h};
         for (int k = 0; k < 4; k++)
            ReadDialogInt(str_frame[4 * i + k], &v[k]);
         got[i] = VramRect{v[0], v[1], v[2], v[3]};
         if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0 || v[0] + v[2] > VRAMW || v[1] + v[3] > VRAMH)
            refused = i;
      }
      if (refused >= 0) {
         snprintf(mystring, sizeof(mystring), "Frame buffer %d must lie inside VRAM (1024 x 512)!", refused + 1);
         Status(mystring);
         continue;
      }
      for (int i = 0; i < NUMFRAMEBUFFERS; i++)
         framebuffers[i] = got[i];
      VramStatus();
      return;
   }
}

/* VramMapLeft: a click on the map: an image or CLUT opens its page's
   placement dialog (the page becomes current), a frame buffer or the
   frame buffer line under the map the frame buffer dialog. */
int VramMapLeft(char *path)
{
   int mx = mouse_x - (402 + VRAMMAPX), my = mouse_y - (2 + VRAMMAPY), index = -1;
   int kind = -1;
   if (mx >= 0 && mx < VRAMMAPW && my >= 0 && my < VRAMMAPH)
      kind = VramMapItemAt(VRAMMAPW, VRAMMAPH, mx, my, &index);
   else if (my >= VRAMMAPH + 4 && my < VRAMMAPH + 16 && mx >= 0 && mx < VRAMMAPW)
      kind = VRAM_FRAME;
   if (kind < 0)
      return 0;
   if (kind == VRAM_FRAME) {
      FrameBufferFlow();
   } else {
      currtex = index;
      TexPropsFlow(path, index);
      VramStatus();
   }
   return REDRAW_WINDOW2 | REDRAW_PERSP;
}
