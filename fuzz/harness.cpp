// The fuzz harnesses' shared part: scratch files, the state before a load, and the invariants checked after it.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <allegro.h>
#include "harness.h"
#include "formats/assimp.h"
#include "formats/formats.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/shell.h"
#include "shell/ui.h"
#include "textures/textures.h"

int fuzzplacement = 1;

static FILE *realerr;            // the standard error the log was muted from
static char scratch[PATH_MAX];   // the harness's own folder
static int normalsanswer = 1;    // the normals question's next answer, turn about

static int Answer(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1, int c2)
{
   // The load-error alert: "&Resume", never "&Quit".
   if (b1 && strcmp(b1, "&Quit") == 0)
      return 2;
   // A TIM over another page with no free place: load it over, or not.
   if (s1 && strncmp(s1, "The TIM", 7) == 0)
      return fuzzplacement == 2 ? 2 : 1;
   normalsanswer = 3 - normalsanswer;
   return normalsanswer;
}

// The model library's reading has a harness of its own (assimp.cpp): a file
// a reader hands to it (a binary .COB) is refused here at once, so what is
// timed is the reader's own work.
static int NoImport(const char *path, int fd) { return 1; }

// A TIM over another page: each of the three answers in turn.
static int Answer3(const char *, const char *, const char *, const char *, const char *, const char *, int, int, int)
{
   return fuzzplacement;
}

static int NoDialog(DIALOG *d, int focus) { return -1; }
static int NoFile(const char *message, char *path, const char *ext, int size) { return 0; }
static void NoVsync(void) {}
static void NoRest(unsigned int ms) {}

// The scratch folder goes when the fuzzer ends (a crash leaves it, with the input that crashed).
static void RemoveScratch(void)
{
   if (DIR *d = opendir(scratch)) {
      while (dirent *e = readdir(d))
         if (e->d_name[0] != '.') {
            char path[PATH_MAX];
            snprintf(path, sizeof(path), "%s/%s", scratch, e->d_name);
            unlink(path);
         }
      closedir(d);
   }
   rmdir(scratch);
}

