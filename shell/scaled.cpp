// The screen drawn in memory and shown once a pass, at scale 1 or magnified with each pixel an n x n block.
//
// The editor and the library's dialogs draw on `screen` as ever; that is an
// 800 x 600 memory bitmap, and what changed on it is copied to the display
// (magnified at a scale above 1) after the one retrace wait of a pass of the
// main loop and of the full-screen view, before each pause of a command,
// while a dialog runs, and while the pointer moves. So the views drawn in a
// pass reach the display together, and drawing waits for nothing. The library's pointer is drawn on the memory
// screen too, so it is magnified with the rest; its position is turned into
// 800 x 600 coordinates where the library's window driver reports movement.
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include "desk.h"
// After the editor's headers: X's own names (Status among them) are macros.
#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#endif

int winscale = 1;
int screenkept = 0;                 // 1 while `screen` is the memory bitmap and the display is shown from it
static BITMAP *realscreen = NULL;   // the library's screen: the window, 800n x 600n
static BITMAP *windowshows = NULL;  // what the window shows now, 800 x 600
static BITMAP *magnified = NULL;    // the same magnified, 800n x 600n, where the window's copies come from;
                                    // windowshows itself at scale 1
static int realw, realh;            // the library's screen size, given back at exit
static pthread_t mainthread;        // the editor's thread: the only one that copies to the window

static double Seconds(void)
{
   struct timespec t;
   clock_gettime(CLOCK_MONOTONIC, &t);
   return t.tv_sec + t.tv_nsec * 1e-9;
}

// Rows y0..y1, columns x0..x1 of from into shown, and magnified into big and
// to; at scale 1 big may be shown itself.
static void CopyBand(BITMAP *from, BITMAP *shown, BITMAP *big, BITMAP *to, int n, int x0, int y0, int x1, int y1)
{
   int w = x1 - x0 + 1;
   for (int y = y0; y <= y1; y++) {
      uint16_t *s = (uint16_t *)shown->line[y] + x0;
      memcpy(s, (uint16_t *)from->line[y] + x0, w * 2);
      if (big == shown)
         continue;
      uint16_t *first = (uint16_t *)big->line[y * n] + x0 * n;
      uint16_t *d = first;
      for (int x = 0; x < w; x++)
         for (int k = 0; k < n; k++)
            *d++ = s[x];
      for (int k = 1; k < n; k++)
         memcpy((uint16_t *)big->line[y * n + k] + x0 * n, first, w * n * 2);
   }
   if (to != big)
      blit(big, to, x0 * n, y0 * n, x0 * n, y0 * n, w * n, (y1 - y0 + 1) * n);
}

/* ScaleChanges: copies each run of changed rows as one band, as wide as the
   changes in it. The copy into shown is taken first and magnified from
   there: the library's pointer may be drawn on from meanwhile, and the
   window must show what shown says it shows. */
int ScaleChanges(BITMAP *from, BITMAP *shown, BITMAP *big, BITMAP *to, int n)
{
   int w = from->w, h = from->h, changed = 0;
   for (int y = 0; y < h;) {
      if (memcmp(from->line[y], shown->line[y], w * 2) == 0) {
         y++;
         continue;
      }
      int y0 = y, x0 = w, x1 = -1;
      for (; y < h; y++) {
         const uint16_t *a = (const uint16_t *)from->line[y], *b = (const uint16_t *)shown->line[y];
         int l = 0;
         while (l < w && a[l] == b[l])
            l++;
         if (l == w)
            break;
         int r = w - 1;
         while (r > l && a[r] == b[r])
            r--;
         if (l < x0)
            x0 = l;
         if (r > x1)
            x1 = r;
      }
      if (x1 >= 0) {
         CopyBand(from, shown, big, to, n, x0, y0, x1, y - 1);
         changed += y - y0;
      }
   }
   return changed;
}

void ShowScreen(void)
{
   if (screenkept)
      ScaleChanges(screen, windowshows, magnified, realscreen, winscale);
}

static int pointerx = -1, pointery = -1, pointeron = -1;   // the pointer when last looked at
static double pointermoved = 0.0;                          // when it last moved, in seconds

void ShowPointer(void)
{
   if (!screenkept)
      return;
   int x = mouse_x, y = mouse_y, on = _mouse_on;
   double now = Seconds();
   if (x != pointerx || y != pointery || on != pointeron) {
      pointerx = x;
      pointery = y;
      pointeron = on;
      pointermoved = now;
   }
   // The library draws the pointer from its timer, a little after it moves:
   // keep looking for a while after each move.
   if (now - pointermoved < 0.1)
      ShowScreen();
}

static int FloorDiv(int a, int n)
{
   return a >= 0 ? a / n : -((n - 1 - a) / n);
}

void ScaleMotion(int n, int relative, const int cur[2], int d[2], int rest[2])
{
   // A report without movement (a button) stays one.
   if (d[0] == 0 && d[1] == 0)
      return;
   for (int i = 0; i < 2; i++) {
      if (relative) {
         rest[i] += d[i];
         d[i] = FloorDiv(rest[i], n);
         rest[i] -= d[i] * n;
      } else {
         // The driver moves its position onto the window's pointer, cur + d.
         d[i] = FloorDiv(cur[i] + d[i], n) - cur[i];
         rest[i] = 0;
      }
   }
}

