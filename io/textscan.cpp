// Bounded word and number scanning shared by the text model readers.
#include <ctype.h>
#include <math.h>
#include "textscan.h"

size_t ReadWord(FILE *f, char *word, size_t size)
{
   int c;
   do {
      c = getc(f);
   } while (c != EOF && isspace(c));
   size_t len = 0, kept = 0;
   while (c != EOF && !isspace(c)) {
      if (kept + 1 < size)
         word[kept++] = (char)c;
      len++;
      c = getc(f);
   }
   // Give back the delimiter: a comment that follows must still see its newline.
   if (c != EOF)
      ungetc(c, f);
   if (size > 0)
      word[kept] = '\0';
   return len;
}

void SkipLine(FILE *f)
{
   int c;
   do {
      c = getc(f);
   } while (c != EOF && c != '\n');
}

/* StartsNumber: skips white space and tells whether the next character can
   begin a number, leaving it unread. The scanner would otherwise start on
   words such as "norm" (as "nan") or "inf..." and, failing, could give back
   only one of the letters it took, mangling the next command. */
static int StartsNumber(FILE *f, int floats)
{
   int c;
   do {
      c = getc(f);
   } while (c != EOF && isspace(c));
   if (c == EOF)
      return 0;
   ungetc(c, f);
   return isdigit(c) || c == '+' || c == '-' || (floats && c == '.');
}

int ReadInt(FILE *f, int *v)
{
   *v = 0;
   return StartsNumber(f, 0) && fscanf(f, "%d", v) == 1;
}

int ReadFloat(FILE *f, float *v)
{
   *v = 0.0f;
   if (!StartsNumber(f, 1) || fscanf(f, "%f", v) != 1)
      return 0;
   if (!isfinite(*v)) {
      *v = 0.0f;
      return -1;
   }
   return 1;
}

int LineOf(FILE *f)
{
   long at = ftell(f);
   if (at < 0 || fseek(f, 0, SEEK_SET) != 0)
      return 0;
   int line = 1, c = 0;
   // The last character read ends its own line when it is the line end.
   for (long i = 0; i < at - 1 && (c = getc(f)) != EOF; i++)
      line += c == '\n';
   fseek(f, at, SEEK_SET);
   return line;
}
