// Texture lists: the image names of the 16 pages, one a line, and the placement the user gave them, loaded into the pages and written from them.
#include <ctype.h>
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include "textures.h"
#include "../io/fileio.h"

int listmissed = 0;   // names the last list load could not load

// The largest list file read: 16 names of a full path each, and room to spare.
#define MAXLISTFILE (1L << 20)

/* ReadLine: the next line of f in line (size bytes), without its line end
   (LF, or CR LF as DOS wrote it). Returns 0, 1 when the line did not fit
   (the rest of it is passed over), -1 at the end. */
static int ReadLine(FILE *f, char *line, int size)
{
   int c = getc(f);
   if (c == EOF)
      return -1;
   int n = 0, cut = 0;
   for (; c != EOF && c != '\n'; c = getc(f)) {
      if (n < size - 1)
         line[n++] = (char)c;
      else
         cut = 1;
   }
   if (n > 0 && line[n - 1] == '\r')
      n--;
   line[n] = '\0';
   return cut;
}

// Trimmed: line without the blanks around it, into out.
static void Trimmed(const char *line, char *out, int size)
{
   int lead = (int)strspn(line, " \t"), n = (int)strlen(line);
   while (n > lead && (line[n - 1] == ' ' || line[n - 1] == '\t'))
      n--;
   snprintf(out, size, "%.*s", n - lead, line + lead);
}

/* FindCase: path, changed in case only, names a file that exists: each part
   missing as written is looked for in its folder without regard to case, as
   names written on DOS may be. Returns 1 when the file exists. */
static int FindCase(char *path)
{
   struct stat st;
   if (stat(path, &st) == 0)
      return 1;
   char *part = path[0] == '/' ? path + 1 : path;
   for (;;) {
      char *end = strchr(part, '/');
      if (end)
         *end = '\0';
      if (stat(path, &st) != 0) {
         char folder[PATH_MAX];
         if (part == path)
            strcpy(folder, ".");
         else if (part == path + 1)
            strcpy(folder, "/");
         else
            snprintf(folder, sizeof(folder), "%.*s", (int)(part - 1 - path), path);
         int found = 0;
         DIR *d = opendir(folder);
         if (d) {
            struct dirent *e;
            while (!found && (e = readdir(d)) != NULL)
               if (strcasecmp(e->d_name, part) == 0) {
                  memcpy(part, e->d_name, strlen(part));
                  found = 1;
               }
            closedir(d);
         }
         if (!found) {
            if (end)
               *end = '/';
            return 0;
         }
      }
      if (!end)
         return 1;
      *end = '/';
      part = end + 1;
   }
}

/* ListName: the file a list line names, in out (size bytes). Backslashes
   separate folders; a relative name is found from the list's own folder; a
   name with a drive letter has its folders on a drive of another system, so
   when they are not here the name is looked for beside the list. Returns 1
   when the file is there, 0 when it is not, -1 when the name does not fit. */
static int ListName(const char *list, const char *word, char *out, int size)
{
   char name[PATH_MAX];
   if (snprintf(name, sizeof(name), "%s", word) >= (int)sizeof(name))
      return -1;
   for (char *c = name; *c; c++)
      if (*c == '\\')
         *c = '/';
   int drive = isalpha((unsigned char)name[0]) && name[1] == ':';
   const char *rest = drive ? name + 2 : name;
   if (rest[0] == '/') {
      if (snprintf(out, size, "%s", rest) >= size)
         return -1;
      if (FindCase(out))
         return 1;
      if (!drive)
         return 0;
      rest = strrchr(rest, '/') + 1;
   }
   const char *slash = strrchr(list, '/');
   int folder = slash ? (int)(slash - list) + 1 : 0;
   if (snprintf(out, size, "%.*s%s", folder, list, rest) >= size)
      return -1;
   return FindCase(out);
}

/* LineName: the file a line names. A page name may begin or end with
   blanks (" lead.bmp", as the list was written from it); blanks around a
   name that is not there as written are a list's layout and are passed
   over. Returns as ListName does. */
static int LineName(const char *list, const char *line, char *out, int size)
{
   int r = ListName(list, line, out, size);
   char bare[PATH_MAX];
   Trimmed(line, bare, sizeof(bare));
   if (r == 1 || strcmp(bare, line) == 0)
      return r;
   return ListName(list, bare, out, size);
}

/* ResetPage: the page as the editor starts with it: no image, the start-up
   placement of its slot. */
static void ResetPage(int page)
{
   ClearPage(page);
   StartPlacement(page, &psxtex[page]);
}

