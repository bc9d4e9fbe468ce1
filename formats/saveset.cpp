// Writing a model with the files beside it: made whole in memory, then replaced in an order that never leaves a mixed set.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "saveset.h"
#include "picture.h"

// The tails the writers give their side files, so that the passing files a
// killed save left can be known for this model's own.
static const char *const sidetails[] = {".mtl", ".bin"};

static int Alnum(char c)
{
   return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int SaveSetOpen(SaveSet *s, const char *path)
{
   fprintf(stderr, "Opening model file %s for saving...\n", path);
   memset(s, 0, sizeof(*s));
   struct stat st;
   int fits = snprintf(s->model, sizeof(s->model), "%s", path) < (int)sizeof(s->model);
   // Through a link the set goes beside the file it names, which names its
   // side files as they lie beside it.
   if (fits && lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && realpath(path, s->model) == NULL)
      fits = 0;
   if (!fits) {
      fprintf(stderr, "File %s cannot be created.\n", path);
      return 5;
   }
   static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
   unsigned char r[6];
   if (getentropy(r, sizeof(r)) != 0)
      for (int i = 0; i < 6; i++)
         r[i] = (unsigned char)(rand() ^ getpid() ^ (i * 37));
   for (int i = 0; i < 6; i++)
      s->tag[i] = digits[r[i] % 62];
   s->tag[6] = '\0';
   return 0;
}

// Open: the memory stream of t, made the first time.
static FILE *Open(SaveSet *s, SetText *t)
{
   if (t->f == NULL && t->bytes == NULL)
      t->f = open_memstream(&t->bytes, &t->size);
   if (t->f == NULL)
      s->failed = 1;
   return t->f;
}

FILE *SaveSetModel(SaveSet *s, int pass)
{
   return Open(s, &s->text[pass]);
}

FILE *SaveSetSide(SaveSet *s, const char *tail, int named, int pass)
{
   int i = 0;
   while (i < s->numside && strcmp(s->side[i].tail, tail) != 0)
      i++;
   if (i == s->numside) {
      if (i == MAXSIDEFILES || strlen(tail) >= sizeof(s->side[i].tail)) {
         s->failed = 1;
         return NULL;
      }
      snprintf(s->side[i].tail, sizeof(s->side[i].tail), "%s", tail);
      s->side[i].named = named;
      s->numside++;
   }
   return Open(s, &s->side[i].text[s->side[i].named ? pass : FINAL]);
}

/* SideName: the file name (no folder) of side file `tail` in pass: the
   model's stem and tail ("ship.bin"), or the passing name with tag before
   the model's whole name (".vyk=Ab12Cd-ship.gltf.bin"), whose name tells it
   from another model's of the same stem. The model's part is cut to what
   the folder's names hold. */
static void SideName(const SaveSet *s, const char *tail, int pass, const char *tag, char *out, int size)
{
   const char *slash = strrchr(s->model, '/');
   const char *name = slash ? slash + 1 : s->model;
   int room = NameRoom(s->model) - (int)strlen(tail);
   if (pass == PASSING) {
      room -= (int)strlen(PASSPREFIX) + 7;
      snprintf(out, size, "%s%.6s-%.*s%s", PASSPREFIX, tag, CutLength(name, room), name, tail);
   } else {
      const char *dot = strrchr(name, '.');
      int stem = dot && dot != name ? (int)(dot - name) : (int)strlen(name);
      char part[PATH_MAX];
      snprintf(part, sizeof(part), "%.*s", stem, name);
      snprintf(out, size, "%.*s%s", CutLength(part, room), part, tail);
   }
   // The .OBJ and .MTL name their files on a line of their own.
   for (char *c = out; *c; c++)
      if (*c == '\r' || *c == '\n')
         *c = '_';
}

// SidePath: the side file's whole path, in the model's folder; 0, or -1 when it does not fit.
static int SidePath(const SaveSet *s, const char *tail, int pass, const char *tag, char *out, int size)
{
   char name[PATH_MAX];
   SideName(s, tail, pass, tag, name, sizeof(name));
   const char *slash = strrchr(s->model, '/');
   return snprintf(out, size, "%.*s%s", slash ? (int)(slash - s->model) + 1 : 0, s->model, name) < size ? 0 : -1;
}

const char *SideRef(const SaveSet *s, const char *tail, int pass, char *ref, int size)
{
   char name[PATH_MAX];
   SideName(s, tail, pass, s->tag, name, sizeof(name));
   const char *dot = name[0] == '-' || name[0] == ' ' || name[0] == '\t' ? "./" : "";
   if (snprintf(ref, size, "%s%s", dot, name) >= size)
      ref[0] = '\0';
   return ref;
}

/* Made: t's bytes in a temporary file for target, settled on the disk; 0,
   or 5. The first file of a save cleans the folder of what killed saves left. */
static int Made(SafeFile *f, const char *target, const SetText *t, int first)
{
   if ((first ? SafeCreate(f, target) : SafeCreateMore(f, target)) == NULL) {
      fprintf(stderr, "File %s cannot be created.\n", target);
      return 5;
   }
   if (t->size > 0)
      fwrite(t->bytes, 1, t->size, f->f);
   return SafeSettle(f, 0);
}

/* RemovePassing: the passing files of this model in its folder, this
   save's and those of saves killed before: the model names its own files
   now. Only regular files of our user whose names are those this model's
   saves give. */
static void RemovePassing(const SaveSet *s)
{
   char folder[PATH_MAX];
   const char *slash = strrchr(s->model, '/');
   snprintf(folder, sizeof(folder), "%.*s", slash ? (int)(slash - s->model) + 1 : 2, slash ? s->model : "./");
   DIR *d = opendir(folder);
   if (d == NULL)
      return;
   size_t pre = strlen(PASSPREFIX);
   while (struct dirent *e = readdir(d)) {
      const char *n = e->d_name;
      if (strncmp(n, PASSPREFIX, pre) != 0 || strlen(n) < pre + 7 || n[pre + 6] != '-')
         continue;
      int tagged = 1;
      for (size_t i = pre; i < pre + 6; i++)
         tagged &= Alnum(n[i]);
      int ours = 0;
      for (int k = 0; tagged && !ours && k < (int)(sizeof(sidetails) / sizeof(sidetails[0])) + NUMTEXPAGES; k++) {
         char tail[32], name[PATH_MAX];
         if (k < (int)(sizeof(sidetails) / sizeof(sidetails[0])))
            snprintf(tail, sizeof(tail), "%s", sidetails[k]);
         else
            PageTail(k - (int)(sizeof(sidetails) / sizeof(sidetails[0])), tail, sizeof(tail));
         SideName(s, tail, PASSING, n + pre, name, sizeof(name));
         ours = strcmp(name, n) == 0;
      }
      struct stat st;
      if (ours && fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          st.st_uid == geteuid())
         unlinkat(dirfd(d), n, 0);
   }
   closedir(d);
}

// CloseTexts: every memory stream of the set closed; the set failed when one could not be written.
static void CloseTexts(SaveSet *s)
{
   SetText *all[NUMPASSES * (1 + MAXSIDEFILES)];
   int n = 0;
   for (int p = 0; p < NUMPASSES; p++) {
      all[n++] = &s->text[p];
      for (int i = 0; i < s->numside; i++)
         all[n++] = &s->side[i].text[p];
   }
   for (int i = 0; i < n; i++)
      if (all[i]->f) {
         if (ferror(all[i]->f) || fclose(all[i]->f) != 0)
            s->failed = 1;
         all[i]->f = NULL;
      }
}

static void FreeTexts(SaveSet *s)
{
   for (int p = 0; p < NUMPASSES; p++) {
      free(s->text[p].bytes);
      s->text[p].bytes = NULL;
      for (int i = 0; i < s->numside; i++) {
         free(s->side[i].text[p].bytes);
         s->side[i].text[p].bytes = NULL;
      }
   }
}

int SaveSetCommit(SaveSet *s)
{
   CloseTexts(s);
   static SafeFile model[NUMPASSES], side[MAXSIDEFILES][NUMPASSES];
   for (int p = 0; p < NUMPASSES; p++) {
      model[p].f = NULL;
      model[p].temp[0] = '\0';
      for (int i = 0; i < MAXSIDEFILES; i++) {
         side[i][p].f = NULL;
         side[i][p].temp[0] = '\0';
      }
   }
   // Every file whole in a temporary file of its own before any is replaced:
   // a full disk or a write that fails leaves every old file as it was.
   int r = s->failed ? 5 : 0;
   for (int i = 0; i < s->numside && r == 0; i++)
      for (int p = 0; p < NUMPASSES && r == 0; p++) {
         char target[PATH_MAX];
         r = SidePath(s, s->side[i].tail, p, s->tag, target, sizeof(target)) == 0
                ? Made(&side[i][p], target, &s->side[i].text[s->side[i].named ? p : FINAL], i + p == 0)
                : 5;
      }
   for (int p = s->numside ? 0 : FINAL; p < NUMPASSES && r == 0; p++)
      r = Made(&model[p], s->model, &s->text[p], s->numside == 0);

   // The passing files, then the model that names them: from this rename on
   // the new set is the model's.
   for (int i = 0; i < s->numside && r == 0; i++)
      r = SafeReplace(&side[i][PASSING]);
   if (r == 0 && s->numside) {
      SyncFolder(s->model);
      r = SafeReplace(&model[PASSING]);
   }
   if (r == 0 && s->numside == 0) {
      r = SafeReplace(&model[FINAL]);
   } else if (r != 0) {
      for (int i = 0; i < s->numside; i++)
         if (side[i][PASSING].temp[0] == '\0' && side[i][PASSING].f)
            unlink(side[i][PASSING].target);
   } else {
      // The files' own names, then the model that names them.
      SyncFolder(s->model);
      int kept = 0;
      for (int i = 0; i < s->numside && !kept; i++)
         kept = SafeReplace(&side[i][FINAL]) != 0;
      for (int i = 0; i < s->numside && !kept; i++)
         SyncFolder(side[i][FINAL].target);
      if (!kept)
         kept = SafeReplace(&model[FINAL]) != 0;
      if (kept) {
         fprintf(stderr, "Model file %s names its files by passing names until it is saved again.\n", s->model);
      } else {
         SyncFolder(s->model);
         RemovePassing(s);
      }
   }
   for (int p = 0; p < NUMPASSES; p++) {
      SafeDrop(&model[p]);
      for (int i = 0; i < s->numside; i++)
         SafeDrop(&side[i][p]);
   }
   FreeTexts(s);
   if (r != 0)
      fprintf(stderr, "Model file write failed.\n");
   return r;
}

const char *PageTail(int page, char *tail, int size)
{
   snprintf(tail, size, "_page%d.png", page);
   return tail;
}

void AddPagePictures(SaveSet *s, const int used[NUMTEXPAGES])
{
   for (int page = 0; page < NUMTEXPAGES; page++) {
      if (!used[page])
         continue;
      char tail[32], name[PATH_MAX];
      FILE *f = SaveSetSide(s, PageTail(page, tail, sizeof(tail)), 0, FINAL);
      if (f == NULL || WritePagePicture(f, page) != 0)
         s->failed = 1;
      else
         fprintf(stderr, "Texture page %d saved as %s\n", page, SideRef(s, tail, FINAL, name, sizeof(name)));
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
