// The diagnostic log's buffer: lines held until a flush point, and none lost when the program ends or crashes.
#include <signal.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include "shell/log.h"
#include "shell/ui.h"

namespace {

// How the child ends after its last line.
enum { ENDS_BY_EXIT, ENDS_BY_FAULT, ENDS_BY_ABORT };

/* LogOfChild: a child process with its standard error on a pipe starts the
   log, writes a line, asks a question (where the line must have been
   written already), writes another and ends as told; returns all it wrote.
   Ending by exit, its status says whether the first line was held in the
   buffer (1) and out before the question (2). */
std::string LogOfChild(int end)
{
   int fds[2];
   if (pipe(fds) != 0)
      return "no pipe";
   fflush(stdout);
   fflush(stderr);
   pid_t pid = fork();
   if (pid == 0) {
      close(fds[0]);
      dup2(fds[1], 2);
      close(fds[1]);
      LogStart();
      fprintf(stderr, "Opening model file a.3DO\n");
      int held = __fpending(stderr) > 0;
      ModalStarting();
      int out = __fpending(stderr) == 0;
      fprintf(stderr, "Verts 4  Polys 1\n");
      if (end == ENDS_BY_EXIT)
         exit(held + 2 * out);
      if (end == ENDS_BY_ABORT)
         abort();
      // A fault as the processor would signal it (a null store is caught
      // earlier by the sanitizer builds' own checks).
      raise(SIGSEGV);
      _exit(8);
   }
   close(fds[1]);
   std::string got;
   char buf[256];
   ssize_t n;
   while ((n = read(fds[0], buf, sizeof(buf))) > 0)
      got.append(buf, n);
   close(fds[0]);
   int status = 0;
   waitpid(pid, &status, 0);
   if (end == ENDS_BY_EXIT)
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3)
         << "status " << status << ": 1 = the line was held in the buffer, 2 = written before the question";
   else
      EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
         << "the child should have died, status " << status;
   return got;
}

TEST(Log, LinesAreHeldThenWrittenAtQuestionsAtExitAndInACrash)
{
   for (int end : {ENDS_BY_EXIT, ENDS_BY_FAULT, ENDS_BY_ABORT}) {
      SCOPED_TRACE(end);
      std::string log = LogOfChild(end);
      // Both lines exactly once, in order; a sanitizer's report may follow them.
      std::string want = "Opening model file a.3DO\nVerts 4  Polys 1\n";
      EXPECT_EQ(log.substr(0, want.size()), want) << log;
      EXPECT_EQ(log.find("Opening model file", 1), std::string::npos) << "a line written twice:\n" << log;
   }
}

}  // namespace
