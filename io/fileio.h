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
   opened or is not a regular file (a folder named "model.3DO", a device, a
   FIFO, which is never waited on): such a path is result 5 for every
   reader, with the model untouched. */
FILE *OpenRead(const char *path);

/* LineSafe: text as one line of a file's header: text itself, or a copy in
   buf (size bytes) with every line break made a "?", so a name that holds
   one cannot spill onto a line of its own and be read as a command. */
const char *LineSafe(const char *text, char *buf, int size);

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
   anywhere leaves the old file byte for byte as it was. The replacement
   keeps the old file's permissions and, where the process may give them,
   its owner and group; a link is followed, so the file it names is
   replaced and the link stays a link.

   The temporary files are ".vyk-XXXXXX-NAME" (NAME the target's name, cut
   to what the folder's names hold) and locked while they are written: one
   that a killed save left is unlocked, and the next save into its folder
   removes it. Nothing else is ever removed. */
#define TEMPPREFIX ".vyk-"

struct SafeFile {
   FILE *f;                  // the temporary file, open for binary writing, locked
   char temp[PATH_MAX];      // its name
   char target[PATH_MAX];    // the file it becomes (a link's own file)
   int err;                  // errno of the first failure, 0 while none (or none known); -1 not a regular file
};

/* SafeCreate: opens the temporary file for target (after removing what
   killed saves left in its folder). Returns s->f, or NULL (nothing made)
   when the folder cannot take a new file, the target is no regular file or
   the name does not fit. */
FILE *SafeCreate(SafeFile *s, const char *target);
// SafeCreateMore: SafeCreate for a further file of one save, whose folders are clean already.
FILE *SafeCreateMore(SafeFile *s, const char *target);

/* SafeCommit: closes the temporary file (when s->f is still open), checks
   every write and the close, gives the file the target's permissions and
   owner and renames it over the target. failed non-zero means the caller's
   own writing failed. Returns 0 when the target now holds the new file;
   else 5, with the temporary file removed and the target untouched. A
   caller that writes by name (a picture through the library) writes to
   s->temp and leaves s->f open: the lock stays. */
int SafeCommit(SafeFile *s, int failed);

/* The steps of SafeCommit, for a save of several files that replaces them
   in an order of its own. SafeSettle: every write checked and on the disk,
   the target's permissions and owner given; 0, or 5 (the file stays, for
   SafeDrop). SafeReplace: the file renamed over the target; 0, or 5.
   SafeDrop: the file closed, and removed unless it replaced its target. */
int SafeSettle(SafeFile *s, int failed);
int SafeReplace(SafeFile *s);
void SafeDrop(SafeFile *s);

// SyncFolder: the folder holding path made to keep its latest renames (a crash then finds them in order).
void SyncFolder(const char *path);

// CutLength: how many bytes of text fit in room bytes without splitting a UTF-8 character.
int CutLength(const char *text, int room);

/* FitName: name (a file name, no folder) cut to fit `room` bytes of a
   folder's names, the cut taken from before its extension (or from the end
   when the extension alone is too long) and never inside a UTF-8
   character; into out (size bytes). Returns out. */
const char *FitName(const char *name, int room, char *out, int size);

// NameRoom: the longest file name the folder of path takes.
int NameRoom(const char *path);

/* What a save would replace, for the question the command asks first:
   ReadOnlyTarget: path names a regular file whose permissions do not let
   its user write it (for the superuser, one that no one may write).
   LinkedTarget: it names a regular file that other names (hard links) share;
   the save gives this name a new file and the others keep the old one. */
int ReadOnlyTarget(const char *path);
int LinkedTarget(const char *path);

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
