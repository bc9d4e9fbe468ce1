// The seam between the editor and the library's interactive calls, so tests can answer them.
#ifndef VYK_UI_H
#define VYK_UI_H

#include <allegro.h>

struct UiSeam {
   // alert: returns 1 for the first button, 2 for the second.
   int (*alert)(const char *s1, const char *s2, const char *s3,
                const char *b1, const char *b2, int c1, int c2);
   // popup_dialog: the index of the closing element, -1 for Esc.
   int (*popup_dialog)(DIALOG *dialog, int focus);
   // file_select: non-zero when the user confirmed a file; size is path's real size.
   int (*file_select)(const char *message, char *path, const char *ext, int size);
   void (*vsync)(void);
   void (*rest)(unsigned int ms);
   // The window's title, UTF-8 text; nothing without a window.
   void (*title)(const char *text);
   // alert3: a question of three buttons; returns 1, 2 or 3. Esc answers the third.
   int (*alert3)(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, const char *b3,
                 int c1, int c2, int c3);
};

extern UiSeam ui;   // the library's own calls unless a test swaps them

/* AskSafe: ui.alert for a question whose first button is the safe answer
   ("Cancel" before "Replace"): Return and Space choose it as the library's
   alert does, and so does Esc, which an alert otherwise takes as the second
   button. Returns 1 or 2. */
int AskSafe(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1, int c2);

/* ModalStarting: called as a question, dialog or file selector opens, by
   whatever stands behind the seam: the screen as the pass has drawn it so
   far reaches the display, and the log is written, before the user is asked. */
void ModalStarting(void);

/* ModalEnded: called as a question, dialog or file selector (or the
   full-screen view) ends, by whatever stands behind the seam. A key held
   down at that moment has answered it, and the editor does not let it act
   again until it is released: uimodals counts the ends, uiheld holds the
   keys down at the last one. */
void ModalEnded(void);
extern int uimodals;
extern unsigned char uiheld[KEY_MAX];

#endif