void FuzzStart(void)
{
   static int started = 0;
   if (started)
      return;
   started = 1;
   int fd = dup(2);
   realerr = fd >= 0 ? fdopen(fd, "w") : stderr;
   if (!realerr)
      realerr = stderr;
   if (!getenv("VYK_FUZZ_LOG")) {
      FILE *null = fopen("/dev/null", "w");
      if (null)
         stderr = null;
   }
   // A RAM disk where there is one: every input is written as a file.
   const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
   snprintf(scratch, sizeof(scratch), "%s/vykfuzz-XXXXXX", base);
   if (!mkdtemp(scratch))
      FuzzFail("harness", "cannot make its scratch folder");
   atexit(RemoveScratch);

   StartHeadless();
   InitTexturePages();
   edwin[1] = EditWindow{1, 1.0f, 0.0f, 0.0f};
   edwin[2] = EditWindow{2, 1.0f, 0.0f, 0.0f};
   mycamera = Camera{{0.1f, 0.1f, -15.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
   perspzoom = 15.0f;
   ui = UiSeam{Answer, NoDialog, NoFile, NoVsync, NoRest, NULL, Answer3};
   importwork = NoImport;
}

[[noreturn]] void FuzzFail(const char *reader, const char *what)
{
   fprintf(realerr ? realerr : stderr, "\n*** %s: %s\n", reader, what);
   fflush(realerr ? realerr : stderr);
   abort();
}

char *FuzzInput(const uint8_t *data, size_t size, const char *name)
{
   static char path[PATH_MAX];
   snprintf(path, sizeof(path), "%s/%s", scratch, name);
   FILE *f = fopen(path, "wb");
   if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
      FuzzFail("harness", "cannot write the input file");
   return path;
}

void FuzzModelBefore(void)
{
   Model *m = &mymodel;
   m->numverts = MAXVERTS;
   m->numnorms = MAXPOLYS;
   m->numpolys = MAXPOLYS;
   for (int i = 0; i < MAXVERTS; i++)
      m->vert[i] = Vertex{(float)(i % 7), (float)(i % 5), (float)(i % 3), 0.25f, 0.5f, 0.75f};
   for (int i = 0; i < MAXPOLYS; i++) {
      m->norm[i] = Normal{0.0f, 0.0f, -1.0f};
      Poly *p = &m->poly[i];
      memset(p, 0, sizeof(*p));
      p->numverts = MAXPOLYVERTS;
      for (int k = 0; k < MAXPOLYVERTS; k++) {
         // The highest vertices, which a smaller model does not have.
         p->vidx[k] = (short)(MAXVERTS - 1 - (i + k) % 50);
         p->nidx[k] = (short)i;
         p->texvert[k][0] = p->texvert[k][1] = 12.0f;
      }
      p->filling = (short)(i % 3);
      p->texture = (short)(i % NUMTEXPAGES);
      p->colour[0] = p->colour[1] = p->colour[2] = 0.5f;
   }
}

static void CheckModel(const char *reader, const char *when)
{
   const char *fault = ModelFault();
   if (fault) {
      char what[256];
      snprintf(what, sizeof(what), "%s the model breaks its invariant: %s", when, fault);
      FuzzFail(reader, what);
   }
}

static int KnownResult(int r)
{
   return r == 0 || r == 1 || r == 2 || r == 3 || r == 5 || r == 6 || r == 7 || r == 8;
}

void FuzzLoadModel(const char *reader, char *path, int emptied, unsigned pick)
{
   int r = LoadModel(path);
   char what[160];
   if (!KnownResult(r)) {
      snprintf(what, sizeof(what), "result %d is no result code", r);
      FuzzFail(reader, what);
   }
   CheckModel(reader, "after the load");
   if (r != 0 && emptied && (mymodel.numverts != 0 || mymodel.numpolys != 0)) {
      snprintf(what, sizeof(what), "failed with %d but left %d vertices and %d polygons", r, mymodel.numverts,
               mymodel.numpolys);
      FuzzFail(reader, what);
   }
   // A reader that refused the file before touching the model leaves the
   // model set before it, which draws and saves as it always does.
   if (r != 0 && mymodel.numverts == MAXVERTS && mymodel.numpolys == MAXPOLYS)
      return;
   // What the editor does next: re-fit a good load, and draw whatever is there.
   if (r == 0) {
      ResetCamera();
      FitZooms();
   }
   DrawPerspView();
   DrawView(1);
   DrawView(2);
   CheckModel(reader, "after drawing");

   static const char *const exts[4] = {"3DO", "ASC", "COB", "TMD"};
   const char *ext = exts[pick % 4];
   char saved[PATH_MAX];
   snprintf(saved, sizeof(saved), "%s/saved.%s", scratch, ext);
   int numverts = mymodel.numverts, numpolys = mymodel.numpolys;
   int s = SaveModel(saved);
   // A .TMD refuses a value its fields cannot hold, and says which.
   if (s == 9 && strcmp(ext, "TMD") == 0 && strncmp(savenote, "Not saved - ", 12) == 0)
      return;
   if (s != 0) {
      snprintf(what, sizeof(what), "the model loaded cannot be saved as .%s: %d", ext, s);
      FuzzFail(reader, what);
   }
   CheckModel(reader, "after the save");
   // A writer that says its file holds more polygons than a load takes is believed.
   if (savenote[0])
      return;
   s = LoadModel(saved);
   CheckModel(reader, "after loading the saved file");
   // .ASC makes two triangles of every quad and .TMD two packets of a 5 or 6
   // corner polygon, and .TMD drops polygons of fewer than 3 corners.
   int samepolys = strcmp(ext, "3DO") == 0 || strcmp(ext, "COB") == 0;
   if (s != 0 || mymodel.numverts != numverts || (samepolys && mymodel.numpolys != numpolys)) {
      snprintf(what, sizeof(what), "%d vertices and %d polygons saved as .%s load back with %d as %d and %d", numverts,
               numpolys, ext, s, mymodel.numverts, mymodel.numpolys);
      FuzzFail(reader, what);
   }
}

// The pages as they were before the load, to compare a failed load with.
static TexturePage pagesbefore[NUMTEXPAGES];
static BITMAP *bitmapsbefore[NUMTEXPAGES];
static int currbefore;

void FuzzPagesBefore(void)
{
   InitTexturePages();
   currtex = 3;
   for (int i = 0; i < NUMTEXPAGES; i++) {
      snprintf(psxtex[i].name, sizeof(psxtex[i].name), "%s/page%d.bmp", scratch, i);
      clear_to_color(tim[i], makecol(16 * i, 255 - 16 * i, 99));
      pagesbefore[i] = psxtex[i];
      if (!bitmapsbefore[i])
         bitmapsbefore[i] = create_bitmap(256, 256);
      blit(tim[i], bitmapsbefore[i], 0, 0, 0, 0, 256, 256);
   }
   currbefore = currtex;
}

void FuzzPagesAfter(const char *reader, int result)
{
   char what[160];
   // 10: a TIM over another page, not loaded as answered.
   if (!KnownResult(result) && result != 10) {
      snprintf(what, sizeof(what), "result %d is no result code", result);
      FuzzFail(reader, what);
   }
   const char *fault = TexturePagesFault();
   if (fault) {
      snprintf(what, sizeof(what), "the pages break their invariant: %s", fault);
      FuzzFail(reader, what);
   }
   if (result == 0)
      return;
   if (currtex != currbefore)
      FuzzFail(reader, "a failed load changed the current page");
   for (int i = 0; i < NUMTEXPAGES; i++) {
      if (memcmp(&psxtex[i], &pagesbefore[i], sizeof(TexturePage)) != 0)
         FuzzFail(reader, "a failed load changed a page record");
      for (int y = 0; y < 256; y++)
         if (memcmp(tim[i]->line[y], bitmapsbefore[i]->line[y], 256 * 2) != 0)
            FuzzFail(reader, "a failed load changed a page bitmap");
   }
}
