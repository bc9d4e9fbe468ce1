// Opening files to read, little-endian byte helpers, and the safe writer that never loses the old file.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "fileio.h"

int FullPath(const char *path, char *out, int size)
{
   out[0] = '\0';
   if (path[0] == '/') {
      if ((int)strlen(path) >= size)
         return -1;
      strcpy(out, path);
      return 0;
   }
   char cwd[PATH_MAX];
   if (getcwd(cwd, sizeof(cwd)) == NULL)
      return -1;
   while (path[0] == '.' && path[1] == '/')
      path += 2;
   // The root is the one folder whose name already ends in "/".
   const char *sep = strcmp(cwd, "/") == 0 ? "" : "/";
   if (snprintf(out, size, "%s%s%s", cwd, sep, path) >= size) {
      out[0] = '\0';
      return -1;
   }
   return 0;
}

const char *FileExtension(const char *path)
{
   const char *name = path;
   for (const char *c = path; *c; c++)
      if (*c == '/' || *c == '\\')
         name = c + 1;
   const char *ext = strrchr(name, '.');
   return ext ? ext : name + strlen(name);
}

FILE *OpenRead(const char *path)
{
   // Opened without waiting: a FIFO with no writer would hold a plain open
   // for good. The kind is then asked of what was opened, so nothing can be
   // put in its place between the two.
   int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
   if (fd < 0)
      return NULL;
   struct stat st;
   if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return NULL;
   }
   fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
   FILE *f = fdopen(fd, "rb");
   if (f == NULL)
      close(fd);
   return f;
}

const char *LineSafe(const char *text, char *buf, int size)
{
   if (strpbrk(text, "\r\n") == NULL)
      return text;
   snprintf(buf, size, "%s", text);
   for (char *c = buf; *c; c++)
      if (*c == '\r' || *c == '\n')
         *c = '?';
   return buf;
}

int OpenByteIn(ByteIn *in, const char *path)
{
   in->f = OpenRead(path);
   in->size = 0;
   in->pos = 0;
   in->over = 0;
   if (in->f == NULL)
      return 5;
   struct stat st;
   if (fstat(fileno(in->f), &st) == 0)
      in->size = (long)st.st_size;
   return 0;
}

void CloseByteIn(ByteIn *in)
{
   if (in->f)
      fclose(in->f);
   in->f = NULL;
}

unsigned ReadU8(ByteIn *in)
{
   if (in->over)
      return 0;
   int c = in->pos < in->size ? getc(in->f) : EOF;
   if (c == EOF) {
      in->over = 1;
      return 0;
   }
   in->pos++;
   return (unsigned)c;
}

// A value cut by the end of the file reads as 0, as every read after it does.
unsigned ReadU16(ByteIn *in)
{
   unsigned lo = ReadU8(in);
   unsigned v = lo | (ReadU8(in) << 8);
   return in->over ? 0 : v;
}

unsigned long ReadU32(ByteIn *in)
{
   unsigned long lo = ReadU16(in);
   unsigned long v = lo | ((unsigned long)ReadU16(in) << 16);
   return in->over ? 0 : v;
}

int SeekByteIn(ByteIn *in, long pos)
{
   if (in->over || pos < 0 || pos > in->size || fseek(in->f, pos, SEEK_SET) != 0) {
      in->over = 1;
      return -1;
   }
   in->pos = pos;
   return 0;
}

long BytesLeft(const ByteIn *in)
{
   return in->over ? 0 : in->size - in->pos;
}

void WriteU8(FILE *f, unsigned v)
{
   putc((int)(v & 0xFF), f);
}

void WriteU16(FILE *f, unsigned v)
{
   WriteU8(f, v);
   WriteU8(f, v >> 8);
}

void WriteU32(FILE *f, unsigned long v)
{
   WriteU16(f, (unsigned)(v & 0xFFFF));
   WriteU16(f, (unsigned)((v >> 16) & 0xFFFF));
}

