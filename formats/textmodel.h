// What the text model formats (.3DO, .ASC, .COB) share: opening and creating the file with its log lines, the command tables.
#ifndef VYK_TEXTMODEL_H
#define VYK_TEXTMODEL_H

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include "../io/fileio.h"
#include "../io/textscan.h"
#include "formats.h"
#include "../model/model.h"

/* OpenModelText: path opened to read, logged; NULL (logged) when it cannot
   be opened, is no regular file or is larger than MAXTEXTMODEL (said in
   loadnote), which is result 5 with the model untouched. */
inline FILE *OpenModelText(const char *path)
{
   fprintf(stderr, "Opening model file %s\n", path);
   FILE *f = OpenRead(path);
   struct stat st;
   if (f && fstat(fileno(f), &st) == 0 && st.st_size > MAXTEXTMODEL) {
      fprintf(stderr, "Model file of %lld bytes is larger than any model it could hold.\n", (long long)st.st_size);
      snprintf(loadnote, sizeof(loadnote), " (%lld MB is too large)", (long long)(st.st_size >> 20));
      fclose(f);
      f = NULL;
   }
   if (f == NULL)
      fprintf(stderr, "Model file open failed.\n");
   return f;
}

/* CreateModelText: the safe writer's file for path, with the writer's own
   opening line (a format with "%s" for the path); NULL (logged) when it
   cannot be created. Binary, so the line ends are CR LF on every system. */
inline FILE *CreateModelText(SafeFile *out, const char *path, const char *opening)
{
   fprintf(stderr, opening, path);
   FILE *f = SafeCreate(out, path);
   if (f == NULL)
      fprintf(stderr, "Model file open failed.\n");
   return f;
}

/* CommitModelText: 0 when the whole file has replaced the target, else 5
   (logged), with the old file as it was. */
inline int CommitModelText(SafeFile *out)
{
   if (SafeCommit(out, 0) != 0) {
      fprintf(stderr, "Model file write failed.\n");
      return 5;
   }
   return 0;
}

/* ReadFloats: count numbers into v, as ReadFloat reads them. Returns 1, or 0
   when one was beyond the float range: no reader lets it into the model. */
inline int ReadFloats(FILE *f, float *v, int count)
{
   int inrange = 1;
   for (int i = 0; i < count; i++)
      if (ReadFloat(f, &v[i]) < 0)
         inrange = 0;
   return inrange;
}

// One command word of a text reader and its handler, which gets the word and
// returns 0 to go on or the result code of the load.
struct TextCommand {
   const char *word;             // exact, case-sensitive
   int prefix;                   // non-zero: a word that begins with it matches
   int (*run)(const char *word);
};

// FindTextCommand: the row of table (count rows) that word matches, or NULL.
inline const TextCommand *FindTextCommand(const TextCommand *table, int count, const char *word)
{
   for (int i = 0; i < count; i++) {
      const TextCommand *c = &table[i];
      if (c->prefix ? strncmp(word, c->word, strlen(c->word)) == 0 : strcmp(word, c->word) == 0)
         return c;
   }
   return NULL;
}

#endif
