// Writing a model with the files beside it: created together, committed together, the model last.
#include <stdio.h>
#include <string.h>
#include "saveset.h"
#include "picture.h"

void SaveSetStart(SaveSet *s)
{
   s->count = 0;
   s->failed = 0;
}

FILE *SaveSetAdd(SaveSet *s, const char *path)
{
   if (s->count == MAXSAVEFILES) {
      s->failed = 1;
      return NULL;
   }
   FILE *f = SafeCreate(&s->file[s->count], path);
   if (f == NULL) {
      fprintf(stderr, "File %s cannot be created.\n", path);
      s->failed = 1;
      return NULL;
   }
   s->count++;
   return f;
}

int SaveSetCommit(SaveSet *s)
{
   // Every file checked before any replaces its old one.
   for (int i = 0; i < s->count && !s->failed; i++) {
      FILE *f = s->file[i].f;
      if (fflush(f) != 0 || ferror(f))
         s->failed = 1;
   }
   int result = s->failed ? 5 : 0;
   for (int i = 1; i < s->count; i++)
      if (SafeCommit(&s->file[i], result != 0) != 0)
         result = 5;
   if (s->count > 0 && SafeCommit(&s->file[0], result != 0) != 0)
      result = 5;
   s->count = 0;
   if (result != 0)
      fprintf(stderr, "Model file write failed.\n");
   return result;
}

int SideName(const char *model, const char *tail, char *path, int size, const char **name)
{
   const char *base = strrchr(model, '/');
   base = base ? base + 1 : model;
   const char *dot = strrchr(base, '.');
   int stem = dot ? (int)(dot - model) : (int)strlen(model);
   if (snprintf(path, size, "%.*s%s", stem, model, tail) >= size)
      return -1;
   *name = path + (base - model);
   return 0;
}

int PageName(const char *model, int page, char *path, int size, const char **name)
{
   char tail[32];
   snprintf(tail, sizeof(tail), "_page%d.png", page);
   return SideName(model, tail, path, size, name);
}

void AddPagePictures(SaveSet *s, const char *model, const int used[NUMTEXPAGES])
{
   for (int page = 0; page < NUMTEXPAGES; page++) {
      if (!used[page])
         continue;
      char path[PATH_MAX];
      const char *name;
      FILE *f = PageName(model, page, path, sizeof(path), &name) == 0 ? SaveSetAdd(s, path) : NULL;
      if (f == NULL || WritePagePicture(f, page) != 0)
         s->failed = 1;
      else
         fprintf(stderr, "Texture page %d saved as %s\n", page, path);
   }
}

int WrittenPoly(const Poly *p, int numverts)
{
   if (p->numverts < 3 || p->numverts > MAXPOLYVERTS)
      return 0;
   for (int k = 0; k < p->numverts; k++)
      if (p->vidx[k] < 0 || p->vidx[k] >= numverts)
         return 0;
   return 1;
}

int TexturedPage(const Poly *p)
{
   return p->filling == 2 && p->texture >= 0 && p->texture < NUMTEXPAGES ? p->texture : -1;
}