// FolderOf: the folder part of path with its slash ("./" for a bare name), into folder.
static void FolderOf(const char *path, char *folder, int size)
{
   const char *slash = strrchr(path, '/');
   snprintf(folder, size, "%.*s", slash ? (int)(slash - path) + 1 : 2, slash ? path : "./");
}

int NameRoom(const char *path)
{
   char folder[PATH_MAX];
   FolderOf(path, folder, sizeof(folder));
   long room = pathconf(folder, _PC_NAME_MAX);
   return room > 0 && room < PATH_MAX ? (int)room : 255;
}

// UTF-8 continuation bytes: a cut before one would split a character.
static int Continues(char c)
{
   return ((unsigned char)c & 0xC0) == 0x80;
}

int CutLength(const char *text, int room)
{
   int len = (int)strlen(text);
   if (room < 0)
      room = 0;
   if (len <= room)
      return len;
   while (room > 0 && Continues(text[room]))
      room--;
   return room;
}

const char *FitName(const char *name, int room, char *out, int size)
{
   int len = (int)strlen(name);
   if (room < 1)
      room = 1;
   if (len <= room) {
      snprintf(out, size, "%s", name);
      return out;
   }
   const char *dot = strrchr(name, '.');
   int ext = dot && dot != name ? (int)strlen(dot) : 0;
   int keep = room - ext;
   if (keep < 1) {
      // An extension longer than a name can be: the name is cut from its end.
      keep = room;
      ext = 0;
   }
   snprintf(out, size, "%.*s%s", CutLength(name, keep), name, ext ? dot : "");
   return out;
}

/* OurStaleTemp: whether name (in the folder at dirfd) is a temporary file
   of a save that ended before its file replaced the target: our own name,
   a regular file of our user's, and not locked by a save still writing it. */
static int OurStaleTemp(int dirfd, const char *name)
{
   size_t pre = strlen(TEMPPREFIX);
   if (strncmp(name, TEMPPREFIX, pre) != 0 || strlen(name) < pre + 8 || name[pre + 6] != '-')
      return 0;
   for (size_t i = pre; i < pre + 6; i++)
      if (!((name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= 'a' && name[i] <= 'z') ||
            (name[i] >= '0' && name[i] <= '9')))
         return 0;
   int fd = openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
   if (fd < 0)
      return 0;
   struct stat st;
   int stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
               flock(fd, LOCK_EX | LOCK_NB) == 0;
   close(fd);
   return stale;
}

// CleanFolder: removes what killed saves left in the folder of path.
static void CleanFolder(const char *path)
{
   char folder[PATH_MAX];
   FolderOf(path, folder, sizeof(folder));
   DIR *d = opendir(folder);
   if (d == NULL)
      return;
   while (struct dirent *e = readdir(d))
      if (OurStaleTemp(dirfd(d), e->d_name) && unlinkat(dirfd(d), e->d_name, 0) == 0)
         fprintf(stderr, "Removed %s%s, left by a save that did not end.\n", folder, e->d_name);
   closedir(d);
}

int safeerrno = 0;

// NotCreated: a SafeCreate that failed with err, recorded for the message.
static FILE *NotCreated(SafeFile *s, int err)
{
   s->err = err;
   safeerrno = err;
   return NULL;
}

static FILE *Create(SafeFile *s, const char *target, int clean);

FILE *SafeCreate(SafeFile *s, const char *target)
{
   return Create(s, target, 1);
}

FILE *SafeCreateMore(SafeFile *s, const char *target)
{
   return Create(s, target, 0);
}

