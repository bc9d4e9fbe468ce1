// vykconv: shows what a model file holds, converts models between formats, loads textures into a page and draws a model as either view shows it, without a display.
#include <fcntl.h>
#include <math.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>
#include <allegro.h>
#include "formats/assimp.h"
#include "io/fileio.h"
#include "formats/formats.h"
#include "formats/picture.h"
#include "formats/simplify.h"
#include "formats/tmd.h"
#include "model/model.h"
#include "render/console.h"
#include "render/render.h"
#include "render/vrammap.h"
#include "render/zbpoly3d.h"
#include "shell/shell.h"
#include "textures/textures.h"

/* The edits of convert, in the order given: each the editor's edit of its
   button, made to the whole model. */
enum { EDIT_SCALE = 1, EDIT_TRANSLATE, EDIT_ROTATE, EDIT_MIRROR, EDIT_REVERSEALL, EDIT_CENTER, EDIT_FIT };
struct ModelEdit {
   int kind;        // EDIT_..., the first three XformModel's kinds
   float f[3];      // the factors, distances or degrees; for a mirror f[0] is the axis, 0 x .. 2 z; for a fit
                    // f[0] the size
};
#define MAXEDITS 64
static ModelEdit edits[MAXEDITS];
static int numedits = 0;

static int makenormals = 0;     // answer to the normals question: non-zero = compute them
static int quiet = 0;           // non-zero: the diagnostic log goes nowhere
static int savedstderr = -1;    // the real standard error while the log is muted
static int texpage = -1;        // --page: the page a texture goes to, -1 = page 0
static const char *listpath = NULL;   // --list: the texture list a render or convert loads
static float turny = 0.0f, turnx = 0.0f;   // --turn: degrees about Y and X from the reset camera
static int sizew = 0, sizeh = 0;       // --size: the picture's size, 0 = the view's own
static int editorview = 0;             // --editor: the perspective view's drawing, else the console's

