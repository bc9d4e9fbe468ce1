// The library's interactive calls, behind a seam that tests replace.
#include <dlfcn.h>
#include <sys/stat.h>
#include "ui.h"
#include "rescue.h"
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

/* The library's file selector lists every name its extensions take, a
   FIFO or a device among them (it cannot tell them from files), and lists
   them through for_each_file_ex. This definition in the program stands in
   front of the library's (the dynamic linker looks in the program first):
   it asks the library's own and passes on only folders and regular files,
   so nothing the selector offers can hold up a load. */
struct ListingFilter {
   int (*callback)(const char *filename, int attrib, void *param);
   void *param;
};

static int OnlyFilesAndFolders(const char *filename, int attrib, void *param)
{
   const ListingFilter *f = (const ListingFilter *)param;
   struct stat st;
   if (stat(filename, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
      return 0;
   return f->callback(filename, attrib, f->param);
}

int for_each_file_ex(const char *name, int in_attrib, int out_attrib,
                     int (*callback)(const char *filename, int attrib, void *param), void *param)
{
   typedef int (*Lister)(const char *, int, int, int (*)(const char *, int, void *), void *);
   static Lister library = (Lister)dlsym(RTLD_NEXT, "for_each_file_ex");
   if (library == NULL)
      return 0;
   ListingFilter f = {callback, param};
   return library(name, in_attrib, out_attrib, OnlyFilesAndFolders, &f);
}

// The library's old file_select assumes a 1024-byte path; ours may be longer.
static int lib_file_select(const char *message, char *path, const char *ext, int size)
{
   ModalStarting();
   int r = file_select_ex(message, path, ext, size, OLD_FILESEL_WIDTH, OLD_FILESEL_HEIGHT);
   ModalEnded();
   return r;
}

// The retrace waits and pauses are where loops of their own (the full-screen view) look for an ending signal.
static void lib_vsync(void)
{
   AnswerEnding();
   vsync();
}

// A command pauses to show a stage of its work (a button held down, a
// message): the display must show it first.
static void lib_rest(unsigned int ms)
{
   AnswerEnding();
   ShowScreen();
   LogFlush();
   rest(ms);
}

UiSeam ui = {lib_alert, lib_popup_dialog, lib_file_select, lib_vsync, lib_rest};
