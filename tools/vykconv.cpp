// vykconv: shows what a model file holds, converts models between formats, and loads textures into a page, without a display.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <allegro.h>
#include "formats/assimp.h"
#include "formats/fileio.h"
#include "formats/formats.h"
#include "formats/tmd.h"
#include "model/model.h"
#include "shell/shell.h"
#include "shell/ui.h"
#include "textures/textures.h"

static int makenormals = 0;     // answer to the normals question: non-zero = compute them
static int quiet = 0;           // non-zero: the diagnostic log goes nowhere
static int savedstderr = -1;    // the real standard error while the log is muted
static int texpage = -1;        // --page: the page a texture goes to, -1 = the TIM's own slot

static const char usage[] =
   "usage: vykconv [options] info FILE\n"
   "       vykconv [options] convert IN OUT\n"
   "       vykconv [options] texture IN OUT\n"
   "\n"
   "info     prints the vertex, normal and polygon counts of FILE and how many\n"
   "         polygons have each filling (and each console property, when any\n"
   "         polygon has one: semi-transparent, unlit, two-sided); for a .TMD\n"
   "         also how many packets of each kind its objects hold, how many\n"
   "         lines and sprites were passed over (the editor keeps polygons),\n"
   "         skipped (kinds the editor does not read) or dropped (indices\n"
   "         outside the object), and each object with its counts; for a file\n"
   "         read through the model library also what the library reported\n"
   "         (meshes, faces by corners, materials, textures) and what became of\n"
   "         it (faces split or dropped, textures placed, scale).\n"
   "convert  loads IN and saves it as OUT; both formats come from the extensions\n"
   "         (.3DO, .ASC, .COB, .TMD, .3DS, and through the model library .OBJ,\n"
   "         .GLTF, .GLB, .PLY, .FBX and every other format it reads; .3DO,\n"
   "         .ASC, .COB, .TMD, .OBJ and .GLTF can be written, the last two with\n"
   "         their .MTL or .BIN and the texture pages they use as PNG files).\n"
   "texture  loads the image IN (.TIM, .BMP, .PCX) into a texture page as the\n"
   "         editor does and writes the 256 x 256 page as OUT (.BMP or .PCX).\n"
   "         A TIM goes to the page of its own VRAM position unless --page\n"
   "         is given. An OUT ending in .TIM is the page as a TIM, in its\n"
   "         colour mode with its VRAM and CLUT placement.\n"
   "\n"
   "options:\n"
   "  --normals     when the model has shaded polygons, compute fresh polygon\n"
   "                normals before saving\n"
   "  --no-normals  keep the normals the model has (the default)\n"
   "  --page N      texture: load into page N (0..15), also a TIM\n"
   "  --object N    a .TMD is read as its object N alone (counted from 0)\n"
   "  -q            no diagnostic log on standard error\n"
   "  --help        this text\n"
   "\n"
   "Exit status: 0 on success, the reader's or writer's result code on failure\n"
   "(the reason is printed on standard error), 64 for a usage error.\n";

// Words for the result codes of the writers and the image loaders; a failed
// model load says what the editor's status line says.
static const char *ResultText(int code)
{
   switch (code) {
   case 1: return "Unrecognised file extension!";
   case 5: return "File cannot be opened or created.";
   case 8: return "Not a file of that format.";
   }
   return "Unknown failure.";
}

// The normals question is answered from the command line, never by a person.
static int AnswerAlert(const char *s1, const char *s2, const char *s3,
                       const char *b1, const char *b2, int c1, int c2)
{
   return makenormals ? 1 : 2;
}

// The TIM placement question: the first answer is the TIM's own slot, the second the page given.
static int AnswerPlacement(const char *s1, const char *s2, const char *s3,
                           const char *b1, const char *b2, int c1, int c2)
{
   return texpage < 0 ? 1 : 2;
}

static void MuteLog(void)
{
   if (!quiet)
      return;
   fflush(stderr);
   savedstderr = dup(2);
   int devnull = open("/dev/null", O_WRONLY);
   if (devnull >= 0) {
      dup2(devnull, 2);
      close(devnull);
   }
}

static void RestoreLog(void)
{
   if (savedstderr < 0)
      return;
   fflush(stderr);
   dup2(savedstderr, 2);
   close(savedstderr);
   savedstderr = -1;
}

static int Fail(const char *what, const char *path, int code)
{
   fprintf(stderr, "vykconv: %s %s: %s%s\n", what, path, ResultText(code), loadnote);
   return code;
}

