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

FILE *SafeCreate(SafeFile *s, const char *target)
{
   s->f = NULL;
   s->temp[0] = '\0';
   struct stat st;
   if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
      // A link is followed: the file it names is the one replaced, and the
      // link stays a link.
      char real[PATH_MAX];
      if (realpath(target, real) == NULL)
         return NULL;
      return SafeCreate(s, real);
   }
   // Only a regular file is replaced: never a folder, a device or a pipe.
   if (lstat(target, &st) == 0 && !S_ISREG(st.st_mode))
      return NULL;
   if (snprintf(s->target, sizeof(s->target), "%s", target) >= (int)sizeof(s->target))
      return NULL;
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
      return NULL;
   }
   int fd = mkstemps(s->temp, (int)strlen(ext));
   if (fd < 0) {
      s->temp[0] = '\0';
      return NULL;
   }
   s->f = fdopen(fd, "wb");
   if (s->f == NULL) {
      close(fd);
      unlink(s->temp);
      s->temp[0] = '\0';
   }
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

int SafeCommit(SafeFile *s, int failed)
{
   if (s->temp[0] == '\0')
      return 5;
   if (s->f) {
      if (fflush(s->f) != 0 || ferror(s->f))
         failed = 1;
      // On the disk before it replaces the old file, so a crash leaves one or the other.
      if (!failed && fsync(fileno(s->f)) != 0)
         failed = 1;
      if (!failed && fchmod(fileno(s->f), TargetMode(s->target)) != 0)
         failed = 1;
      if (fclose(s->f) != 0)
         failed = 1;
      s->f = NULL;
   } else if (!failed) {
      failed = chmod(s->temp, TargetMode(s->target)) != 0;
   }
   if (!failed && rename(s->temp, s->target) != 0)
      failed = 1;
   if (failed) {
      int saved = errno;
      unlink(s->temp);
      errno = saved;
   }
   s->temp[0] = '\0';
   return failed ? 5 : 0;
}
