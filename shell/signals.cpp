// How the editor ends when told to (SIGTERM, SIGINT, SIGHUP) or when its display goes away: the unsaved model kept first.
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <allegro.h>
#include <X11/Xlib.h>
#include "log.h"
#include "rescue.h"

#define ENDINGWAITMS 500     // how long the main loop has to write the copy before the thread does

static sigset_t endingsignals;               // SIGTERM, SIGINT, SIGHUP
static volatile sig_atomic_t ending = 0;     // the signal being answered, 0 for none
static volatile int ender = 0;               // 1 once the main loop or the thread has taken the ending on

// Whether the caller is the one to end the editor: the first to ask is.
static int TakeEnding(void)
{
   return __sync_bool_compare_and_swap(&ender, 0, 1);
}

/* EndingThread: waits for an ending signal. The main thread, which may be
   changing the model, writes the copy at its next look (each pass, each
   wait, each poll of a dialog) and ends the editor through the library's
   exit handling, which gives a full screen its old mode back. Should it not
   look within ENDINGWAITMS (a long load), this thread writes the copy and
   ends the process at once: the library's exit handling run beside the main
   thread's drawing would crash. */
static void *EndingThread(void *)
{
   int sig = 0;
   while (sigwait(&endingsignals, &sig) != 0)
      ;
   fprintf(stderr, "Signal %d: the editor ends.\n", sig);
   ending = sig;
   for (int waited = 0; waited < ENDINGWAITMS && !ender; waited += 10)
      usleep(10000);
   if (!TakeEnding())
      for (;;)
         pause();
   RescueNow();
   LogFlushNow();
   _exit(128 + sig);
}

void EndingSignalsToThread(void)
{
   sigemptyset(&endingsignals);
   sigaddset(&endingsignals, SIGTERM);
   sigaddset(&endingsignals, SIGINT);
   sigaddset(&endingsignals, SIGHUP);
   // Held back here, before the library starts its threads, so that every
   // thread inherits it and only ours takes them.
   pthread_sigmask(SIG_BLOCK, &endingsignals, NULL);
   // A write to a display that has gone is an error the display's handler
   // answers, not a signal that ends the editor on the spot.
   signal(SIGPIPE, SIG_IGN);
   pthread_t t;
   if (pthread_create(&t, NULL, EndingThread, NULL) == 0)
      pthread_detach(t);
   else
      pthread_sigmask(SIG_UNBLOCK, &endingsignals, NULL);
}

void AnswerEnding(void)
{
   if (!ending)
      return;
   // Too late: the thread is ending the editor already.
   if (!TakeEnding())
      for (;;)
         pause();
   RescueNow();
   exit(128 + ending);
}

/* DisplayLost: the display's connection broke (the X server ended, or the
   connection was cut). Nothing more can be drawn, and the library's exit
   handling would only fail on it: the copy is written and the editor ends
   there. A second thread that finds the display gone waits for the first. */
static int DisplayLost(Display *)
{
   static pthread_mutex_t once = PTHREAD_MUTEX_INITIALIZER;
   pthread_mutex_lock(&once);
   fprintf(stderr, "The display went away: the editor ends.\n");
   RescueNow();
   LogFlushNow();
   _exit(1);
}

static int (*dialogmouse)(void);   // how the dialogs read the buttons before (a scaled window shows itself there)

// The library's dialogs poll the mouse through this: they look for an ending as they wait.
static int DialogMouseButtons(void)
{
   AnswerEnding();
   return dialogmouse();
}

void WatchDisplay(void)
{
   XSetIOErrorHandler(DisplayLost);
   dialogmouse = gui_mouse_b;
   gui_mouse_b = DialogMouseButtons;
}