// A load that failed, in the editor's words, with what the reader added.
static int FailLoad(const char *path, int code)
{
   const char *text = LoadResultText(code);
   fprintf(stderr, "vykconv: %s: %s%s\n", path, text ? text : "Cannot load 3D model!", loadnote);
   return code;
}

// The image loaders share the codes but for 6.
static int FailTexture(const char *what, const char *path, int code)
{
   if (code != 6)
      return Fail(what, path, code);
   fprintf(stderr, "vykconv: %s %s: TIM colour mode not supported.\n", what, path);
   return code;
}

// The readers and writers take a path buffer of their own, as the editor's
// (main has refused a path that does not fit).
static int RunOnCopy(int (*fn)(char *), const char *path)
{
   char name[PATH_MAX];
   snprintf(name, sizeof(name), "%s", path);
   MuteLog();
   int r = fn(name);
   RestoreLog();
   return r;
}

static int Load(const char *path) { return RunOnCopy(LoadModel, path); }
static int Save(const char *path) { return RunOnCopy(SaveModel, path); }

// The packet tally of the TMD just read, and each object read with its own.
static void PrintTmdStats(void)
{
   printf("objects %d\n", tmdstats.objects);
   printf("objects read %d\n", tmdstats.read);
   printf("file normals %ld\n", tmdstats.filenorms);
   printf("packets %d\n", tmdstats.packets);
   for (int k = 0; k < NUMTMDKINDS; k++)
      printf("%s %d\n", TmdKindName(k), tmdstats.kind[k]);
   printf("semi-transparent packets %d\n", tmdstats.semitrans);
   printf("two-sided packets %d\n", tmdstats.twosided);
   printf("unlit by the mode alone %d\n", tmdstats.modeunlit);
   printf("lines %d\n", tmdstats.lines);
   printf("sprites %d\n", tmdstats.sprites);
   printf("skipped %d\n", tmdstats.skipped);
   printf("dropped %d\n", tmdstats.dropped);
   for (int i = 0; i < tmdstats.read; i++) {
      const TmdObjectStats *o = &tmdstats.object[i];
      printf("object %d: vertices %ld normals %ld packets %d polygons %d lines %d sprites %d skipped %d dropped %d\n",
             tmdstats.first + i, o->verts, o->norms, o->packets, o->polygons, o->lines, o->sprites, o->skipped,
             o->dropped);
   }
}

// What the model library reported of the file just read, and what became of it.
static void PrintImportStats(void)
{
   const ImportStats *s = &importstats;
   printf("library meshes %d\n", s->meshes);
   printf("meshes placed %d\n", s->placed);
   for (int n = 1; n < CORNERKINDS - 1; n++)
      printf("faces of %d corner%s %ld\n", n, n > 1 ? "s" : "", s->faces[n]);
   printf("faces of more corners %ld\n", s->faces[CORNERKINDS - 1]);
   printf("library materials %d\n", s->materials);
   printf("library textures %d\n", s->textures);
   printf("texture pages filled %d\n", s->pages);
   printf("faces split %ld\n", s->split);
   printf("polygons from splits %ld\n", s->pieces);
   printf("points, lines and faces without area dropped %ld\n", s->dropped);
   printf("scale %g\n", s->scale);
}

static int Info(const char *path)
{
   tmdstats.walked = 0;
   importstats.walked = 0;
   int r = Load(path);
   if (r != 0)
      return FailLoad(path, r);
   int solid = 0, grad = 0, texture = 0, other = 0, semitrans = 0, unlit = 0, twosided = 0;
   for (int i = 0; i < mymodel.numpolys; i++) {
      semitrans += mymodel.poly[i].semitrans != 0;
      unlit += mymodel.poly[i].unlit != 0;
      twosided += mymodel.poly[i].twosided != 0;
      switch (mymodel.poly[i].filling) {
      case 0: solid++; break;
      case 1: grad++; break;
      case 2: texture++; break;
      default: other++; break;
      }
   }
   printf("vertices %d\n", mymodel.numverts);
   printf("normals %d\n", mymodel.numnorms);
   printf("polygons %d\n", mymodel.numpolys);
   printf("solid %d\n", solid);
   printf("colour grad %d\n", grad);
   printf("texture %d\n", texture);
   printf("other %d\n", other);
   // The console's own properties only where a model has them, as most do not.
   if (semitrans + unlit + twosided > 0) {
      printf("semi-transparent %d\n", semitrans);
      printf("unlit %d\n", unlit);
      printf("two-sided %d\n", twosided);
   }
   if (tmdstats.walked)
      PrintTmdStats();
   if (importstats.walked)
      PrintImportStats();
   return 0;
}

