// The diagnostic log on standard error: written through a buffer, flushed where the user may look at it or the program may end.
#ifndef VYK_LOG_H
#define VYK_LOG_H

/* LogStart: gives standard error a buffer of its own, so that the log's many
   short lines cost one write a command rather than one a line (a load's
   tens of thousands of lines to a terminal took several times the load
   itself), and installs the crash handler, which writes what is still in
   the buffer before the program dies. Call it first thing in main, before
   anything is written to standard error. */
void LogStart(void);

/* LogFlush: writes what the log holds. At the end of each command (a pass of
   the main loop or of the full-screen view), before a question, dialog or
   file selector, and before a pause; exit() writes the rest. */
void LogFlush(void);

/* LogFlushNow: the same for a signal handler that ends the program: only
   calls that are safe there, and the buffer is emptied so nothing is
   written twice. Does nothing before LogStart. */
void LogFlushNow(void);

#endif
