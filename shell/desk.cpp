// The editor on a desktop: the command-line options, the choice of screen, the title, the close button.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "desk.h"
#include "log.h"
#include "rescue.h"
#include "ui.h"
#include "../model/model.h"

static const char usage[] =
   "usage: vyk [options] [MODEL [TEXTURE-LIST]]\n"
   "\n"
   "Vyk edits MODEL (.3DO, .ASC, .COB, .TMD or .3DS), or a new model when none is\n"
   "given. Without options it takes the whole screen when the display is 800 x 600\n"
   "or smaller, and otherwise opens a window of 800 x 600 times the largest whole\n"
   "number that fits the display less 64 pixels each way.\n"
   "\n"
   "options (they may stand anywhere; \"--\" ends them):\n"
   "  --window      always a window (scale 1 when no larger one fits)\n"
   "  --fullscreen  the whole screen at 800 x 600, as on a small display\n"
   "  --scale N     a window where each pixel is an N x N block, N from 1 to 4\n"
   "                (not with --fullscreen); one the display cannot show whole\n"
   "                becomes the largest it can\n"
   "  --help        this text\n"
   "\n"
   "Exit status: 0 after the quit question, 1 when the screen cannot be opened\n"
   "or goes away, 3 when vyk.dat is missing, 64 for a usage error, 128 + the\n"
   "signal after SIGTERM, SIGINT or SIGHUP. Unsaved changes are kept in a\n"
   "recovery copy ($XDG_STATE_HOME/vyk), offered at the next start.\n";

void PrintUsage(FILE *f)
{
   fputs(usage, f);
}

// A scale as --scale takes it: the whole text one digit from 1 to MAXSCALE.
static int ScaleValue(const char *s)
{
   if (s[0] < '1' || s[0] > '0' + MAXSCALE || s[1] != 0)
      return 0;
   return s[0] - '0';
}

int ParseOptions(int argc, char **argv, DeskOptions *o, char *err, int errsize)
{
   o->mode = DESK_AUTO;
   o->scale = 0;
   o->help = 0;
   int window = 0, full = 0;
   int kept = 1, options = 1;
   for (int i = 1; i < argc; i++) {
      const char *a = argv[i];
      // "-" alone is a name, as are all arguments after "--".
      if (!options || a[0] != '-' || a[1] == 0) {
         argv[kept++] = argv[i];
         continue;
      }
      if (strcmp(a, "--") == 0) {
         options = 0;
      } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
         o->help = 1;
      } else if (strcmp(a, "--window") == 0) {
         window = 1;
      } else if (strcmp(a, "--fullscreen") == 0) {
         full = 1;
      } else if (strcmp(a, "--scale") == 0 || strncmp(a, "--scale=", 8) == 0) {
         const char *v = a[7] == '=' ? a + 8 : (i + 1 < argc ? argv[++i] : NULL);
         if (v == NULL) {
            snprintf(err, errsize, "--scale needs a number from 1 to %d", MAXSCALE);
            return -1;
         }
         o->scale = ScaleValue(v);
         if (o->scale == 0) {
            snprintf(err, errsize, "--scale takes a whole number from 1 to %d, not \"%s\"", MAXSCALE, v);
            return -1;
         }
      } else {
         snprintf(err, errsize, "unknown option \"%s\"", a);
         return -1;
      }
   }
   if (window && full) {
      snprintf(err, errsize, "--window and --fullscreen exclude each other");
      return -1;
   }
   if (full && o->scale) {
      snprintf(err, errsize, "--scale needs a window and cannot go with --fullscreen");
      return -1;
   }
   if (full)
      o->mode = DESK_FULLSCREEN;
   else if (window)
      o->mode = DESK_WINDOW;
   argv[kept] = NULL;
   return kept;
}

char deskwarning[96] = "";

