// The diagnostic log: standard error through a buffer and a writer thread, its flushes, and the crash handler that writes what is left before the program dies.
//
// A load writes tens of thousands of short lines; one write each to a
// terminal took several times the load itself, and even one write a command
// waits for the terminal to take it all in. So `stderr` becomes a stream of
// our own: the C library gathers the lines in its buffer, each flush hands
// them to a queue, and a thread of the log's own writes the queue to file
// descriptor 2 as fast as whatever is there takes it. The lines are the
// same, in the same order.
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include "log.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VYK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VYK_SANITIZED 1
#endif
#ifdef VYK_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

#define QUEUEMAX (16 << 20)   // bytes the queue may hold before a writer waits for the thread

static FILE *filestderr = NULL;     // the C library's own stream on descriptor 2, until LogStart NULL
static char streambuf[1 << 16];     // the log stream's buffer
static pthread_mutex_t queuelock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t queuechanged = PTHREAD_COND_INITIALIZER;
static char *queue = NULL;          // bytes handed over and not yet written
static size_t queued = 0, queuesize = 0;
static int writing = 0;             // 1 while the thread writes what it took from the queue
static int direct = 0;              // 1 once the thread has stopped: hand-overs are written at once

// Every byte of p to descriptor 2, through interruptions and short writes.
static void WriteAll(const char *p, size_t n)
{
   while (n > 0) {
      ssize_t w = write(2, p, n);
      if (w <= 0)
         return;
      p += w;
      n -= (size_t)w;
   }
}

// The stream's write: the bytes the C library flushes join the queue.
static ssize_t HandOver(void *, const char *p, size_t n)
{
   pthread_mutex_lock(&queuelock);
   if (direct) {
      pthread_mutex_unlock(&queuelock);
      WriteAll(p, n);
      return (ssize_t)n;
   }
   while (queued + n > QUEUEMAX && queued > 0)
      pthread_cond_wait(&queuechanged, &queuelock);
   if (queued + n > queuesize) {
      size_t size = queuesize ? queuesize : 1 << 16;
      while (size < queued + n)
         size *= 2;
      char *q = (char *)realloc(queue, size);
      if (!q) {
         pthread_mutex_unlock(&queuelock);
         WriteAll(p, n);
         return (ssize_t)n;
      }
      queue = q;
      queuesize = size;
   }
   memcpy(queue + queued, p, n);
   queued += n;
   pthread_cond_broadcast(&queuechanged);
   pthread_mutex_unlock(&queuelock);
   return (ssize_t)n;
}

static void *Writer(void *)
{
   char *mine = NULL;
   size_t minesize = 0;
   pthread_mutex_lock(&queuelock);
   for (;;) {
      while (queued == 0)
         pthread_cond_wait(&queuechanged, &queuelock);
      // Take the queue whole, leaving an empty one to fill meanwhile. The
      // count is claimed in one exchange, as the crash handler claims it
      // without the lock: whichever takes the bytes writes them.
      size_t n = __atomic_exchange_n(&queued, 0, __ATOMIC_SEQ_CST);
      char *q = queue;
      size_t size = queuesize;
      queue = mine;
      queuesize = minesize;
      mine = q;
      minesize = size;
      writing = 1;
      pthread_cond_broadcast(&queuechanged);
      pthread_mutex_unlock(&queuelock);
      WriteAll(mine, n);
      pthread_mutex_lock(&queuelock);
      writing = 0;
      pthread_cond_broadcast(&queuechanged);
   }
   return NULL;
}

void LogFlush(void)
{
   fflush(stderr);
}

// At exit: the rest handed over and written before the program ends; what
// comes after (the C library's last flush) is written at once.
static void LogDrain(void)
{
   fflush(stderr);
   pthread_mutex_lock(&queuelock);
   while (queued > 0 || writing)
      pthread_cond_wait(&queuechanged, &queuelock);
   direct = 1;
   pthread_mutex_unlock(&queuelock);
}