/* PlacementLine: a line of the placement that follows the names: a page's
   placement beyond what its name gives, or the frame buffers. Returns 1 when
   it was one and in range (and is applied), else 0. */
static int PlacementLine(const char *line)
{
   int n, x, y, cx, cy, bits, rate, f[4 * NUMFRAMEBUFFERS];
   char more;
   if (sscanf(line, " page %d image %d %d clut %d %d bits %d rate %d %c", &n, &x, &y, &cx, &cy, &bits, &rate,
              &more) == 7) {
      if (n < 0 || n >= NUMTEXPAGES || x < 0 || x >= VRAMW || y < 0 || y >= VRAMH || cx < 0 || cx >= VRAMW ||
          cy < 0 || cy >= VRAMH || (bits != 4 && bits != 8 && bits != 15) || rate < 0 || rate > 3)
         return 0;
      TexturePage *t = &psxtex[n];
      t->vramx = x;
      t->vramy = y;
      t->clutx = cx;
      t->cluty = cy;
      // A 4-bit page keeps the name its mode has (8 from a TIM, 0 from the dialog).
      if (PageBits(t->mode) != bits)
         t->mode = bits == 4 ? 0 : bits == 8 ? 9 : 2;
      t->abr = rate;
      return 1;
   }
   if (sscanf(line, " framebuffers %d %d %d %d %d %d %d %d %c", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6],
              &f[7], &more) == 8) {
      for (int i = 0; i < NUMFRAMEBUFFERS; i++) {
         const int *b = f + 4 * i;
         if (b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0 || b[0] + b[2] > VRAMW || b[1] + b[3] > VRAMH)
            return 0;
      }
      for (int i = 0; i < NUMFRAMEBUFFERS; i++)
         framebuffers[i] = VramRect{f[4 * i], f[4 * i + 1], f[4 * i + 2], f[4 * i + 3]};
      return 1;
   }
   return 0;
}

/* LoadTextureList: the list is opened before anything changes, so one that
   cannot be read leaves every page as it was. Then every page starts as
   the editor does (no image, the start-up placement, the start-up frame
   buffers) and each named image loads into its page, in page order, where
   its file puts it and without a question; a page named "null", or whose
   image cannot be loaded (counted in listmissed), keeps no image. A blank
   line names no page; lines past the sixteenth name give the placement the
   user chose where the names alone would not (a reader of 16 names passes
   over them). Last, the polygons whose words name an image now held go
   onto its slot (BindAllWords). */
int LoadTextureList(const char *path)
{
   fprintf(stderr, "Opening list of texture files: %s\n", path);
   listmissed = 0;
   FILE *f = OpenRead(path);
   struct stat st;
   if (f && fstat(fileno(f), &st) == 0 && st.st_size > MAXLISTFILE) {
      // Not a list: reading it would take long for nothing.
      fprintf(stderr, "Texture List of %lld bytes is too large.\n", (long long)st.st_size);
      fclose(f);
      f = NULL;
   }
   if (f == NULL) {
      fprintf(stderr, "Texture List open failed.\n");
      return 5;
   }
   // The polygons keep what they address while their pages go.
   KeepWordsOn(-1);
   for (int i = 0; i < NUMTEXPAGES; i++)
      ResetPage(i);
   DefaultFrameBuffers();
   // The placement that follows loads no TIM where it would be asked about.
   int (*ask)(int, const char *, const TexturePage *, const TexturePage *) = asktimplace;
   asktimplace = NULL;
   char line[PATH_MAX + 2], bare[PATH_MAX + 2], name[PATH_MAX];
   int page = 0, r;
   while ((r = ReadLine(f, line, sizeof(line))) >= 0) {
      Trimmed(line, bare, sizeof(bare));
      if (r == 0 && bare[0] == '\0')
         continue;
      if (page == NUMTEXPAGES) {
         if (r != 0 || !PlacementLine(bare))
            fprintf(stderr, "Texture List line passed over: %.60s\n", bare);
         continue;
      }
      if (r == 0 && strcmp(bare, "null") == 0) {
         // A page without image.
      } else if (r != 0 || LineName(path, line, name, sizeof(name)) < 0) {
         fprintf(stderr, "Texture name for page %d too long.\n", page);
         listmissed++;
      } else if (LoadTexture(name, page) != 0) {
         ResetPage(page);
         listmissed++;
      }
      page++;
   }
   asktimplace = ask;
   fclose(f);
   BindAllWords();
   return 0;
}

/* SaveTextureList: the 16 page names, CR LF after each, through the safe
   writer; then, for each page placed otherwise than its name alone would
   place it, a line of its placement, and the frame buffers when they are
   not the start-up ones. A list of pages where their files put them is 16
   lines, as it always was. A name holding a line end would read back as
   two, so such a list is not written. */
