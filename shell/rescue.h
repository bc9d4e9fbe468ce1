// The recovery copy of an unsaved model: kept while the model has unsaved changes, written at once when the editor is told to end or loses its display, and offered at the next start.
#ifndef VYK_SHELL_RESCUE_H
#define VYK_SHELL_RESCUE_H

#define RESCUESECONDS 3.0    // the copy is brought up to date at most this often

/* RescueStart: the folder of the copies, $XDG_STATE_HOME/vyk (or
   ~/.local/state/vyk), made when missing; without one (no home, no room)
   no copy is kept, and the log says so. Also arranges for the copy to go at
   a clean exit. */
void RescueStart(void);

/* RescueFolderFor: the folder of the copies from the two variables' values
   (either may be NULL), into out (size bytes): "" when there is none. */
void RescueFolderFor(const char *statehome, const char *home, char *out, int size);

/* RescueTick: called in every pass of the main loop and while it waits.
   With unsaved changes, the copy is written when the model differs from the
   copy and RESCUESECONDS have passed since the last look; busy (a button
   held: a drag may go on) puts it off. Without unsaved changes (after a
   save, a load, or undoing back to the saved state) the copy goes. */
void RescueTick(int busy);

/* RescueNow: the copy brought up to date at once, when the model has
   unsaved changes; it stays when the editor then ends. Safe from another
   thread while the main one waits in a dialog. Returns 0, or 5 when it
   could not be written (or there is no folder for it). */
int RescueNow(void);

/* RescueOffer: at start-up, each copy left by an editor that is no longer
   running, newest first: "Recover the unsaved changes to crate.3DO from
   14:02?". "Recover" makes it the model, with unsaved changes and its file's
   name (into path, the selector's buffer of PATH_MAX bytes, when it
   fits), as one step that undo takes back, and asks no more; "Discard"
   removes it. Returns 1 when a model was recovered. */
int RescueOffer(char *path);

/* The editor's ending (signals.cpp). EndingSignalsToThread, before the
   library starts any thread: SIGTERM, SIGINT and SIGHUP are held back in
   every thread and taken by one of their own, which has the copy written
   (by the main thread at its next look, or by itself when the main thread
   does not look within half a second) and ends the editor with status 128
   + the signal. WatchDisplay, once the screen is open (and scaled): the
   display going away writes the copy and ends the editor with status 1,
   and the library's dialogs look for an ending as they poll the mouse.
   AnswerEnding: the main thread's look, in every pass of the main loop,
   while it waits, at every retrace wait and pause of the seam (the
   full-screen view's loop among them) and in the dialogs. */
void EndingSignalsToThread(void);
void WatchDisplay(void);
void AnswerEnding(void);

#endif