void LogFlushNow(void)
{
   if (!filestderr)
      return;
   // What the writer took must be out before what is left follows it, or
   // the last lines come out of order (or not at all, when the program ends
   // with the thread half way). So wait, a bounded time, for the writer to
   // be between writes with the lock free; only try for the lock, as the
   // thread that crashed may hold it, and go on without it after the wait.
   int locked = 0;
   for (int tries = 0; tries < 200 && !locked; tries++) {
      if (pthread_mutex_trylock(&queuelock) == 0) {
         if (!writing)
            locked = 1;
         else
            pthread_mutex_unlock(&queuelock);
      }
      if (!locked) {
         struct timespec tick = {0, 10 * 1000 * 1000};
         nanosleep(&tick, NULL);
      }
   }
   // The queue the writer has not taken, then the stream's buffer, which
   // starts at its first byte as every flush leaves it there.
   size_t q = __atomic_exchange_n(&queued, 0, __ATOMIC_SEQ_CST);
   if (q > 0 && queue)
      WriteAll(queue, q);
   size_t n = __fpending(stderr);
   if (n > sizeof(streambuf))
      n = sizeof(streambuf);
   WriteAll(streambuf, n);
   __fpurge(stderr);
   if (locked)
      pthread_mutex_unlock(&queuelock);
}

// A forked child (the model library's reader) has no writer thread: its log
// goes straight to the file, unbuffered, and the parent writes what was queued.
static void InChild(void)
{
   if (!filestderr)
      return;
   queued = 0;
   writing = 0;
   direct = 1;
   __fpurge(stderr);
   stderr = filestderr;
   setvbuf(stderr, NULL, _IONBF, 0);
}

// The signals of a crash, and what was installed for each before ours.
static const int crashsignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#define NUMCRASHSIGNALS (int)(sizeof(crashsignals) / sizeof(crashsignals[0]))
static struct sigaction before[NUMCRASHSIGNALS];
// A stack of its own, so that a stack overflow can still be reported.
static char crashstack[1 << 16];

/* CrashHandler: the log written, then the signal handled as it was before
   ours (the sanitizers' report, or the default end): a fault of the
   program's own comes again when the handler returns, a sent signal is sent
   again. */
static void CrashHandler(int sig, siginfo_t *info, void *)
{
   LogFlushNow();
   for (int i = 0; i < NUMCRASHSIGNALS; i++)
      if (crashsignals[i] == sig)
         sigaction(sig, &before[i], NULL);
   if (sig == SIGABRT || info == NULL || info->si_code <= 0)
      raise(sig);
}

#ifdef VYK_SANITIZED
// A sanitizer's report ends the program without the C library's exit.
static void SanitizerDeath(void)
{
   LogFlushNow();
}
#endif

void LogStart(void)
{
   if (filestderr)
      return;
   cookie_io_functions_t io;
   memset(&io, 0, sizeof(io));
   io.write = HandOver;
   FILE *log = fopencookie(NULL, "w", io);
   pthread_t thread;
   if (!log)
      return;   // the log stays unbuffered on the file
   setvbuf(log, streambuf, _IOFBF, sizeof(streambuf));
   pthread_attr_t attr;
   pthread_attr_init(&attr);
   pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
   // The thread takes no signals: the main loop's handlers are the main thread's.
   sigset_t all, old;
   sigfillset(&all);
   pthread_sigmask(SIG_SETMASK, &all, &old);
   int made = pthread_create(&thread, &attr, Writer, NULL);
   pthread_sigmask(SIG_SETMASK, &old, NULL);
   pthread_attr_destroy(&attr);
   if (made != 0) {
      fclose(log);
      return;
   }
   fflush(stderr);
   filestderr = stderr;
   stderr = log;
   atexit(LogDrain);
   pthread_atfork(NULL, NULL, InChild);

   stack_t ss;
   if (sigaltstack(NULL, &ss) == 0 && (ss.ss_flags & SS_DISABLE)) {
      memset(&ss, 0, sizeof(ss));
      ss.ss_sp = crashstack;
      ss.ss_size = sizeof(crashstack);
      sigaltstack(&ss, NULL);
   }
   for (int i = 0; i < NUMCRASHSIGNALS; i++) {
      struct sigaction sa;
      memset(&sa, 0, sizeof(sa));
      sa.sa_sigaction = CrashHandler;
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
      sigemptyset(&sa.sa_mask);
      sigaction(crashsignals[i], &sa, &before[i]);
   }
#ifdef VYK_SANITIZED
   __sanitizer_set_death_callback(SanitizerDeath);
#endif
}