// Create: SafeCreate, the folder cleaned first when clean is non-zero.
static FILE *Create(SafeFile *s, const char *target, int clean)
{
   s->f = NULL;
   s->temp[0] = '\0';
   s->err = 0;
   struct stat st;
   if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
      // A link is followed: the file it names is the one replaced, and the
      // link stays a link.
      char real[PATH_MAX];
      if (realpath(target, real) == NULL)
         return NotCreated(s, errno);
      return Create(s, real, clean);
   }
   // Only a regular file is replaced: never a folder, a device or a pipe.
   if (lstat(target, &st) == 0 && !S_ISREG(st.st_mode))
      return NotCreated(s, S_ISDIR(st.st_mode) ? EISDIR : -1);
   if (snprintf(s->target, sizeof(s->target), "%s", target) >= (int)sizeof(s->target))
      return NotCreated(s, ENAMETOOLONG);
   if (clean)
      CleanFolder(target);
   const char *slash = strrchr(target, '/');
   int dirlen = slash ? (int)(slash - target) + 1 : 0;
   // ".vyk-XXXXXX-model.3DO" in the target's folder: hidden while it is
   // written, and the extension kept for writers that choose the format by
   // it. A long name is cut to leave room for the rest.
   char name[PATH_MAX];
   int room = NameRoom(target) - (int)strlen(TEMPPREFIX) - 7;
   FitName(target + dirlen, room, name, sizeof(name));
   int n = snprintf(s->temp, sizeof(s->temp), "%.*s%sXXXXXX-%s", dirlen, target, TEMPPREFIX, name);
   if (n >= (int)sizeof(s->temp)) {
      s->temp[0] = '\0';
      return NotCreated(s, ENAMETOOLONG);
   }
   int err = EIO;
   for (int tries = 0; tries < 10; tries++) {
      int fd = mkostemps(s->temp, (int)strlen(name) + 1, O_CLOEXEC);
      if (fd < 0) {
         err = errno;
         break;
      }
      // Locked before anything is written: a file that another save's
      // clean-up removed before the lock took is made anew.
      if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
         s->f = fdopen(fd, "wb");
         if (s->f) {
            // From here errno is what the writing sets, for the message of a failure.
            errno = 0;
            return s->f;
         }
         err = errno;
         unlink(s->temp);
         close(fd);
         break;
      }
      close(fd);
      memcpy(s->temp + n - strlen(name) - 7, "XXXXXX", 6);
   }
   s->temp[0] = '\0';
   return NotCreated(s, err);
}

// The permissions the file would have had: the old file's, or the usual ones for a new file.
static mode_t TargetMode(const char *target)
{
   struct stat st;
   if (stat(target, &st) == 0)
      return st.st_mode & 07777;
   mode_t mask = umask(0);
   umask(mask);
   return 0666 & ~mask;
}

/* KeepOwner: the new file (fd, or by name when fd is -1) gets the old
   file's owner and group, as far as the process may give them: root saving
   over a user's file must not take it from its user. A group alone is
   kept where the owner cannot be. */
static void KeepOwner(int fd, const char *temp, const char *target)
{
   struct stat st, now;
   if (stat(target, &st) != 0 || (fd >= 0 ? fstat(fd, &now) : stat(temp, &now)) != 0)
      return;
   if (now.st_uid == st.st_uid && now.st_gid == st.st_gid)
      return;
   if ((fd >= 0 ? fchown(fd, st.st_uid, st.st_gid) : chown(temp, st.st_uid, st.st_gid)) == 0)
      return;
   if (now.st_gid == st.st_gid ||
       (fd >= 0 ? fchown(fd, (uid_t)-1, st.st_gid) : chown(temp, (uid_t)-1, st.st_gid)) != 0)
      fprintf(stderr, "The new file of %s is the saver's own: its old owner cannot be given it.\n", target);
}

// Marks the first failure with its errno (EIO when the library left none).
static void Failed(SafeFile *s, int *failed)
{
   if (!*failed && !s->err)
      s->err = errno ? errno : EIO;
   *failed = 1;
}

