// Opening files to read, little-endian byte helpers, and the safe writer that never loses the old file.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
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
   FILE *f = fopen(path, "rb");
   if (f == NULL)
      return NULL;
   struct stat st;
   if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
      fclose(f);
      return NULL;
   }
   return f;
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

int safeerrno = 0;

// A failed create: its reason kept for the message, nothing made.
static FILE *NotCreated(SafeFile *s, int err)
{
   s->err = err;
   safeerrno = err;
   return NULL;
}

FILE *SafeCreate(SafeFile *s, const char *target)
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
      return SafeCreate(s, real);
   }
   // Only a regular file is replaced: never a folder, a device or a pipe.
   if (lstat(target, &st) == 0 && !S_ISREG(st.st_mode))
      return NotCreated(s, S_ISDIR(st.st_mode) ? EISDIR : -1);
   if (snprintf(s->target, sizeof(s->target), "%s", target) >= (int)sizeof(s->target))
      return NotCreated(s, ENAMETOOLONG);
   const char *slash = strrchr(target, '/');
   int dirlen = slash ? (int)(slash - target) + 1 : 0;
   const char *name = target + dirlen;
   const char *dot = strrchr(name, '.');
   int stemlen = dot ? (int)(dot - name) : (int)strlen(name);
   const char *ext = dot ? dot : "";
   // ".model-XXXXXX.3DO" in the target's folder: hidden while it is written,
   // and the extension kept for writers that choose the format by it.
   int n = snprintf(s->temp, sizeof(s->temp), "%.*s.%.*s-XXXXXX%s", dirlen, target, stemlen, name, ext);
   if (n >= (int)sizeof(s->temp)) {
      s->temp[0] = '\0';
      return NotCreated(s, ENAMETOOLONG);
   }
   int fd = mkstemps(s->temp, (int)strlen(ext));
   if (fd < 0) {
      s->temp[0] = '\0';
      return NotCreated(s, errno);
   }
   s->f = fdopen(fd, "wb");
   if (s->f == NULL) {
      int err = errno;
      close(fd);
      unlink(s->temp);
      s->temp[0] = '\0';
      return NotCreated(s, err);
   }
   // From here errno is what the writing sets, for the message of a failure.
   errno = 0;
   return s->f;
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

// Marks the first failure with its errno (EIO when the library left none).
static void Failed(SafeFile *s, int *failed)
{
   if (!*failed && !s->err)
      s->err = errno ? errno : EIO;
   *failed = 1;
}

int SafeCommit(SafeFile *s, int failed)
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
      if (!failed && fchmod(fileno(s->f), TargetMode(s->target)) != 0)
         Failed(s, &failed);
      if (fclose(s->f) != 0)
         Failed(s, &failed);
      s->f = NULL;
   } else if (!failed && chmod(s->temp, TargetMode(s->target)) != 0) {
      Failed(s, &failed);
   }
   if (!failed && rename(s->temp, s->target) != 0)
      Failed(s, &failed);
   if (failed) {
      int saved = errno;
      unlink(s->temp);
      errno = saved;
      safeerrno = s->err;
   }
   s->temp[0] = '\0';
   return failed ? 5 : 0;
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
