// What every reader and writer shares: opening a file to read, little-endian byte helpers, and the safe writer.
#ifndef VYK_FILEIO_H
#define VYK_FILEIO_H

#include <limits.h>
#include <stdio.h>

/* FileExtension: the extension of the file name in path, from its last "."
   ("" when there is none): a "." in a folder name before it ("proj.v2/model")
   is no extension. Every format is chosen by it, compared without case. */
const char *FileExtension(const char *path);

/* FullPath: path as a full path of this system in out (size bytes): a
   relative path gets the working directory in front, without its leading
   "./". Returns 0, or -1 (out empty) when the full path does not fit. */
int FullPath(const char *path, char *out, int size);

/* OpenRead: path opened for binary reading, or NULL when it cannot be
   opened or is not a regular file (a folder named "model.3DO", a device):
   such a path is result 5 for every reader, with the model untouched. */
FILE *OpenRead(const char *path);

/* ByteIn: a file read a byte at a time, little-endian, never past its end.
   A read past the end, or a seek outside the file, sets the sticky flag
   `over`; every read after that gives 0, so a reader checks the flag once
   where it matters instead of after every field. */
struct ByteIn {
   FILE *f;
   long size;        // bytes in the file
   long pos;         // offset of the next byte
   int over;         // set once a read or seek went outside the file
};

int OpenByteIn(ByteIn *in, const char *path);   // 0, or 5 as OpenRead
void CloseByteIn(ByteIn *in);
unsigned ReadU8(ByteIn *in);
unsigned ReadU16(ByteIn *in);
unsigned long ReadU32(ByteIn *in);
int SeekByteIn(ByteIn *in, long pos);   // 0, or -1 (and `over`) when pos lies outside 0 .. size
long BytesLeft(const ByteIn *in);       // from pos to the end of the file

// Little-endian writers; stdio's own error flag records a failed write,
// which SafeCommit checks.
void WriteU8(FILE *f, unsigned v);
void WriteU16(FILE *f, unsigned v);
void WriteU32(FILE *f, unsigned long v);

/* The safe writer: a save goes to a temporary file beside the target (in
   its folder, so the rename cannot cross file systems, and with the
   target's extension, since the library's picture writer picks the format
   by it), and only a complete file replaces the target. A save that fails
   anywhere leaves the old file byte for byte as it was. */
struct SafeFile {
   FILE *f;                  // the temporary file, open for binary writing
   char temp[PATH_MAX];      // its name
   char target[PATH_MAX];    // the file it becomes
   int err;                  // errno of the first failure, 0 while none (or none known); -1 not a regular file
};

/* SafeCreate: opens the temporary file for target. Returns s->f, or NULL
   (nothing made) when the folder cannot take a new file or the name does
   not fit. */
FILE *SafeCreate(SafeFile *s, const char *target);

/* SafeCommit: closes the temporary file (when s->f is still open), checks
   every write and the close, gives the file the target's permissions and
   renames it over the target. failed non-zero means the caller's own
   writing failed. Returns 0 when the target now holds the new file; else 5,
   with the temporary file removed and the target untouched. A caller that
   writes by name (a picture through the library) closes s->f itself, sets
   it to NULL and writes to s->temp. */
int SafeCommit(SafeFile *s, int failed);

/* safeerrno: the err of the last safe write that failed, so the message can
   say why; WriteFailText puts that message into out, name being what it
   calls the file: "Could not write NAME: no space left" ("Could not write
   NAME" when the reason is not known). */
extern int safeerrno;
void WriteFailText(char *out, int size, const char *name);

/* MessageName: the file name of path without its folders, in out (size
   bytes), cut to at most max bytes with "..." at the start of a UTF-8
   character when longer, so a message keeps room for what follows it. */
void MessageName(char *out, int size, const char *path, int max);

#endif