int SafeSettle(SafeFile *s, int failed)
{
   if (s->temp[0] == '\0') {
      safeerrno = s->err;
      return 5;
   }
   // The caller's own writing failed: errno says why when a write did.
   if (failed && !s->err)
      s->err = errno;
   if (s->f) {
      if (fflush(s->f) != 0 || ferror(s->f))
         Failed(s, &failed);
      // On the disk before it replaces the old file, so a crash leaves one or the other.
      if (!failed && fsync(fileno(s->f)) != 0)
         Failed(s, &failed);
      if (!failed)
         KeepOwner(fileno(s->f), s->temp, s->target);
      // After the owner: a change of owner clears the set-id bits.
      if (!failed && fchmod(fileno(s->f), TargetMode(s->target)) != 0)
         Failed(s, &failed);
   } else if (!failed) {
      KeepOwner(-1, s->temp, s->target);
      if (chmod(s->temp, TargetMode(s->target)) != 0)
         Failed(s, &failed);
   }
   if (failed)
      safeerrno = s->err;
   return failed ? 5 : 0;
}

int SafeReplace(SafeFile *s)
{
   if (s->temp[0] == '\0' || rename(s->temp, s->target) != 0) {
      int failed = 0;
      Failed(s, &failed);
      safeerrno = s->err;
      return 5;
   }
   s->temp[0] = '\0';
   return 0;
}

void SafeDrop(SafeFile *s)
{
   int saved = errno;
   // The lock is held until the file has its name or is gone.
   if (s->temp[0])
      unlink(s->temp);
   if (s->f)
      fclose(s->f);
   s->f = NULL;
   s->temp[0] = '\0';
   errno = saved;
}

int SafeCommit(SafeFile *s, int failed)
{
   if (s->temp[0] == '\0') {
      safeerrno = s->err;
      return 5;
   }
   int r = SafeSettle(s, failed);
   if (r == 0)
      r = SafeReplace(s);
   // A close that fails once the file is written, checked and in place loses nothing.
   SafeDrop(s);
   return r;
}

void SyncFolder(const char *path)
{
   char folder[PATH_MAX];
   FolderOf(path, folder, sizeof(folder));
   int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
   if (fd >= 0) {
      fsync(fd);
      close(fd);
   }
}

int ReadOnlyTarget(const char *path)
{
   struct stat st;
   if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
      return 0;
   // The superuser may write anything: for it, read-only is what no one may write.
   if ((st.st_mode & 0222) == 0)
      return 1;
   return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

int LinkedTarget(const char *path)
{
   struct stat st;
   return stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

// The reasons a save fails most, in the words of the status line.
static const struct {
   int err;
   const char *text;
} writereasons[] = {
   {ENOSPC, "no space left"},
   {EDQUOT, "over the disk quota"},
   {EROFS, "read-only file system"},
   {EACCES, "no permission"},
   {EPERM, "not permitted"},
   {ENOENT, "no such folder"},
   {ENOTDIR, "part of the path is no folder"},
   {EISDIR, "it is a folder"},
   {ENAMETOOLONG, "name too long"},
   {EFBIG, "file too large"},
   {EIO, "input/output error"},
   {-1, "not a regular file"},
};

void MessageName(char *out, int size, const char *path, int max)
{
   const char *slash = strrchr(path, '/');
   const char *name = slash ? slash + 1 : path;
   int n = (int)strlen(name);
   if (n <= max) {
      snprintf(out, size, "%s", name);
      return;
   }
   n = max > 3 ? max - 3 : 0;
   // Never in the middle of a character: continuation bytes are 10xxxxxx.
   while (n > 0 && ((unsigned char)name[n] & 0xC0) == 0x80)
      n--;
   snprintf(out, size, "%.*s...", n, name);
}

void WriteFailText(char *out, int size, const char *name)
{
   const char *why = NULL;
   for (const auto &w : writereasons)
      if (w.err == safeerrno)
         why = w.text;
   if (why == NULL && safeerrno > 0)
      why = strerror(safeerrno);
   if (why)
      snprintf(out, size, "Could not write %s: %s", name, why);
   else
      snprintf(out, size, "Could not write %s", name);
}
