// The recovery copy of an unsaved model: where it lives, when it is written and removed, and the offer at start-up.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <string>
#include <vector>
#include "rescue.h"
#include "desk.h"
#include "shell.h"
#include "ui.h"
#include "../io/fileio.h"
#include "../formats/rescue.h"
#include "../model/model.h"

static char rescuefolder[PATH_MAX] = "";   // where the copies go, with its slash; "" for nowhere
static char ourcopy[PATH_MAX] = "";        // this editor's copy: "vyk-PID.recover" there
static Model copied;                       // the model as our copy holds it
// What goes into the copy is the model as the last step left it: a
// command half way (a load that has emptied the model) is no state of it.
static int hascopy = 0;                    // our copy is on the disk
static int keepcopy = 0;                   // the editor ends by a signal or a lost display: the copy stays
static double lastlook = -1e9;             // when the model was last compared with the copy, s
// The main loop and the thread that ends the editor may both write the copy.
static pthread_mutex_t rescuelock = PTHREAD_MUTEX_INITIALIZER;

static double Seconds(void)
{
   struct timespec t;
   clock_gettime(CLOCK_MONOTONIC, &t);
   return t.tv_sec + t.tv_nsec / 1e9;
}

void RescueFolderFor(const char *statehome, const char *home, char *out, int size)
{
   // XDG_STATE_HOME counts only when it is an absolute path, as the desktop's rules for it say.
   int n = -1;
   if (statehome && statehome[0] == '/')
      n = snprintf(out, size, "%s/vyk/", statehome);
   else if (home && home[0] == '/')
      n = snprintf(out, size, "%s/.local/state/vyk/", home);
   if (n < 0 || n >= size)
      out[0] = '\0';
}

