// The library's interactive calls, behind a seam that tests replace.
#include <dlfcn.h>
#include <string.h>
#include <sys/stat.h>
#include "ui.h"
#include "rescue.h"
#include "shell.h"
#include "desk.h"
#include "log.h"
// After the editor's headers: X's own names (Status among them) are macros.
#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#endif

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

/* The selector's own field refuses typed characters beyond ASCII, though
   the library's edit field takes them and the names it lists have them.
   While a selector is up, the field that edits its path buffer gets a
   filter of ours in front that lets them through. The dialog is the
   library's, so the field is found by its buffer, when the dialog manager
   first asks where the pointer is. */
static char *selpath = NULL;                        // the buffer of the selector that is up
static DIALOG *selfield = NULL;                     // the field that edits it, once found
static int (*selproc)(int, DIALOG *, int) = NULL;   // the field's own procedure
static int (*libmousex)(void) = NULL;               // the library's pointer position

static int WideField(int msg, DIALOG *d, int c)
{
   if (msg == MSG_UCHAR && c > 127)
      return d_edit_proc(msg, d, c);
   return selproc(msg, d, c);
}

static int FindSelectorField(void)
{
   if (!selfield && active_dialog)
      for (DIALOG *d = active_dialog; d->proc; d++)
         if (d->dp == selpath && d->proc != WideField) {
            selfield = d;
            selproc = d->proc;
            d->proc = WideField;
            break;
         }
   return libmousex();
}

// The library's old file_select assumes a 1024-byte path; ours may be longer.
static int lib_file_select(const char *message, char *path, const char *ext, int size)
{
   ModalStarting();
   selpath = path;
   selfield = NULL;
   libmousex = gui_mouse_x;
   gui_mouse_x = FindSelectorField;
   int r = file_select_ex(message, path, ext, size, OLD_FILESEL_WIDTH, OLD_FILESEL_HEIGHT);
   gui_mouse_x = libmousex;
   if (selfield)
      selfield->proc = selproc;
   selpath = NULL;
   selfield = NULL;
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

/* The library writes the title as Latin-1 WM_NAME only, so a name beyond
   it ("Łódź") shows as "^ód^"; desktops take the UTF-8 _NET_WM_NAME first. */
static void lib_title(const char *text)
{
   if (!system_driver)
      return;
   set_window_title(text);
#ifdef ALLEGRO_WITH_XWINDOWS
   XLOCK();
   if (_xwin.display && _xwin.wm_window) {
      Atom name = XInternAtom(_xwin.display, "_NET_WM_NAME", False);
      Atom utf8 = XInternAtom(_xwin.display, "UTF8_STRING", False);
      XChangeProperty(_xwin.display, _xwin.wm_window, name, utf8, 8, PropModeReplace, (const unsigned char *)text,
                      (int)strlen(text));
      XFlush(_xwin.display);
   }
   XUNLOCK();
#endif
}

static int escanswer = 0;   // the key Esc stands for while AskSafe's or alert3's question is up, 0 none

// Called by the library's keyboard handler for each key press: Esc becomes the first button's key.
static int EscAsFirst(int key, int *scancode);

// The library's alert3 takes Esc as its second button; a third "Cancel" is what Esc means here.
static int lib_alert3(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, const char *b3,
                      int c1, int c2, int c3)
{
   ModalStarting();
   int (*before)(int, int *) = keyboard_ucallback;
   escanswer = c3;
   keyboard_ucallback = EscAsFirst;
   int r = alert3(s1, s2, s3, b1, b2, b3, c1, c2, c3);
   keyboard_ucallback = before;
   escanswer = 0;
   ModalEnded();
   return r;
}

UiSeam ui = {lib_alert, lib_popup_dialog, lib_file_select, lib_vsync, lib_rest, lib_title, lib_alert3};

static int EscAsFirst(int key, int *scancode)
{
   if (escanswer && *scancode == KEY_ESC) {
      *scancode = 0;
      return escanswer;
   }
   return key;
}

int AskSafe(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1, int c2)
{
   int (*before)(int, int *) = keyboard_ucallback;
   escanswer = c1;
   keyboard_ucallback = EscAsFirst;
   int r = ui.alert(s1, s2, s3, b1, b2, c1, c2);
   keyboard_ucallback = before;
   escanswer = 0;
   return r;
}