static int Convert(const char *in, const char *out)
{
   int r = Load(in);
   if (r != 0)
      return FailLoad(in, r);
   int linked = LinkedTarget(out);
   r = Save(out);
   if (r != 0)
      return Fail("cannot save", out, r);
   if (linked)
      fprintf(stderr, "vykconv: %s: its other links keep the old file.\n", out);
   // A file holding more polygons than a load takes is saved, and said so.
   if (savenote[0])
      fprintf(stderr, "vykconv: %s: %s\n", out, savenote);
   return 0;
}

/* Texture: an image into a page as the editor loads it, and the page written out. */
static int Texture(const char *in, const char *out)
{
   for (int i = 0; i < NUMTEXPAGES; i++)
      if (!tim[i])
         return FailTexture("cannot load", in, 5);
   currtex = texpage < 0 ? 0 : texpage;
   ui.alert = AnswerPlacement;
   MuteLog();
   int r = LoadTexture(in, currtex);
   RestoreLog();
   if (r != 0)
      return FailTexture("cannot load", in, r);
   // The placement answer may have made the TIM's own slot current.
   MuteLog();
   r = SavePageImage(out, currtex);
   RestoreLog();
   if (r != 0)
      return FailTexture("cannot save", out, r);
   return 0;
}

static int Usage(void)
{
   fputs(usage, stderr);
   return 64;
}

int main(int argc, char **argv)
{
   const char *args[3];
   int numargs = 0, options = 1;
   for (int i = 1; i < argc; i++) {
      const char *a = argv[i];
      // After "--" every argument is a name, one that begins with "-" too.
      if (!options || a[0] != '-' || a[1] == '\0') {
         if (numargs == 3)
            return Usage();
         args[numargs++] = a;
      } else if (strcmp(a, "--") == 0) {
         options = 0;
      } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
         fputs(usage, stdout);
         return 0;
      } else if (strcmp(a, "--normals") == 0)
         makenormals = 1;
      else if (strcmp(a, "--no-normals") == 0)
         makenormals = 0;
      else if (strcmp(a, "-q") == 0)
         quiet = 1;
      else if (strcmp(a, "--page") == 0) {
         char *end;
         long n = i + 1 < argc ? strtol(argv[i + 1], &end, 10) : -1;
         if (i + 1 >= argc || *argv[i + 1] == '\0' || *end != '\0' || n < 0 || n >= NUMTEXPAGES) {
            fprintf(stderr, "vykconv: --page takes a page number 0..15\n");
            return Usage();
         }
         texpage = (int)n;
         i++;
      } else if (strcmp(a, "--object") == 0) {
         char *end;
         long n = i + 1 < argc ? strtol(argv[i + 1], &end, 10) : -1;
         if (i + 1 >= argc || *argv[i + 1] == '\0' || *end != '\0' || n < 0 || n >= TMDMAXOBJECTS) {
            fprintf(stderr, "vykconv: --object takes an object number 0..%d\n", TMDMAXOBJECTS - 1);
            return Usage();
         }
         tmdobject = (int)n;
         i++;
      }
      else {
         fprintf(stderr, "vykconv: unknown option %s\n", a);
         return Usage();
      }
   }
   // The readers and writers take paths of up to PATH_MAX - 1 characters, as the editor does.
   for (int i = 1; i < numargs; i++)
      if (strlen(args[i]) >= PATH_MAX) {
         fprintf(stderr, "vykconv: %.40s...: File name too long! (%d characters at most)\n", args[i], PATH_MAX - 1);
         return 5;
      }
   ui.alert = AnswerAlert;
   // Pages in memory, without a screen, in the 16-bit colour of the editor's
   // screen (red in the top five bits): images load into them as the editor
   // loads them, a model's textures land there and the .OBJ and .GLTF
   // writers save them beside the model. Textured .TMD packets take their
   // page and CLUT words from the pages as the editor starts with them.
   StartHeadlessLibrary();
   InitTexturePages();
   for (int i = 0; i < NUMTEXPAGES; i++) {
      tim[i] = create_bitmap_ex(16, 256, 256);
      if (tim[i])
         clear_bitmap(tim[i]);
   }

   if (numargs == 2 && strcmp(args[0], "info") == 0)
      return Info(args[1]);
   if (numargs == 3 && strcmp(args[0], "convert") == 0)
      return Convert(args[1], args[2]);
   if (numargs == 3 && strcmp(args[0], "texture") == 0)
      return Texture(args[1], args[2]);
   return Usage();
}
