// Benchmark of the diagnostic log: a model's load with standard error on a terminal against the same load with it on /dev/null, unbuffered as the log once was and through its buffer and writer.
// Usage: logbench [-r RUNS] MODEL...
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <vector>
#include <allegro.h>
#include "benchstats.h"
#include "formats/formats.h"
#include "model/model.h"
#include "shell/log.h"
#include "shell/shell.h"

static double Now(void)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}


// Every core of the machine but the ones this process runs on.
static void OtherCores(cpu_set_t *others)
{
   cpu_set_t mine;
   sched_getaffinity(0, sizeof(mine), &mine);
   CPU_ZERO(others);
   long n = sysconf(_SC_NPROCESSORS_ONLN);
   for (int i = 0; i < n && i < CPU_SETSIZE; i++)
      if (!CPU_ISSET(i, &mine))
         CPU_SET(i, others);
   if (CPU_COUNT(others) == 0)
      *others = mine;
}

// A terminal that reads as fast as it is written to: the slave side of a
// pseudo-terminal, whose master a child process drains.
static int OpenTerminal(pid_t *reader)
{
   int master = posix_openpt(O_RDWR | O_NOCTTY);
   if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
      return -1;
   int slave = open(ptsname(master), O_WRONLY | O_NOCTTY);
   if (slave < 0)
      return -1;
   *reader = fork();
   if (*reader == 0) {
      // A terminal of its own, on the cores not measured.
      cpu_set_t others;
      OtherCores(&others);
      sched_setaffinity(0, sizeof(others), &others);
      char buf[65536];
      while (read(master, buf, sizeof(buf)) > 0) {
      }
      _exit(0);
   }
   close(master);
   return slave;
}

// One load in a child process with standard error on fd, unbuffered as the
// log once was or through the log's writer, the log handed over at its end
// as the end of a command does; seconds. The child's exit, which waits for
// the writer, is not timed: the editor would be taking the next input.
static double TimedLoad(const char *model, int fd, int buffered)
{
   int fds[2];
   if (pipe(fds) != 0)
      exit(1);
   fflush(stdout);
   pid_t pid = fork();
   if (pid == 0) {
      close(fds[0]);
      dup2(fd, 2);
      if (buffered) {
         // The load on the core measured; the log's writer, like the
         // terminal, on any other, as they run beside the editor.
         cpu_set_t mine, others;
         sched_getaffinity(0, sizeof(mine), &mine);
         OtherCores(&others);
         sched_setaffinity(0, sizeof(others), &others);
         LogStart();
         sched_setaffinity(0, sizeof(mine), &mine);
      }
      char path[PATH_MAX];
      snprintf(path, sizeof(path), "%s", model);
      double t0 = Now();
      int r = LoadModel(path);
      LogFlush();
      double t = Now() - t0;
      if (r != 0)
         t = -1;
      if (write(fds[1], &t, sizeof(t)) != sizeof(t))
         _exit(1);
      exit(0);
   }
   close(fds[1]);
   double t = -1;
   if (read(fds[0], &t, sizeof(t)) != sizeof(t))
      t = -1;
   close(fds[0]);
   waitpid(pid, NULL, 0);
   if (t < 0) {
      printf("logbench: %s does not load\n", model);
      exit(1);
   }
   return t;
}

int main(int argc, char **argv)
{
   int runs = 21, first = 1;
   if (argc > 2 && strcmp(argv[1], "-r") == 0) {
      runs = atoi(argv[2]);
      first = 3;
   }
   if (first >= argc || runs < 1) {
      printf("usage: logbench [-r RUNS] MODEL...\n");
      return 2;
   }
   StartHeadlessLibrary();
   pid_t reader = -1;
   int tty = OpenTerminal(&reader);
   int null = open("/dev/null", O_WRONLY);
   if (tty < 0 || null < 0) {
      printf("logbench: no terminal or /dev/null\n");
      return 1;
   }
   printf("a model's load (LoadModel, the log written at its end), standard error on a terminal against /dev/null:\n"
          "medians of %d runs, least and greatest; in each run both load, the terminal first in every other run\n\n", runs);
   printf("%-40s %-11s %10s %10s %9s %7s %7s\n", "model", "log", "null ms", "tty ms", "tty/null", "min", "max");
   for (int buffered = 0; buffered < 2; buffered++) {
      for (int m = first; m < argc; m++) {
         std::vector<double> tnull, ttty, ratio;
         TimedLoad(argv[m], null, buffered);
         for (int r = 0; r < runs; r++) {
            double a, b;
            if (r % 2) {
               b = TimedLoad(argv[m], tty, buffered);
               a = TimedLoad(argv[m], null, buffered);
            } else {
               a = TimedLoad(argv[m], null, buffered);
               b = TimedLoad(argv[m], tty, buffered);
            }
            tnull.push_back(a);
            ttty.push_back(b);
            ratio.push_back(b / a);
         }
         Stats n = stats(tnull), t = stats(ttty), q = stats(ratio);
         const char *name = strrchr(argv[m], '/') ? strrchr(argv[m], '/') + 1 : argv[m];
         printf("%-40s %-11s %10.2f %10.2f %8.2fx %6.2fx %6.2fx\n", name, buffered ? "its writer" : "unbuffered",
                n.med * 1e3, t.med * 1e3, q.med, q.min, q.max);
      }
   }
   close(tty);
   kill(reader, SIGTERM);
   waitpid(reader, NULL, 0);
   return 0;
}
