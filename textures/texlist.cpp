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

/* ReadLine: the next line of f in line (size bytes), without its line end
   (LF, or CR LF as DOS wrote it) and the blanks around it. Returns 0, 1 when
   the line did not fit (the rest of it is passed over), -1 at the end. */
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
   while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t'))
      n--;
   line[n] = '\0';
   int lead = (int)strspn(line, " \t");
   memmove(line, line + lead, n - lead + 1);
   return cut;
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
   when they are not here the name is looked for beside the list. Returns 0,
   or -1 when the name does not fit. */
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
      if (FindCase(out) || !drive)
         return 0;
      rest = strrchr(rest, '/') + 1;
   }
   const char *slash = strrchr(list, '/');
   int folder = slash ? (int)(slash - list) + 1 : 0;
   if (snprintf(out, size, "%.*s%s", folder, list, rest) >= size)
      return -1;
   FindCase(out);
   return 0;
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
   if (f == NULL) {
      fprintf(stderr, "Texture List open failed.\n");
      return 5;
   }
   char line[PATH_MAX + 2], name[PATH_MAX];
   int page = 0;
   while (page < NUMTEXPAGES) {
      int r = ReadLine(f, line, sizeof(line));
      if (r < 0)
         break;
      if (r == 0 && line[0] == '\0')
         continue;
      if (r == 0 && strcmp(line, "null") == 0) {
         // A page without image.
      } else if (r != 0 || ListName(path, line, name, sizeof(name)) != 0) {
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
