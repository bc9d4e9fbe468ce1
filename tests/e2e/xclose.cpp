// xclose WINDOW: asks an X window to close, as a window manager's close button does
// (a WM_DELETE_WINDOW client message), for tests on a display without a window manager.
#include <stdio.h>
#include <stdlib.h>
#include <X11/Xlib.h>

int main(int argc, char **argv)
{
   if (argc != 2) {
      fprintf(stderr, "usage: xclose WINDOW-ID\n");
      return 64;
   }
   Display *d = XOpenDisplay(NULL);
   if (d == NULL) {
      fprintf(stderr, "xclose: no display\n");
      return 1;
   }
   Window w = (Window)strtoul(argv[1], NULL, 0);
   XEvent e = {};
   e.xclient.type = ClientMessage;
   e.xclient.window = w;
   e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
   e.xclient.format = 32;
   e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
   e.xclient.data.l[1] = CurrentTime;
   int sent = XSendEvent(d, w, False, NoEventMask, &e);
   XCloseDisplay(d);
   return sent ? 0 : 1;
}
