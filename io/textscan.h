// Bounded word and number scanning shared by the text model readers.
#ifndef VYK_TEXTSCAN_H
#define VYK_TEXTSCAN_H

#include <stddef.h>
#include <stdio.h>

/* ReadWord: reads the next whitespace-delimited word ('\r' counts as
   whitespace, so CR LF and LF files read alike). At most size - 1 characters
   are kept, always zero-terminated; the rest of a longer word is consumed and
   dropped, so it cannot spill into the next word. Returns the word's full
   length (counted in a size, so a word of gigabytes neither wraps the count
   nor reaches past the buffer), or 0 at the end of the file. */
size_t ReadWord(FILE *f, char *word, size_t size);

/* MAXTEXTMODEL: the largest text model file a reader takes, in bytes. The
   most a model holds (2049 vertices, normals and polygons) takes under a
   megabyte in any of the text formats; this leaves room for comments and
   other tools' extras many times over, and bounds what a reader does with
   a file it could never keep (a 2 GiB file is refused at once, not read
   for half a minute). */
#define MAXTEXTMODEL (64L << 20)

/* SkipLine: consumes characters up to and including the next '\n', or to the
   end of the file. */
void SkipLine(FILE *f);

/* ReadInt, ReadFloat: scan one number as fscanf does, so text that is not a
   number stays unread for the next word; a word that begins with a letter is
   never a number (so "nan" and "inf" are words, not values). The target is
   set to 0 first, so a failed read never leaves it undefined. Return 1 when a
   number was read, 0 when none was. ReadFloat returns -1 (target 0) for a
   number beyond the float range ("1e39"): no reader lets an infinity into
   the model, where it would turn into NaN and be saved as text no reader takes. */
int ReadInt(FILE *f, int *v);
int ReadFloat(FILE *f, float *v);

/* LineOf: the line (from 1) that the last character read lies on, for a
   message about what was read there; counted only when asked, by reading
   the file again up to where it stands, and that place is kept. 0 when the
   file cannot tell where it is. */
int LineOf(FILE *f);

#endif