// MakeFolders: every folder of path made that is missing, for the user alone; 0, or -1.
static int MakeFolders(const char *path)
{
   char part[PATH_MAX];
   for (const char *c = strchr(path + 1, '/'); c; c = strchr(c + 1, '/')) {
      snprintf(part, sizeof(part), "%.*s", (int)(c - path), path);
      if (mkdir(part, 0700) != 0 && errno != EEXIST)
         return -1;
   }
   struct stat st;
   return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

// At a clean exit (a quit, also one that drops unsaved changes) the copy goes.
static void RescueAtExit(void)
{
   if (!keepcopy && hascopy)
      unlink(ourcopy);
}

void RescueStart(void)
{
   RescueFolderFor(getenv("XDG_STATE_HOME"), getenv("HOME"), rescuefolder, sizeof(rescuefolder));
   if (rescuefolder[0] && MakeFolders(rescuefolder) != 0) {
      fprintf(stderr, "No folder %s for the recovery copy: %s\n", rescuefolder, strerror(errno));
      rescuefolder[0] = '\0';
   }
   if (rescuefolder[0] && snprintf(ourcopy, sizeof(ourcopy), "%svyk-%d.recover", rescuefolder, (int)getpid()) >=
                             (int)sizeof(ourcopy))
      rescuefolder[0] = ourcopy[0] = '\0';
   if (rescuefolder[0] == '\0') {
      fprintf(stderr, "No recovery copy of the model will be kept.\n");
      return;
   }
   atexit(RescueAtExit);
}

// Write: our copy of the model as it is now; the lock is held. 0, or 5.
static int Write(void)
{
   if (ourcopy[0] == '\0')
      return 5;
   if (SaveRescue(ourcopy, UndoModel(), modelfile) != 0) {
      fprintf(stderr, "The recovery copy %s cannot be written.\n", ourcopy);
      return 5;
   }
   memcpy(&copied, UndoModel(), sizeof(Model));
   hascopy = 1;
   return 0;
}

static void Forget(void)
{
   if (hascopy)
      unlink(ourcopy);
   hascopy = 0;
}

void RescueTick(int busy)
{
   if (ourcopy[0] == '\0')
      return;
   pthread_mutex_lock(&rescuelock);
   if (!ModelModified()) {
      Forget();
   } else if (!busy && Seconds() - lastlook >= RESCUESECONDS) {
      lastlook = Seconds();
      if (!hascopy || memcmp(&copied, UndoModel(), sizeof(Model)) != 0)
         Write();
   }
   pthread_mutex_unlock(&rescuelock);
}

int RescueNow(void)
{
   pthread_mutex_lock(&rescuelock);
   keepcopy = 1;
   int r = 0;
   if (ModelModified() && (!hascopy || memcmp(&copied, UndoModel(), sizeof(Model)) != 0))
      r = Write();
   if (r == 0 && hascopy)
      fprintf(stderr, "The unsaved changes are kept in %s.\n", ourcopy);
   pthread_mutex_unlock(&rescuelock);
   return r;
}

// A copy left by an editor that has ended: "vyk-PID.recover" whose process is gone.
struct Leftover {
   time_t when;
   std::string file;
};

static std::vector<Leftover> Leftovers(void)
{
   std::vector<Leftover> found;
   DIR *d = rescuefolder[0] ? opendir(rescuefolder) : NULL;
   while (d) {
      struct dirent *e = readdir(d);
      if (e == NULL)
         break;
      int pid = 0, len = 0;
      if (sscanf(e->d_name, "vyk-%d.recover%n", &pid, &len) != 1 || e->d_name[len] != '\0' || pid <= 0)
         continue;
      // A running editor of ours keeps its own; a process of another user
      // with that number is none of ours, and ours has ended.
      if (pid != getpid() && kill(pid, 0) == 0)
         continue;
      std::string file = std::string(rescuefolder) + e->d_name;
      struct stat st;
      if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
         found.push_back({st.st_mtime, file});
   }
   if (d)
      closedir(d);
   std::sort(found.begin(), found.end(), [](const Leftover &a, const Leftover &b) { return a.when > b.when; });
   return found;
}

// When: the time of day of t, with the day when it is not today.
static void When(time_t t, char *out, int size)
{
   static const char *const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
   struct tm at, today;
   time_t now = time(NULL);
   localtime_r(&t, &at);
   localtime_r(&now, &today);
   if (at.tm_year == today.tm_year && at.tm_yday == today.tm_yday)
      snprintf(out, size, "%02d:%02d", at.tm_hour, at.tm_min);
   else
      snprintf(out, size, "%d %s %02d:%02d", at.tm_mday, months[at.tm_mon], at.tm_hour, at.tm_min);
}

int RescueOffer(char *path)
{
   for (const Leftover &l : Leftovers()) {
      char model[PATH_MAX], name[64], when[32], question[160];
      if (PeekRescue(l.file.c_str(), model, sizeof(model)) != 0) {
         fprintf(stderr, "%s is no recovery copy: left alone.\n", l.file.c_str());
         continue;
      }
      MessageName(name, sizeof(name), model[0] ? model : "untitled", 40);
      When(l.when, when, sizeof(when));
      snprintf(question, sizeof(question), "Recover the unsaved changes to %s from %s?", name, when);
      fprintf(stderr, "Recovery copy %s of %s\n", l.file.c_str(), model[0] ? model : "a new model");
      if (ui.alert(question, "", "", "&Recover", "&Discard", 'r', 'd') != 1) {
         unlink(l.file.c_str());
         fprintf(stderr, "Recovery copy discarded.\n");
         continue;
      }
      if (LoadRescue(l.file.c_str(), model, sizeof(model)) != 0) {
         Status("The recovery copy cannot be read!");
         continue;
      }
      // The model before it (and its name) is what its file holds: undo goes back to it.
      SetModelName(model);
      UndoCommit("Recover");
      if (model[0] && strlen(model) < PATH_MAX)
         strcpy(path, model);
      numselected = 0;
      polyselected = -1;
      // The copy is this editor's own now, until the changes are saved.
      pthread_mutex_lock(&rescuelock);
      if (ourcopy[0] && rename(l.file.c_str(), ourcopy) == 0) {
         memcpy(&copied, &mymodel, sizeof(Model));
         hascopy = 1;
      }
      pthread_mutex_unlock(&rescuelock);
      snprintf(question, sizeof(question), "Recovered the unsaved changes to %s.", name);
      Status(question);
      return 1;
   }
   return 0;
}
