// Writing a model with the files beside it: created together, committed together, the model last.
#include <stdio.h>
#include <string.h>
#include "saveset.h"
#include "picture.h"

// Gathers a model and its companion files in one SaveSet, so that they replace their old versions
// together or not at all if writing fails. SaveSetOpen has to come first: it clears the set and
// puts the model in slot 0, which SaveSetCommit leaves for last. A failure stays recorded in the
// set, so a writer can carry on and learn the outcome from the commit. The remaining functions are
// polygon and number helpers for writers.
FILE *SaveSetOpen(SaveSet *s, const char *path)
{
   fprintf(stderr, "Opening model file %s for saving...\n", path);
   s->count = 0;
   s->failed = 0;
   return SaveSetAdd(s, path);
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
   // Counted only once created, so the commit never meets a slot without an open file.
   s->count++;
   return f;
}

int SaveSetCommit(SaveSet *s)
{
   // Every file checked before any replaces its old one.
   for (int i = 0; i < s->count && !s->failed; i++) {
      FILE *f = s->file[i].f;
      // Flushing forces buffered bytes out now, so a full disk shows before any old file is
      // replaced.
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

// SideName: the path of a file beside model named after it with tail, into path; *name its file name within it.
static int SideName(const char *model, const char *tail, char *path, int size, const char **name)
{
   const char *base = strrchr(model, '/');
   base = base ? base + 1 : model;
   const char *dot = strrchr(base, '.');
   // For "models/ship.gltf" the stem is 11 characters, so ".bin" gives "models/ship.bin" and *name
   // starts at offset 7. The dot is sought after the last slash, so one in a directory name is
   // ignored.
   int stem = dot ? (int)(dot - model) : (int)strlen(model);
   if (snprintf(path, size, "%.*s%s", stem, model, tail) >= size)
      return -1;
   *name = path + (base - model);
   return 0;
}

FILE *SaveSetBeside(SaveSet *s, const char *model, const char *tail, const char **name)
{
   char path[PATH_MAX];
   FILE *f = SideName(model, tail, path, sizeof(path), name) == 0 ? SaveSetAdd(s, path) : NULL;
   if (f == NULL) {
      s->failed = 1;
      return NULL;
   }
   // The name lives on in the set's own copy of the path.
   const char *target = s->file[s->count - 1].target;
   *name = target + (*name - path);
   return f;
}

// Shared by PageName and AddPagePictures, so the name a model refers to matches the picture
// written.
static void PageTail(int page, char *tail, int size)
{
   snprintf(tail, size, "_page%d.png", page);
}

int PageName(const char *model, int page, char *name, int size)
{
   char tail[32], path[PATH_MAX];
   const char *at;
   PageTail(page, tail, sizeof(tail));
   if (SideName(model, tail, path, sizeof(path), &at) != 0 || snprintf(name, size, "%s", at) >= size)
      return -1;
   return 0;
}

void AddPagePictures(SaveSet *s, const char *model, const int used[NUMTEXPAGES])
{
   for (int page = 0; page < NUMTEXPAGES; page++) {
      if (!used[page])
         continue;
      char tail[32];
      const char *name;
      PageTail(page, tail, sizeof(tail));
      FILE *f = SaveSetBeside(s, model, tail, &name);
      if (f == NULL || WritePagePicture(f, page) != 0)
         s->failed = 1;
      else
         fprintf(stderr, "Texture page %d saved as %s\n", page, name);
   }
}

int WrittenPoly(int i, int numverts)
{
   const Poly *p = &mymodel.poly[i];
   // The corner count is checked first, because the loop below would otherwise read past vidx.
   int inside = p->numverts >= 3 && p->numverts <= MAXPOLYVERTS;
   for (int k = 0; inside && k < p->numverts; k++)
      if (p->vidx[k] < 0 || p->vidx[k] >= numverts)
         inside = 0;
   if (!inside)
      fprintf(stderr, "Poly %d names a vertex the model does not hold: not written.\n", i);
   return inside;
}

uint32_t FloatBits(float f)
{
   uint32_t b;
   // Adding +0 turns -0 (0x80000000) into 0, so the two equal zeros share one key.
   f += 0.0f;
   memcpy(&b, &f, 4);
   return b;
}

int TexturedPage(const Poly *p)
{
   return p->filling == 2 && p->texture >= 0 && p->texture < NUMTEXPAGES ? p->texture : -1;
}
