// The diagnostic log's buffer on standard error, its flushes and the crash handler that writes it before the program dies.
#include <signal.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <string.h>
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

static char logbuf[1 << 16];   // standard error's buffer once LogStart has run
static int logstarted = 0;

// The signals of a crash, and what was installed for each before ours.
static const int crashsignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#define NUMCRASHSIGNALS (int)(sizeof(crashsignals) / sizeof(crashsignals[0]))
static struct sigaction before[NUMCRASHSIGNALS];
// A stack of its own, so that a stack overflow can still be reported.
static char crashstack[1 << 16];

void LogFlush(void)
{
   fflush(stderr);
}

void LogFlushNow(void)
{
   if (!logstarted)
      return;
   // The buffer is the one given to setvbuf: what waits in it starts at its
   // first byte, as every flush leaves the stream's write position there.
   size_t n = __fpending(stderr);
   if (n > sizeof(logbuf))
      n = sizeof(logbuf);
   const char *p = logbuf;
   while (n > 0) {
      ssize_t w = write(2, p, n);
      if (w <= 0)
         break;
      p += w;
      n -= (size_t)w;
   }
   __fpurge(stderr);
}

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
   if (logstarted)
      return;
   setvbuf(stderr, logbuf, _IOFBF, sizeof(logbuf));
   logstarted = 1;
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