static const char usage[] =
   "usage: vykconv [options] info FILE\n"
   "       vykconv [options] convert IN OUT\n"
   "       vykconv [options] texture IN OUT\n"
   "       vykconv [options] render MODEL OUT.png\n"
   "       vykconv [options] vram LIST OUT.png\n"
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
   "         it (faces split or dropped, triangle pairs joined into quads, how\n"
   "         it was simplified, from what to what and with what error, textures\n"
   "         placed). A file past the editor's limits is refused, after the\n"
   "         counts it holds.\n"
   "convert  loads IN and saves it as OUT; both formats come from the extensions\n"
   "         (.3DO, .ASC, .COB, .TMD, .3DS, and through the model library .OBJ,\n"
   "         .GLTF, .GLB, .PLY, .FBX and every other format it reads; .3DO,\n"
   "         .ASC, .COB, .TMD, .OBJ and .GLTF can be written, the last two with\n"
   "         their .MTL or .BIN and the texture pages they use as PNG files).\n"
   "         Between the two the model can be changed as the editor changes\n"
   "         it, by the edits below, each made to the whole model in the order\n"
   "         given. With --list the texture list's pages and placement are\n"
   "         loaded after IN, and its polygons whose page words name one of\n"
   "         their images go onto that page: a .TMD written then takes its\n"
   "         words from where the list places them. The pictures of a model\n"
   "         read through the model library are fitted to the console: each\n"
   "         scaled whole to fit 256 x 256 texels (--tex-size), made 4-bit\n"
   "         when it has 16 colours or fewer, else 8-bit (--tex-bits), small\n"
   "         ones packed together onto shared pages, each with a CLUT of its\n"
   "         own, and the pages and CLUTs placed where VRAM is free of the\n"
   "         frame buffers and each other. An OUT ending in .TMD then has\n"
   "         those pages beside it as OUT_pN.TIM (N the page) and the texture\n"
   "         list OUT.LST naming them; a model whose pages came from elsewhere\n"
   "         (--list, or a .TMD's own words) writes none.\n"
   "texture  loads the image IN (TIM, BMP, PCX, PNG, JPG, TGA, told by its\n"
   "         bytes; larger than the page, scaled to fit) into a texture page as the\n"
   "         editor does and writes the 256 x 256 page as OUT (.BMP or .PCX).\n"
   "         It goes to page 0 unless --page is given; a TIM lies at its own\n"
   "         VRAM position. An OUT ending in .TIM is the page as a TIM, in its\n"
   "         colour mode with its VRAM and CLUT placement.\n"
   "vram     loads the texture list LIST as the editor does and draws the\n"
   "         VRAM map as the PNG file OUT (1024 x 512, a pixel a word): the\n"
   "         frame buffers in blue, each image in green, each CLUT in yellow\n"
   "         and every problem in red. Each problem (two items over each other,\n"
   "         an image or CLUT over a frame buffer, one running off VRAM, an\n"
   "         image crossing its texture page) is a line on standard output,\n"
   "         and then the exit status is 1.\n"
   "render   draws MODEL as the editor draws it after loading it, with the\n"
   "         camera it then has, and writes the picture as the PNG file OUT:\n"
   "         the console view (the console's drawing rules, at 320 x 240 unless\n"
   "         --size gives another console resolution) or with --editor the\n"
   "         perspective view (200 x 200, the window with its centre dots,\n"
   "         unless --size gives another size, drawn as the full-screen view).\n"
   "\n"
   "options:\n"
   "  --normals     when the model has shaded polygons, compute fresh polygon\n"
   "                normals before saving\n"
   "  --no-normals  keep the normals the model has (the default)\n"
   "  --page N      texture: load into page N (0..15), also a TIM\n"
   "  --object N    a .TMD is read as its object N alone (counted from 0)\n"
   "  --max-polys N a model read through the model library that has more\n"
   "                than N polygons (1..2050) is simplified to N; without it\n"
   "                one over the console's 2050 vertices or polygons is\n"
   "                simplified to 2000 of each\n"
   "  --no-quads    keep the triangles of a model read through the model\n"
   "                library; by default two that make a flat quad become one\n"
   "  --list LST    render, convert: load the texture list LST (each image\n"
   "                onto its page, each TIM at its own VRAM position, then the\n"
   "                placement the list gives)\n"
   "  --tex-bits B  convert: the imported pictures' texels, 4, 8 or 16 bits\n"
   "                (by default 4 for 16 colours or fewer, else 8)\n"
   "  --tex-size N  convert: each imported picture scaled to fit N x N texels\n"
   "                (1..256, the default 256)\n"
   "  --no-dither   convert: the quantised pictures not dithered\n"
   "  --turn Y,X    render: turn the model from the reset camera as a drag in\n"
   "                the view does: Y degrees about the vertical axis and X\n"
   "                about the horizontal one\n"
   "  --size WxH    render: the picture's size; for the console view one of\n"
   "                256, 320, 368, 512, 640 x 240, 480\n"
   "  --console     render: the console view (the default)\n"
   "  --editor      render: the editor's perspective view\n"
   "  -q            no diagnostic log on standard error\n"
   "  --help        this text\n"
   "  --            the end of the options: what follows are names, also one\n"
   "                that begins with \"-\"\n"
   "\n"
   "edits of convert, made to the whole model as the editor's buttons make them\n"
   "with every vertex selected:\n"
   "  --scale X,Y,Z      every vertex's coordinates times X, Y and Z, about the\n"
   "                     origin (\"Scale\"); --scale F times F on all three axes\n"
   "  --rotate X,Y,Z     turned X, Y and Z degrees about the axes through the\n"
   "                     origin (\"Rotate\")\n"
   "  --translate X,Y,Z  moved by X, Y and Z (\"Xlate\")\n"
   "  --mirror AXIS      every vertex's coordinate on AXIS (x, y or z) negated\n"
   "                     and every polygon reversed, so that it still faces out\n"
   "  --reverse-all      every polygon's corners the other way round (\"Rev All\")\n"
   "  --center           moved so that the middle of its bounding box is the\n"
   "                     origin\n"
   "  --fit UNITS        scaled evenly about the origin so that the longest\n"
   "                     side of its bounding box is UNITS model units (a .TMD\n"
   "                     holds 64 of its own to a model unit)"
   "\n"
   "Exit status: 0 on success, the reader's or writer's result code on failure\n"
   "(the reason is printed on standard error), 64 for a usage error, 65 when\n"
   "convert's IN had geometry but gave no polygon to write (points or lines\n"
   "only).\n";

// Words for the result codes of the writers and the image loaders; a failed
// model load says what the editor's status line says.
static const char *ResultText(int code)
{
   switch (code) {
   case 1: return "Unrecognised file extension!";
   case 5: return "File cannot be opened or created.";
   case 8: return "Not a file of that format.";
   case 9: return "The format cannot hold a value of the model.";
   }
   return "Unknown failure.";
}

