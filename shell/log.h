// The diagnostic log on standard error: written through a buffer, flushed where the user may look at it or the program may end.
#ifndef VYK_LOG_H
#define VYK_LOG_H

/* LogStart: makes standard error a buffered stream whose flushes a thread of
   the log's own writes to descriptor 2, so that no command waits for a
   terminal to take in its lines (a load's tens of thousands of lines, one
   write each, took several times the load itself); exit waits until all is
   written, and a forked child logs straight to the file. Installs the crash
   handler, which writes what is left before the program dies. Call it first
   thing in main. */
void LogStart(void);

/* LogFlush: hands what the log holds to its writer. At the end of each command (a pass of
   the main loop or of the full-screen view), before a question, dialog or
   file selector, and before a pause; exit() writes the rest. */
void LogFlush(void);

/* LogFlushNow: the same for a signal handler that ends the program: only
   calls that are safe there (it waits at most two seconds for the writer
   to finish what it took, so the lines stay in order), and the buffer is
   emptied so nothing is written twice. Does nothing before LogStart. */
void LogFlushNow(void);

#endif