int ChooseScale(const DeskOptions *o, int known, int deskw, int deskh)
{
   deskwarning[0] = '\0';
   if (o->mode == DESK_FULLSCREEN)
      return 0;
   int fit = 0;
   for (int s = 1; known && s <= MAXSCALE; s++)
      if (800 * s <= deskw - DESKMARGIN && 600 * s <= deskh - DESKMARGIN)
         fit = s;
   // A scale asked for is a window of that scale, unless the display is
   // known to be too small to show it whole: then the largest that fits.
   if (o->scale) {
      if (!known || o->scale == 1 || o->scale <= fit)
         return o->scale;
      int s = fit ? fit : 1;
      snprintf(deskwarning, sizeof(deskwarning), "--scale %d does not fit the %d x %d display: scale %d instead.",
               o->scale, deskw, deskh, s);
      return s;
   }
   if (o->mode == DESK_WINDOW)
      return fit ? fit : 1;
   // By the display: one that no window fits (800 x 600 and smaller among
   // them) gets the full screen the editor was made for.
   return fit;
}

int OpenScreen(const DeskOptions *o)
{
   int w = 0, h = 0;
   int known = o->mode != DESK_FULLSCREEN && get_desktop_resolution(&w, &h) == 0;
   int s = ChooseScale(o, known, w, h);
   if (deskwarning[0])
      fprintf(stderr, "%s\n", deskwarning);
   int r;
   if (s == 0) {
      r = set_gfx_mode(GFX_AUTODETECT, 800, 600, 0, 0);
      // Drawn in memory and shown once a pass; else straight on the library's screen.
      if (r >= 0)
         ScaleScreen(1);
   } else {
      r = set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800 * s, 600 * s, 0, 0);
      if (r >= 0 && s > 1 && ScaleScreen(s) != 0) {
         fprintf(stderr, "Cannot show the screen at scale %d; opening the window at scale 1.\n", s);
         s = 1;
         r = set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0);
      }
      if (r >= 0 && s == 1)
         ScaleScreen(1);
   }
   if (r >= 0) {
      if (s == 0)
         fprintf(stderr, "Screen: full screen 800 x 600\n");
      else
         fprintf(stderr, "Screen: window %d x %d, scale %d\n", 800 * s, 600 * s, s);
      set_close_button_callback(CloseButtonPressed);
      UpdateTitle();
   }
   return r;
}

// Set by the library's thread that reads the window's events; read and
// cleared by the main loop.
static volatile int closerequested = 0;

void CloseButtonPressed(void)
{
   closerequested = 1;
}

int TakeCloseRequest(void)
{
   if (!closerequested)
      return 0;
   closerequested = 0;
   return 1;
}

void AnswerCloseButton(void)
{
   if (!TakeCloseRequest())
      return;
   ConfirmQuit();
   // Pressed again while the question was up: answered with it.
   TakeCloseRequest();
}

void ShowPass(void)
{
   ui.vsync();
   ShowScreen();
   LogFlush();
}

int WaitForInput(Keys *k)
{
   // Input already there goes on with the pass, which shows its drawing at
   // its end; shown now, a button held down would blink up between passes.
   if (!mouse_b && !keypressed() && !closerequested) {
      ShowScreen();
      LogFlush();
   }
   int waited = 0;
   // Sleep a few milliseconds at a time rather than spin: an idle editor
   // should leave the processor alone, and 5 ms is well inside a retrace.
   while (!mouse_b && !keypressed() && !closerequested) {
      waited = 1;
      KeysWatch(k);
      rest(5);
      ShowPointer();
      AnswerEnding();
      RescueTick(0);
   }
   return waited;
}

static char title[PATH_MAX + 16] = "";  // the title last written

// UnsavedChanges: whether the model has changes that are not saved.
static int UnsavedChanges(void)
{
   return ModelModified();
}

void TitleText(char *out, int size, const char *path, int modified)
{
   const char *name = (path && path[0]) ? get_filename(path) : "untitled";
   snprintf(out, size, "Vyk - %s%s", name, modified ? " *" : "");
}

void SetModelName(const char *path)
{
   snprintf(modelfile, sizeof(modelfile), "%s", path ? path : "");
   UpdateTitle();
}

void UpdateTitle(void)
{
   char text[sizeof(title)];
   TitleText(text, sizeof(text), modelfile, UnsavedChanges());
   if (strcmp(text, title) == 0)
      return;
   strcpy(title, text);
   ui.title(title);
}

const char *WindowTitle(void)
{
   return title;
}
