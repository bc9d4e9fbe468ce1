// The library's interactive calls, behind a seam that tests replace.
#include "ui.h"
#include "shell.h"
#include "desk.h"
#include "log.h"

int uimodals = 0;
unsigned char uiheld[KEY_MAX];

void ModalStarting(void)
{
   ShowScreen();
   LogFlush();
}

void ModalEnded(void)
{
   for (int i = 0; i < KEY_MAX; i++)
      uiheld[i] = key[i] != 0;
   uimodals++;
}

static int lib_alert(const char *s1, const char *s2, const char *s3,
                     const char *b1, const char *b2, int c1, int c2)
{
   ModalStarting();
   int r = alert(s1, s2, s3, b1, b2, c1, c2);
   ModalEnded();
   return r;
}

static int lib_popup_dialog(DIALOG *dialog, int focus)
{
   ModalStarting();
   int r = DialogResult(dialog, popup_dialog(dialog, focus));
   ModalEnded();
   return r;
}

// The library's old file_select assumes a 1024-byte path; ours may be longer.
static int lib_file_select(const char *message, char *path, const char *ext, int size)
{
   ModalStarting();
   int r = file_select_ex(message, path, ext, size, OLD_FILESEL_WIDTH, OLD_FILESEL_HEIGHT);
   ModalEnded();
   return r;
}

static void lib_vsync(void)
{
   vsync();
}

// A command pauses to show a stage of its work (a button held down, a
// message): the display must show it first.
static void lib_rest(unsigned int ms)
{
   ShowScreen();
   LogFlush();
   rest(ms);
}

UiSeam ui = {lib_alert, lib_popup_dialog, lib_file_select, lib_vsync, lib_rest};
