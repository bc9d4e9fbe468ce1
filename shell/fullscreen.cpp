// The full-screen perspective view: its own loop until the user leaves it, and the preview picture saved from it.
#include <stdio.h>
#include <time.h>
#include <sys/stat.h>
#include "shell.h"
#include "desk.h"
#include "ui.h"
#include "../formats/picture.h"
#include "../io/fileio.h"
#include "../io/picfile.h"
#include "../render/render.h"
#include "../render/console.h"

void PreviewName(char *name, int size, const char *ext)
{
   name[0] = '\0';
   int start = (int)((unsigned)time(NULL) % 1000);
   for (int k = 0; k < 1000 && name[0] == '\0'; k++) {
      struct stat st;
      snprintf(name, size, "prev%d.%s", (start + k) % 1000, ext);
      if (lstat(name, &st) == 0)
         name[0] = '\0';
   }
}

/* SaveConsolePicture: the console view's frame at the console's own
   resolution, one pixel a pixel, in the 8-bit channels its 15-bit colours
   widen to (which a 16-bit bitmap would round), as a PNG file. Returns 0,
   else non-zero. */
static int SaveConsolePicture(const char *name)
{
   BITMAP *b = create_bitmap_ex(24, consolesettings.width, consolesettings.height);
   if (b == NULL)
      return 1;
   int failed = DrawConsoleView(&consolesettings, consolevram ? consolevram() : NULL, b) < 0 ||
                SaveBitmapPng(name, b) != 0;
   destroy_bitmap(b);
   return failed;
}

/* SavePreview: the full-screen frame as "prev%d.pcx" in the working
   directory (PreviewName), or in the console view its picture at the
   console's resolution as "prev%d.png": a preview never replaces one saved
   before. The picture is the model only: it is taken from the frame in
   buffer (or drawn again), never from the screen with its hint and
   messages. Written through the safe writer. Returns 0 when saved, else
   non-zero; either way the screen says so. */
static int SavePreview(void)
{
   scare_mouse();
   textout_ex(screen, font, "Saving preview bitmap...", 280, 0, 0xFFE0, -1);
   const char *ext = consoleview ? "png" : "pcx";
   char name[32];
   PreviewName(name, sizeof(name), ext);
   if (name[0] == '\0') {
      textprintf_ex(screen, font, 280, 16, 0xF800, -1, "ERROR! prev0.%s to prev999.%s are all taken!", ext, ext);
      ui.rest(1000);
      unscare_mouse();
      return 1;
   }
   PALETTE pal;
   get_palette(pal);
   safeerrno = 0;
   int failed = consoleview ? SaveConsolePicture(name) : SaveBitmapFile(name, buffer, pal) != 0;
   if (failed) {
      char why[80];
      WriteFailText(why, sizeof(why), name);
      textprintf_ex(screen, font, 280, 16, 0xF800, -1, "ERROR! %s!", why);
   } else {
      char msg[64];
      snprintf(msg, sizeof(msg), "Preview bitmap saved as %s", name);
      textout_ex(screen, font, msg, 280, 16, 0xFFFF, -1);
   }
   ui.rest(1000);
   unscare_mouse();
   return failed;
}

/* FullScreenPass: one pass of the full-screen view once input has arrived:
   P switches between the editor's view and the console's, S saves a
   preview, Esc or F ask to leave (each once per press, by keys), Page Down
   / Page Up move the camera, and a drag (the left button held since the
   previous pass) turns the model by the mouse movement (dx, dy); then a new
   frame. Returns 0 when the user leaves, else 1. */
int FullScreenPass(Keys *keys, int drag, int dx, int dy)
{
   int stay = 1;
   if (KeyOnce(keys, KEY_P))
      SwitchConsoleView();
   if (KeyOnce(keys, KEY_S))
      SavePreview();
   // Both looked at, so neither stays armed behind the other.
   int esc = KeyOnce(keys, KEY_ESC), f = KeyOnce(keys, KEY_F);
   if (esc || f) {
      ui.rest(200);
      stay = 0;
   }
   if (key[KEY_PGDN])
      perspzoom *= 1.05f;
   if (key[KEY_PGUP])
      perspzoom *= 0.95f;
   if (drag) {
      myinst.roty += dx / 10.0f;
      myinst.rotx += dy / 10.0f;
   }
   DrawPerspView();
   ShowPass();
   return stay;
}

/* FullScreen: the view at 800 x 600 until the user leaves it, then the whole
   editor screen again. */
void FullScreen(void)
{
   // P, S, Esc and F act once per press; the F that opened the view is still
   // down and must not close it.
   Keys keys;
   KeysInit(&keys, 1);
   fullscreen = -1.0f;
   DrawPerspView();
   int leftbefore = 0;   // left button down at the end of the previous pass
   int stay = 1;
   while (stay) {
      clear_keybuf();
      int waited = WaitForInput(&keys);
      // The next frame covers the question.
      AnswerCloseButton();
      // Read every pass, so a new drag starts from no movement.
      int dx, dy;
      get_mouse_mickeys(&dx, &dy);
      stay = FullScreenPass(&keys, leftbefore && !waited, dx, dy);
      leftbefore = mouse_b & 1;
   }
   fullscreen = 0.0f;
   // The key that left it is still down: it is not the editor's.
   ModalEnded();
   scare_mouse();
   DrawBackGround();
   // The background draws every button normal; show the choices still in force.
   DrawChosenButtons();
   RefreshViews();
   DrawRGB();
   DrawPolyProps();
   unscare_mouse();
}
