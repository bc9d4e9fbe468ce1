// The editor on a desktop: its command-line options, the window and its scale, the title, the close button.
#ifndef VYK_DESK_H
#define VYK_DESK_H

#include <stdio.h>
#include "shell.h"

// How the screen is asked for on the command line.
enum { DESK_AUTO, DESK_WINDOW, DESK_FULLSCREEN };

#define MAXSCALE 4        // the largest whole-number scale of the window
#define DESKMARGIN 64     // room left for a desktop's panels, each way, when the scale is chosen

struct DeskOptions {
   int mode;     // DESK_AUTO (by the display), DESK_WINDOW or DESK_FULLSCREEN
   int scale;    // 1..MAXSCALE as asked with --scale, 0 when not asked
   int help;     // --help: print the usage and stop
};

/* ParseOptions: takes the options out of argv wherever they stand ("--" ends
   them), leaving the other arguments (the model, the texture list) in order
   in argv[1..]. Returns the new argc, or -1 with the reason in err for a
   usage error. */
int ParseOptions(int argc, char **argv, DeskOptions *o, char *err, int errsize);
void PrintUsage(FILE *f);

/* ChooseScale: 0 for the full screen at 800 x 600, else the scale of the
   window. known is 0 when the display's size (deskw x deskh) could not be
   found out. A scale asked for that the display cannot show whole becomes
   the largest that it can (1 at least), and deskwarning says so. */
int ChooseScale(const DeskOptions *o, int known, int deskw, int deskh);
extern char deskwarning[96];   // what the choice of screen wants said at start-up, "" for nothing

/* OpenScreen: the graphics mode that the options and the display call for
   (after the library, the timer, keyboard and mouse are installed and the
   colour depth is set): the full screen, a window of the library's own at
   scale 1, or a scaled window. Returns what set_gfx_mode returned. */
int OpenScreen(const DeskOptions *o);

// The screen in memory (scaled.cpp). The library's `screen` is an 800 x 600
// memory bitmap that the editor draws as ever, and the display shows it, at
// scale 1 or magnified, when ShowScreen copies what changed.
extern int winscale;      // 1: shown as it is; 2..MAXSCALE: magnified
extern int screenkept;    // 1: `screen` is the memory bitmap; 0: the library's own (no X display here)
// Makes `screen` the 800 x 600 picture of a display of 800 x 600 times n
// (the graphics mode just set); returns 0, or -1 when that cannot be done
// (the editor then draws on the library's own screen).
int ScaleScreen(int n);
// Copies what changed on `screen` since the last call to the display. Does
// nothing on the library's own screen, and little when nothing changed.
void ShowScreen(void);
/* ShowPass: the end of a pass of the main loop or of the full-screen view:
   its one wait for the retrace, then everything it drew at once, and the
   log. */
void ShowPass(void);
// Shows the pointer where it has moved to, while the editor waits.
void ShowPointer(void);
/* ScaleChanges: the work of ShowScreen on given bitmaps: the rows of from
   that differ from shown are copied into shown and, each pixel an n x n
   block, into big and from there to to (both 800n x 600n; to may be big
   itself). Returns the number of rows that changed. */
int ScaleChanges(BITMAP *from, BITMAP *shown, BITMAP *big, BITMAP *to, int n);

/* ScaleMotion: a pointer movement of the window (as the library's window
   driver reports it: dx, dy from its own position cur, or a relative move
   while it keeps the pointer at the window's centre) as a movement in the
   800 x 600 screen. rest keeps the window pixels of relative moves that did
   not yet make a whole screen pixel. */
void ScaleMotion(int n, int relative, const int cur[2], int d[2], int rest[2]);

// The close button: the library's callback only sets a flag; the waits for
// input wake on it and the main loop asks the quit question.
void CloseButtonPressed(void);   // the callback itself
int TakeCloseRequest(void);      // non-zero once per press of the close button
// When the close button was pressed: the quit question, as "Quit" asks it
// (ConfirmQuit, which exits on "OK").
void AnswerCloseButton(void);

/* WaitForInput: waits until a mouse button is down, a key is waiting or the
   close button was pressed, showing the screen and the log first when it
   has to wait; meanwhile keys released are fresh again. Returns 1 when it
   had to wait, 0 when input was there. */
int WaitForInput(Keys *k);

// The window title: "Vyk - " and the model's file name, "untitled" for none,
// and a mark while the model has unsaved changes.
void SetModelName(const char *path);   // after a load or a save; NULL or "" for a new model
void UpdateTitle(void);                 // writes the title when its text has changed
const char *WindowTitle(void);          // the text last written
void TitleText(char *out, int size, const char *path, int modified);

#endif