// While a dialog, alert or file selector runs, the library's dialog loop
// asks for the buttons all the time: the copy to the window rides on that,
// a hundred times a second at most. The library's timer asks too (for
// double clicks); only the editor's own thread copies.
static int GuiMouseB(void)
{
   static double last = 0.0;
   if (pthread_equal(pthread_self(), mainthread)) {
      double now = Seconds();
      if (now - last >= 0.01) {
         last = now;
         ShowScreen();
      }
   }
   return mouse_b;
}

#ifdef ALLEGRO_WITH_XWINDOWS

static void (*libmouse)(int dx, int dy, int dz, int dw, int buttons) = NULL;   // the window driver's own handler
static int motionrest[2];        // window pixels of relative moves not yet a screen pixel

/* ScaledMouse: every mouse report of the window driver, in 800 x 600
   coordinates. The driver runs in a relative mode while the editor reads the
   mouse's movement (a drag in the perspective view), holding the window's
   pointer at the window's centre. Runs in the library's event thread. */
static void ScaledMouse(int dx, int dy, int dz, int dw, int buttons)
{
   int cur[2] = {_mouse_x, _mouse_y};
   int d[2] = {dx, dy};
   ScaleMotion(winscale, _xwin.mouse_warped != 0, cur, d, motionrest);
   libmouse(d[0], d[1], dz, dw, buttons);
}

// The driver's relative mode lasts this many of its 10 ms ticks after the
// mouse's movement was last read (the driver's own limit is 200; a move of
// the pointer by the program starts the count at 175).
#define RELATIVETICKS 175

/* ScaledInput: the driver's event handling, every 10 ms in its thread with
   the display held. The driver ends its relative mode by putting the
   window's pointer at its own position, which it takes for window pixels;
   end it a little sooner and put the pointer under that position at scale. */
static void ScaledInput(void)
{
   if (_xwin.mouse_warped >= RELATIVETICKS) {
      int n = winscale;
      _xwin.mouse_warped = 0;
      XWarpPointer(_xwin.display, None, _xwin.window, 0, 0, 0, 0, _mouse_x * n + n / 2, _mouse_y * n + n / 2);
   }
   _xwin_private_handle_input();
}

// At exit the library closes the screen it made, with its own size.
static void GiveBackScreen(void)
{
   if (!screenkept)
      return;
   show_mouse(NULL);
   if (winscale > 1) {
      XLOCK();
      _xwin_mouse_interrupt = libmouse;
      _xwin_input_handler = NULL;
      XUNLOCK();
   }
   screenkept = 0;
   screen = realscreen;
   gfx_driver->w = realw;
   gfx_driver->h = realh;
   winscale = 1;
}

int ScaleScreen(int n)
{
   // Only the library's own window driver is known here, and only in the
   // editor's colour depth.
   if (n < 1 || n > MAXSCALE || screenkept || !gfx_driver || !screen || bitmap_color_depth(screen) != 16 ||
       !_xwin.display || _xwin.window_width != 800 * n || _xwin.window_height != 600 * n || !_xwin_mouse_interrupt ||
       _xwin_input_handler)
      return -1;
   BITMAP *mem = create_bitmap_ex(16, 800, 600);
   windowshows = create_bitmap_ex(16, 800, 600);
   magnified = n > 1 ? create_bitmap_ex(16, 800 * n, 600 * n) : windowshows;
   if (!mem || !windowshows || !magnified) {
      if (mem)
         destroy_bitmap(mem);
      if (windowshows)
         destroy_bitmap(windowshows);
      if (magnified && magnified != windowshows)
         destroy_bitmap(magnified);
      windowshows = magnified = NULL;
      return -1;
   }
   clear_bitmap(mem);
   clear_bitmap(windowshows);
   clear_bitmap(magnified);
   // The window must start as windowshows says it is.
   clear_bitmap(screen);
   realscreen = screen;
   screen = mem;
   // The library centres its alerts and file selector on SCREEN_W x
   // SCREEN_H and clips dialogs to it: the editor's screen is 800 x 600.
   realw = gfx_driver->w;
   realh = gfx_driver->h;
   gfx_driver->w = 800;
   gfx_driver->h = 600;
   winscale = n;
   screenkept = 1;
   mainthread = pthread_self();
   // At scale 1 the driver's pointer positions are the screen's already.
   if (n > 1) {
      XLOCK();
      libmouse = _xwin_mouse_interrupt;
      _xwin_mouse_interrupt = ScaledMouse;
      _xwin_input_handler = ScaledInput;
      XUNLOCK();
      set_mouse_range(0, 0, 799, 599);
      position_mouse(400, 300);
   }
   gui_mouse_b = GuiMouseB;
   atexit(GiveBackScreen);
   return 0;
}

#else

int ScaleScreen(int n)
{
   return -1;
}

#endif
