// Texture lists: the image names of the 16 pages, one a line, loaded into the pages and written from them.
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

/* LoadTextureList: each named image into its page, in page order. A blank
   line names no page; "null" is a page without image, left alone; lines past
   the sixteenth are not read. A name that cannot be loaded leaves its page
   alone and counts in listmissed. */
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
   char line[PATH_MAX + 2], bare[PATH_MAX + 2], name[PATH_MAX];
   int page = 0;
   while (page < NUMTEXPAGES) {
      int r = ReadLine(f, line, sizeof(line));
      if (r < 0)
         break;
      Trimmed(line, bare, sizeof(bare));
      if (r == 0 && bare[0] == '\0')
         continue;
      if (r == 0 && strcmp(bare, "null") == 0) {
         // A page without image.
      } else if (r != 0 || LineName(path, line, name, sizeof(name)) < 0) {
         fprintf(stderr, "Texture name for page %d too long.\n", page);
         listmissed++;
      } else if (LoadTexture(name, page) != 0) {
         listmissed++;
      }
      page++;
   }
   fclose(f);
   return 0;
}

/* SaveTextureList: the 16 page names, CR LF after each, through the safe
   writer. A name holding a line end would read back as two, so such a list
   is not written. */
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
   int r = SafeCommit(&s, failed);
   if (r != 0)
      fprintf(stderr, "Texture List save failed.\n");
   return r;
}