int SaveTextureList(const char *path)
{
   fprintf(stderr, "Saving list of texture files %s\n", path);
   SafeFile s;
   FILE *f = SafeCreate(&s, path);
   if (f == NULL) {
      fprintf(stderr, "Texture List save open failed.\n");
      return 5;
   }
   int failed = 0;
   for (int i = 0; i < NUMTEXPAGES; i++) {
      if (strpbrk(psxtex[i].name, "\r\n"))
         failed = 1;
      fprintf(f, "%s\r\n", psxtex[i].name);
   }
   for (int i = 0; i < NUMTEXPAGES; i++) {
      TexturePage own;
      PageOwnPlacement(i, &own);
      const TexturePage *t = &psxtex[i];
      if (!SamePlacement(t, &own))
         fprintf(f, "page %d image %d %d clut %d %d bits %d rate %d\r\n", i, t->vramx, t->vramy, t->clutx, t->cluty,
                 PageBits(t->mode), t->abr);
   }
   if (!DefaultFrameBuffersSet()) {
      fprintf(f, "framebuffers");
      for (int i = 0; i < NUMFRAMEBUFFERS; i++)
         fprintf(f, " %d %d %d %d", framebuffers[i].x, framebuffers[i].y, framebuffers[i].w, framebuffers[i].h);
      fprintf(f, "\r\n");
   }
   int r = SafeCommit(&s, failed);
   if (r != 0)
      fprintf(stderr, "Texture List save failed.\n");
   return r;
}

/* The name of a file beside the model at path: its name without the
   extension, then tail, then ext in the case the model's extension has
   (ship.TMD: ship_p3.TIM; ship.tmd: ship_p3.tim). 0, or -1 when it does
   not fit. */
static int BesideModel(const char *model, const char *tail, const char *ext, char *out, int size)
{
   const char *dot = FileExtension(model);
   int stem = (int)(dot - model);
   int lower = dot[0] && islower((unsigned char)dot[1]);
   char e[8];
   snprintf(e, sizeof(e), "%s", ext);
   for (char *p = e; lower && *p; p++)
      *p = (char)tolower((unsigned char)*p);
   return snprintf(out, size, "%.*s%s%s", stem, model, tail, e) < size ? 0 : -1;
}

int ImportedPageFiles(const char *model, char tims[NUMTEXPAGES][PATH_MAX], char *list, int size)
{
   int n = 0;
   for (int i = 0; i < NUMTEXPAGES; i++) {
      char tail[16];
      snprintf(tail, sizeof(tail), "_p%d", i);
      tims[i][0] = '\0';
      if (psxtex[i].imported && PageHoldsImage(i) && BesideModel(model, tail, ".TIM", tims[i], PATH_MAX) == 0)
         n++;
   }
   if (BesideModel(model, "", ".LST", list, size) != 0)
      return 0;
   return n;
}

// NameAs: page named name, cut to what the name holds.
static void NameAs(int page, const char *name)
{
   size_t n = strlen(name), room = sizeof(psxtex[page].name) - 1;
   n = n < room ? n : room;
   memmove(psxtex[page].name, name, n);
   psxtex[page].name[n] = '\0';
}

int SaveImportedPages(const char *model)
{
   static char tims[NUMTEXPAGES][PATH_MAX];
   char list[PATH_MAX];
   if (ImportedPageFiles(model, tims, list, sizeof(list)) == 0)
      return 0;
   for (int i = 0; i < NUMTEXPAGES; i++)
      if (tims[i][0] && SaveTIM(tims[i], i, NULL) != 0) {
         snprintf(texwhy, sizeof(texwhy), "Texture page %d could not be written!", i);
         return 5;
      }
   // The list names each TIM as it lies beside it, so the three move together.
   static char keep[NUMTEXPAGES][PATH_MAX];
   for (int i = 0; i < NUMTEXPAGES; i++) {
      strcpy(keep[i], psxtex[i].name);
      if (tims[i][0]) {
         const char *slash = strrchr(tims[i], '/');
         NameAs(i, slash ? slash + 1 : tims[i]);
      }
   }
   int r = SaveTextureList(list);
   // From now on each page is its TIM, by its whole name.
   for (int i = 0; i < NUMTEXPAGES; i++)
      NameAs(i, tims[i][0] ? tims[i] : keep[i]);
   if (r != 0)
      snprintf(texwhy, sizeof(texwhy), "Texture list could not be written!");
   return r;
}