// The normals question is answered from the command line, never by a person.
static int AnswerNormals(void)
{
   return makenormals;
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
   // A refused save says which value.
   fprintf(stderr, "vykconv: %s %s: %s%s\n", what, path, code == 9 && savenote[0] ? savenote : ResultText(code),
           code == 9 ? "" : loadnote);
   return code;
}

// A save that failed: why, when the safe writer knows it.
static int FailSave(const char *path, int code)
{
   if (code != 5 || safeerrno == 0)
      return Fail("cannot save", path, code);
   char why[PATH_MAX + 64];
   WriteFailText(why, sizeof(why), path);
   fprintf(stderr, "vykconv: %s.\n", why);
   return code;
}

// A load that failed, in the editor's words, with what the reader added.
static int FailLoad(const char *path, int code)
{
   const char *text = LoadFailText(code);
   fprintf(stderr, "vykconv: %s: %s%s\n", path, text ? text : "Cannot load 3D model!", loadnote);
   return code;
}

// An image that did not load: the loader's own words for why.
static int FailTexture(const char *path, int code)
{
   if (texwhy[0] == '\0')
      return Fail("cannot load", path, code);
   fprintf(stderr, "vykconv: cannot load %s: %s\n", path, texwhy);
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

static int progressshown = 0;   // a progress line stands on the terminal

/* TerminalWatch: a load through the model library that takes more than half
   a second shows its stage on a line of the terminal, written over as it
   goes (on the real standard error, also when the log is muted). */
static int TerminalWatch(const char *stage, int permille, double seconds)
{
   if (seconds < 0.5)
      return 0;
   char line[96];
   if (permille >= 0)
      snprintf(line, sizeof(line), "\rvykconv: %s... %d%%\033[K", stage, permille / 10);
   else
      snprintf(line, sizeof(line), "\rvykconv: %s... %d s\033[K", stage, (int)seconds);
   static char shown[sizeof(line)];
   if (progressshown && strcmp(line, shown) == 0)
      return 0;
   strcpy(shown, line);
   ssize_t w = write(savedstderr >= 0 ? savedstderr : 2, line, strlen(line));
   (void)w;
   progressshown = 1;
   return 0;
}

static int Load(const char *path)
{
   progressshown = 0;
   int r = RunOnCopy(LoadModel, path);
   if (progressshown) {
      fputs("\r\033[K", stderr);
      fflush(stderr);
   }
   return r;
}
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

// The words for how a model was simplified.
static const char *SimplifiedHow(int how)
{
   switch (how) {
   case SIMPLIFY_NONE: return "no";
   case SIMPLIFY_KEPT: return "keeping its open edges";
   case SIMPLIFY_MOVED: return "moving its open edges";
   case SIMPLIFY_SLOPPY: return "sloppily";
   }
   return "?";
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
   printf("texture pictures %d\n", s->pictures);
   printf("texture pages packed %d\n", s->fitpages);
   printf("texture pages filled %d\n", s->pages);
   printf("faces split %ld\n", s->split);
   printf("polygons from splits %ld\n", s->pieces);
   printf("points, lines and faces without area dropped %ld\n", s->dropped);
   printf("texture corners clamped %ld\n", s->clamped);
   printf("triangle pairs joined into quads %ld\n", s->joined);
   printf("simplified %s\n", SimplifiedHow(s->simplified));
   // What the simplifier was given and what it came to, when it ran.
   if (s->simplified) {
      printf("simplified from polygons %ld vertices %ld\n", s->polys, s->verts);
      printf("simplified to polygons %ld vertices %ld\n", s->simplepolys, s->simpleverts);
      printf("simplification error %g\n", s->error);
   }
}

static int Info(const char *path)
{
   tmdstats.walked = 0;
   importstats.walked = 0;
   int r = Load(path);
   if (r != 0) {
      // A file past the model's limits: what it holds, then why it is refused.
      if ((r == 6 || r == 7) && tmdstats.walked) {
         printf("vertices %ld\n", tmdstats.verts);
         printf("normals %ld\n", tmdstats.filenorms);
         printf("polygons %d\n", tmdstats.polygons);
         PrintTmdStats();
      } else if ((r == 6 || r == 7) && importstats.walked) {
         printf("vertices %ld\n", importstats.verts);
         printf("polygons %ld\n", importstats.polys);
         PrintImportStats();
      }
      fflush(stdout);
      return FailLoad(path, r);
   }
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

/* FitModel: every vertex scaled evenly about the origin, so that the
   longest side of the model's bounding box is size; a model of no extent
   stays as it is. */
static void FitModel(float size)
{
   int n = VertsInUse();
   if (n == 0)
      return;
   float lo[3], hi[3];
   for (int k = 0; k < 3; k++)
      lo[k] = hi[k] = (&mymodel.vert[0].x)[k];
   for (int i = 1; i < n; i++)
      for (int k = 0; k < 3; k++) {
         float v = (&mymodel.vert[i].x)[k];
         lo[k] = v < lo[k] ? v : lo[k];
         hi[k] = v > hi[k] ? v : hi[k];
      }
   double side = 0.0;
   for (int k = 0; k < 3; k++)
      side = fmax(side, (double)hi[k] - lo[k]);
   if (!(side > 0.0) || !isfinite(side)) {
      fprintf(stderr, "vykconv: --fit: the model has no size to scale\n");
      return;
   }
   float f[3];
   f[0] = f[1] = f[2] = (float)(size / side);
   SelectAllVerts();
   XformModel(EDIT_SCALE, f);
}

/* ApplyEdits: the edits of the command line to the model just loaded, as
   the editor makes them with every vertex selected (Shift+Space). */
static void ApplyEdits(void)
{
   for (int i = 0; i < numedits; i++) {
      const ModelEdit *e = &edits[i];
      switch (e->kind) {
      case EDIT_SCALE:
      case EDIT_TRANSLATE:
      case EDIT_ROTATE:
         SelectAllVerts();
         XformModel(e->kind, e->f);
         break;
      case EDIT_MIRROR:
         MirrorModel((int)e->f[0]);
         break;
      case EDIT_REVERSEALL:
         ReverseAllPolys();
         break;
      case EDIT_CENTER:
         CenterModel();
         break;
      case EDIT_FIT:
         FitModel(e->f[0]);
         break;
      }
   }
   numselected = 0;
}

/* DroppedAll: the file had geometry, but none of it became a polygon
   (points, lines, sprites): converting it would write an empty model. A
   file of vertices alone, as a .3DO can be, is a model like any other. */
static long DroppedAll(void)
{
   if (mymodel.numpolys > 0)
      return 0;
   long dropped = 0;
   if (importstats.walked)
      dropped += importstats.dropped;
   if (tmdstats.walked)
      dropped += tmdstats.lines + tmdstats.sprites;
   return dropped;
}

/* LoadList: the texture list as the editor loads it, every picture of it:
   a picture without its textures would pass for the model's. */
static int LoadList(const char *path)
{
   MuteLog();
   int r = LoadTextureList(path);
   RestoreLog();
   if (r != 0)
      return Fail("cannot load", path, r);
   if (listmissed > 0) {
      fprintf(stderr, "vykconv: %s: %d of its pictures cannot be loaded\n", path, listmissed);
      return 5;
   }
   return 0;
}

/* SavePages: beside a .TMD, the pages the import filled as TIMs and the
   list naming them, said on standard error; 0, or the code to exit with. */
static int SavePages(const char *out)
{
   if (strcasecmp(FileExtension(out), ".TMD") != 0)
      return 0;
   static char tims[NUMTEXPAGES][PATH_MAX];
   char list[PATH_MAX];
   int n = ImportedPageFiles(out, tims, list, sizeof(list));
   if (n == 0)
      return 0;
   safeerrno = 0;
   MuteLog();
   int r = SaveImportedPages(out);
   RestoreLog();
   if (r != 0) {
      fprintf(stderr, "vykconv: %s: %s\n", out, texwhy);
      return r;
   }
   for (int i = 0; i < NUMTEXPAGES; i++) {
      if (!tims[i][0])
         continue;
      const TexturePage *t = &psxtex[i];
      int w, h;
      PageTexelSize(i, &w, &h);
      char clutat[48] = "";
      if (PageBits(t->mode) != 15)
         snprintf(clutat, sizeof(clutat), ", CLUT of %d row%s at (%d, %d)", PageClutRows(i),
                  PageClutRows(i) > 1 ? "s" : "", t->clutx, t->cluty);
      fprintf(stderr, "vykconv: %s: page %d, %d x %d texels at %d bits at VRAM (%d, %d)%s\n", tims[i], i, w, h,
              PageBits(t->mode), t->vramx, t->vramy, clutat);
   }
   fprintf(stderr, "vykconv: %s: the list of its %d texture page%s\n", list, n, n > 1 ? "s" : "");
   return 0;
}

static int Convert(const char *in, const char *out)
{
   tmdstats.walked = 0;
   importstats.walked = 0;
   int r = Load(in);
   if (r != 0)
      return FailLoad(in, r);
   if (long dropped = DroppedAll()) {
      fprintf(stderr, "vykconv: %s: no polygons to write (%ld points, lines and faces without area passed over)\n",
              in, dropped);
      return 65;
   }
   if (listpath && (r = LoadList(listpath)) != 0)
      return r;
   if (loadwarn[0])
      fprintf(stderr, "vykconv: %s: %s\n", in, loadwarn);
   ApplyEdits();
   if (importstats.walked && importstats.simplified)
      fprintf(stderr, "vykconv: %s: simplified from %ld to %d polygons and %d vertices (%s), error %.2g%% of its size\n",
              in, importstats.polys, mymodel.numpolys, mymodel.numverts, SimplifiedHow(importstats.simplified),
              100.0 * importstats.error);
   int linked = LinkedTarget(out);
   safeerrno = 0;
   r = Save(out);
   if (r != 0)
      return FailSave(out, r);
   if (linked)
      fprintf(stderr, "vykconv: %s: its other links keep the old file.\n", out);
   // A file holding more polygons than a load takes is saved, and said so.
   if (savenote[0])
      fprintf(stderr, "vykconv: %s: %s\n", out, savenote);
   return SavePages(out);
}

/* Texture: an image into a page as the editor loads it, and the page written out. */
static int Texture(const char *in, const char *out)
{
   for (int i = 0; i < NUMTEXPAGES; i++)
      if (!tim[i])
         return Fail("cannot load", in, 5);
   currtex = texpage < 0 ? 0 : texpage;
   MuteLog();
   int r = LoadTexture(in, currtex);
   RestoreLog();
   if (r != 0)
      return FailTexture(in, r);
   safeerrno = 0;
   MuteLog();
   r = SavePageImage(out, currtex);
   RestoreLog();
   if (r != 0)
      return FailSave(out, r);
   return 0;
}


/* VramMap: the list's VRAM drawn a pixel a word as a PNG, its problems one
   a line on standard output; 1 when there are any. */
static int VramMap(const char *list, const char *out)
{
   int r = LoadList(list);
   if (r != 0)
      return r;
   BITMAP *picture = create_bitmap_ex(16, VRAMW, VRAMH);
   if (!picture)
      return Fail("cannot draw", out, 5);
   clear_bitmap(picture);
   DrawVramMap(picture, 0, 0, VRAMW, VRAMH);
   SafeFile f;
   safeerrno = 0;
   if (!SafeCreate(&f, out)) {
      destroy_bitmap(picture);
      return FailSave(out, 5);
   }
   int failed = WriteBitmapPicture(f.f, picture, VRAMW, VRAMH) != 0;
   destroy_bitmap(picture);
   if (SafeCommit(&f, failed) != 0)
      return FailSave(out, 5);
   VramProblem p[MAXVRAMPROBLEMS];
   int n = VramProblems(p, MAXVRAMPROBLEMS);
   for (int i = 0; i < n && i < MAXVRAMPROBLEMS; i++) {
      char line[96];
      VramProblemText(&p[i], line, sizeof(line));
      printf("%s\n", line);
   }
   if (n > MAXVRAMPROBLEMS)
      printf("and %d more\n", n - MAXVRAMPROBLEMS);
   return n > 0 ? 1 : 0;
}

/* Render: the model loaded as the editor loads it (the camera fitted),
   turned, and drawn by either view into a picture of the size asked for,
   written as PNG through the safe writer. */
static int Render(const char *model, const char *out)
{
   int r = Load(model);
   if (r != 0)
      return FailLoad(model, r);
   if (listpath && (r = LoadList(listpath)) != 0)
      return r;
   ResetCamera();
   // The library's angles are 256 a turn.
   myinst.roty += turny * 256.0f / 360.0f;
   myinst.rotx += turnx * 256.0f / 360.0f;

   int w = sizew ? sizew : editorview ? 200 : 320, h = sizeh ? sizeh : editorview ? 200 : 240;
   BITMAP *picture = create_bitmap_ex(16, w, h);
   if (!picture)
      return Fail("cannot draw", out, 5);
   if (editorview) {
      if (!zb::zbuffer || zb::zbuffer->w < w || zb::zbuffer->h < h)
         zb::zbuffer = zb::create_zbuffer(w > 800 ? w : 800, h > 600 ? h : 600);
      if (!zb::zbuffer || DrawPerspFrame(picture, w == 200 && h == 200) != 0)
         return Fail("cannot draw", out, 5);
   } else {
      static unsigned short vram[VRAMW * VRAMH];
      BuildVram(vram);
      ConsoleSettings s;
      ConsoleDefaults(&s);
      s.width = w;
      s.height = h;
      if (DrawConsoleView(&s, vram, picture) < 0)
         return Fail("cannot draw", out, 5);
   }
   safeerrno = 0;
   r = SaveBitmapPng(out, picture);
   destroy_bitmap(picture);
   return r != 0 ? FailSave(out, r) : 0;
}

/* ParsePair: "A<sep>B" as two numbers, the whole text; 0 when it is not. */
static int ParsePair(const char *text, char sep, double *a, double *b)
{
   char *end;
   *a = strtod(text, &end);
   if (end == text || *end != sep)
      return 0;
   const char *second = end + 1;
   *b = strtod(second, &end);
   return end != second && *end == '\0';
}

/* ParseNumbers: "A,B,C" as three finite numbers into f, each read as a
   dialog field of the editor reads it (as a float), the whole text; with
   one set, also a single number for all three. Returns 0 when it is not. */
static int ParseNumbers(const char *text, int one, float f[3])
{
   const char *at = text;
   int n = 0;
   for (;;) {
      char *end;
      f[n] = strtof(at, &end);
      if (end == at || !isfinite(f[n]))
         return 0;
      at = end;
      if (*at != ',' || n == 2)
         break;
      at++;
      n++;
   }
   if (*at != '\0')
      return 0;
   if (n == 0 && one) {
      f[1] = f[2] = f[0];
      return 1;
   }
   return n == 2;
}

// AddEdit: one more edit of the command line; 0 (said why) when there are too many.
static int AddEdit(int kind, const float *f)
{
   if (numedits == MAXEDITS) {
      fprintf(stderr, "vykconv: at most %d edits\n", MAXEDITS);
      return 0;
   }
   ModelEdit *e = &edits[numedits++];
   e->kind = kind;
   for (int k = 0; k < 3; k++)
      e->f[k] = f ? f[k] : 0.0f;
   return 1;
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
      } else if (strcmp(a, "--max-polys") == 0) {
         char *end;
         long n = i + 1 < argc ? strtol(argv[i + 1], &end, 10) : -1;
         if (i + 1 >= argc || *argv[i + 1] == '\0' || *end != '\0' || n < 1 || n > MAXPOLYS) {
            fprintf(stderr, "vykconv: --max-polys takes a polygon count 1..%d\n", MAXPOLYS);
            return Usage();
         }
         importmaxpolys = n;
         i++;
      } else if (strcmp(a, "--no-quads") == 0)
         importquads = 0;
      else if (strcmp(a, "--no-dither") == 0)
         importdither = 0;
      else if (strcmp(a, "--tex-bits") == 0 || strcmp(a, "--tex-size") == 0) {
         int bits = a[6] == 'b';
         char *end;
         long n = i + 1 < argc ? strtol(argv[i + 1], &end, 10) : -1;
         if (i + 1 >= argc || *argv[i + 1] == '\0' || *end != '\0' ||
             (bits ? n != 4 && n != 8 && n != 16 : n < 1 || n > FITSIDE)) {
            fprintf(stderr, bits ? "vykconv: --tex-bits takes 4, 8 or 16\n" : "vykconv: --tex-size takes 1..%d\n", FITSIDE);
            return Usage();
         }
         *(bits ? &importtexbits : &importtexside) = (int)n;
         i++;
      } else if (strcmp(a, "--fit") == 0) {
         char *end;
         double n = i + 1 < argc ? strtod(argv[i + 1], &end) : -1.0;
         if (i + 1 >= argc || *argv[i + 1] == '\0' || *end != '\0' || !(n > 0.0 && n <= 1e6)) {
            fprintf(stderr, "vykconv: --fit takes a size in model units, above 0\n");
            return Usage();
         }
         float f[3] = {(float)n, 0.0f, 0.0f};
         if (!AddEdit(EDIT_FIT, f))
            return Usage();
         i++;
      }
      else if (strcmp(a, "--list") == 0) {
         if (i + 1 >= argc || *argv[i + 1] == '\0') {
            fprintf(stderr, "vykconv: --list takes the path of a texture list\n");
            return Usage();
         }
         listpath = argv[++i];
      }
      else if (strcmp(a, "--turn") == 0) {
         double y, x;
         if (i + 1 >= argc || !ParsePair(argv[i + 1], ',', &y, &x) || !(fabs(y) <= 1e6 && fabs(x) <= 1e6)) {
            fprintf(stderr, "vykconv: --turn takes two angles in degrees, Y,X\n");
            return Usage();
         }
         turny = (float)y;
         turnx = (float)x;
         i++;
      } else if (strcmp(a, "--size") == 0) {
         double w, h;
         if (i + 1 >= argc || !ParsePair(argv[i + 1], 'x', &w, &h) || w != floor(w) || h != floor(h) || w < 1 ||
             h < 1 || w > 4096 || h > 4096) {
            fprintf(stderr, "vykconv: --size takes a size WxH, 1 to 4096 pixels a side\n");
            return Usage();
         }
         sizew = (int)w;
         sizeh = (int)h;
         i++;
      } else if (strcmp(a, "--scale") == 0 || strcmp(a, "--rotate") == 0 || strcmp(a, "--translate") == 0) {
         int kind = a[2] == 's' ? EDIT_SCALE : a[2] == 'r' ? EDIT_ROTATE : EDIT_TRANSLATE;
         float f[3];
         if (i + 1 >= argc || !ParseNumbers(argv[i + 1], kind == EDIT_SCALE, f)) {
            fprintf(stderr, "vykconv: %s takes three numbers X,Y,Z%s\n", a, kind == EDIT_SCALE ? ", or one for all" : "");
            return Usage();
         }
         if (!AddEdit(kind, f))
            return Usage();
         i++;
      } else if (strcmp(a, "--mirror") == 0) {
         const char *axis = i + 1 < argc ? argv[i + 1] : "";
         int k = strcasecmp(axis, "x") == 0 ? 0 : strcasecmp(axis, "y") == 0 ? 1 : strcasecmp(axis, "z") == 0 ? 2 : -1;
         if (k < 0) {
            fprintf(stderr, "vykconv: --mirror takes an axis, x, y or z\n");
            return Usage();
         }
         float f[3] = {(float)k, 0.0f, 0.0f};
         if (!AddEdit(EDIT_MIRROR, f))
            return Usage();
         i++;
      } else if (strcmp(a, "--reverse-all") == 0 || strcmp(a, "--center") == 0) {
         if (!AddEdit(a[2] == 'r' ? EDIT_REVERSEALL : EDIT_CENTER, NULL))
            return Usage();
      } else if (strcmp(a, "--console") == 0)
         editorview = 0;
      else if (strcmp(a, "--editor") == 0)
         editorview = 1;
      else if (a[0] == '-' && a[1] != '\0') {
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
   asknormals = AnswerNormals;
   if (isatty(2))
      importwatch = TerminalWatch;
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

   if (numedits > 0 && !(numargs == 3 && strcmp(args[0], "convert") == 0)) {
      fprintf(stderr, "vykconv: the edits are options of convert\n");
      return Usage();
   }
   if (numargs == 2 && strcmp(args[0], "info") == 0)
      return Info(args[1]);
   if (numargs == 3 && strcmp(args[0], "convert") == 0)
      return Convert(args[1], args[2]);
   if (numargs == 3 && strcmp(args[0], "texture") == 0)
      return Texture(args[1], args[2]);
   if (numargs == 3 && strcmp(args[0], "vram") == 0)
      return VramMap(args[1], args[2]);
   if (numargs == 3 && strcmp(args[0], "render") == 0) {
      if (!editorview && sizew && !ConsoleResolution(sizew, sizeh)) {
         fprintf(stderr, "vykconv: the console view is 256, 320, 368, 512 or 640 x 240 or 480\n");
         return Usage();
      }
      return Render(args[1], args[2]);
   }
   return Usage();
}
