// Format dispatch by file extension, and the .3DO text model reader and writer.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include "formats.h"
#include "textmodel.h"
#include "assimp.h"
#include "../model/model.h"
#include "../textures/textures.h"

/* One entry per extension the editor knows. A reader or writer that is not
   there (yet, or ever: there is no binary .3DS writer) makes the extension
   unrecognised for that direction. A row without an extension takes every
   extension its lookup accepts; it comes after the editor's own rows, so
   those keep the extensions both know (.3DS, .COB). */
struct ModelFormat {
   const char *ext;              // upper case, with the dot; NULL: those `takes` accepts
   int (*load)(char *path);
   int (*save)(char *path);
   int (*takes)(const char *ext);
   void (*list)(char *list, int size);   // what `takes` accepts, "A;B;", for the file selector
   int (*unfit)(void);           // 0 when the format holds the model's values, else the save's refusal; NULL: it holds any
};

static const ModelFormat modelformats[] = {
   {".3DO", Load3DO, Save3DO, NULL, NULL, NULL},
   {".ASC", Load3DS, Save3DS, NULL, NULL, NULL},
   {".COB", LoadCOB, SaveCOB, NULL, NULL, NULL},
   {".TMD", LoadTMD, SaveTMD2, NULL, NULL, TmdUnfit},
   {".3DS", Load3DSbin, NULL, NULL, NULL, NULL},
   {".OBJ", LoadAssimp, SaveOBJ, NULL, NULL, NULL},
   {".GLTF", LoadAssimp, SaveGLTF, NULL, NULL, NULL},
   {NULL, LoadAssimp, NULL, AssimpReadsExtension, AssimpExtensions, NULL},
};

char savenote[80];
char loadnote[80];
char loadwhy[128];
char loadwarn[128];
float savefit;

void NoteFileCounts(int verts, int polys)
{
   if (verts > MAXVERTS && polys > MAXPOLYS)
      snprintf(savenote, sizeof(savenote), "Saved, but %d vertices and %d polygons are too many to load!",
               verts, polys);
   else if (verts > MAXVERTS)
      snprintf(savenote, sizeof(savenote), "Saved, but the file holds %d vertices: more than a load takes (%d)!",
               verts, MAXVERTS);
   else if (polys > MAXPOLYS)
      snprintf(savenote, sizeof(savenote), "Saved, but the file holds %d polygons: more than a load takes (%d)!",
               polys, MAXPOLYS);
}

void NoteFilePolys(int polys)
{
   NoteFileCounts(0, polys);
}

#define NUMMODELFORMATS (int)(sizeof(modelformats) / sizeof(modelformats[0]))

/* FindFormat: the format of path's extension, compared without regard to
   case ("model.3do" is a .3DO), or NULL. The path is left as given: on a
   case-sensitive file system it names the file, and the file selector opens
   on it next time. */
static const ModelFormat *FindFormat(const char *path)
{
   const char *ext = FileExtension(path);
   fprintf(stderr, "ext is %s\n", ext);

   for (int i = 0; i < NUMMODELFORMATS; i++) {
      const ModelFormat *f = &modelformats[i];
      if (f->ext ? strcasecmp(ext, f->ext) == 0 : f->takes(ext))
         return f;
   }
   return NULL;
}

// Whether ext is one of the entries of list ("3DO;ASC").
static int InList(const char *list, const char *ext)
{
   size_t n = strlen(ext);
   for (const char *e = list; *e;) {
      const char *end = strchr(e, ';');
      size_t len = end ? (size_t)(end - e) : strlen(e);
      if (len == n && strncmp(e, ext, n) == 0)
         return 1;
      e += end ? len + 1 : len;
   }
   return 0;
}

// AddToList: ext appended to list (size bytes) unless it is there already or does not fit.
static void AddToList(char *list, int size, const char *ext)
{
   int used = (int)strlen(list);
   if (ext[0] == '\0' || InList(list, ext) || used + (int)strlen(ext) + 2 > size)
      return;
   snprintf(list + used, size - used, "%s%s", used ? ";" : "", ext);
}

/* Filter: the file selector's list of the extensions that load (or save),
   from the table, a lookup row's whole list included. */
static const char *Filter(char *list, int size, int saving)
{
   list[0] = '\0';
   for (int i = 0; i < NUMMODELFORMATS; i++) {
      const ModelFormat *f = &modelformats[i];
      if ((saving ? f->save : f->load) == NULL)
         continue;
      if (f->ext) {
         AddToList(list, size, f->ext + 1);
         continue;
      }
      char more[1024];
      f->list(more, sizeof(more));
      for (char *e = strtok(more, ";"); e; e = strtok(NULL, ";"))
         AddToList(list, size, e);
   }
   return list;
}

const char *ModelLoadFilter(void)
{
   static char list[1024];
   return Filter(list, sizeof(list), 0);
}

const char *ModelSaveFilter(void)
{
   static char list[256];
   return Filter(list, sizeof(list), 1);
}

/* LoadModel: reads the file by its extension. Polygons whose page and CLUT
   words name an image the pages hold go onto its slot (BindAllWords).
   Returns the reader's result, or 1 when no reader takes the extension. */
int LoadModel(char *path)
{
   loadnote[0] = '\0';
   loadwhy[0] = '\0';
   loadwarn[0] = '\0';
   const ModelFormat *fmt = FindFormat(path);
   if (fmt == NULL || fmt->load == NULL)
      return 1;
   int r = fmt->load(path);
   if (r == 0)
      BindAllWords();
   return r;
}

const char *LoadResultText(int code)
{
   switch (code) {
   case 1: return "Unrecognised file extension!";
   case 2: return "Unrecognised command in .3DO file!";
   case 3: return "Cannot load 3D model - File ends before its end marker!";
   case 5: return "Cannot load 3D model - File cannot be opened!";
   case 6: return "Cannot load 3D model - Too many vertices!";
   case 7: return "Cannot load 3D model - Too many polygons!";
   case 8: return "Cannot load 3D model - Damaged or not of its format!";
   case 10: return "Not loaded - the model is as it was";
   }
   return NULL;
}

int (*asknormals)(void) = NULL;

const char *LoadFailText(int code)
{
   return loadwhy[0] ? loadwhy : LoadResultText(code);
}

static_assert(MAXVERTS == MAXPOLYS, "the message of a model too big gives one limit for both");

void NoteTooBig(long verts, long polys)
{
   snprintf(loadwhy, sizeof(loadwhy), "Too big to load: %ld vertices and %ld polygons, at most %d each!", verts, polys,
            MAXVERTS);
}

/* SaveModel: writes the file by its extension, first offering fresh normals
   when the model has shaded polygons. Returns the writer's result, or 1 (and
   asks nothing, writes nothing) when no writer takes the extension, or 9
   (the same, savenote saying why) when the format cannot hold one of the
   model's values. */
int SaveModel(char *path)
{
   const ModelFormat *fmt = FindFormat(path);
   if (fmt == NULL || fmt->save == NULL)
      return 1;
   savenote[0] = '\0';
   savefit = 0.0f;
   if (fmt->unfit && fmt->unfit() != 0)
      return 9;

   int shadesum = 0;
   int np = PolysInUse();
   for (int i = 0; i < np; i++)
      shadesum += mymodel.poly[i].shade;
   if (shadesum != 0 && asknormals && asknormals())
      CalculateNormals();
   savenote[0] = '\0';
   return fmt->save(path);
}

/* The .3DO reader's state while one file is read: the counters become the
   model's counts only at "end", so a broken file leaves an empty model. */
static FILE *in3do;      // the file being read
static int numv3do;      // vertices read so far
static int numn3do;      // normals read so far
static int nump3do;      // polygons read so far; the current one is nump3do - 1
static int ended3do;     // "end" seen
static int last3do;      // what a "!psx" line applies to: 1 the last vertex, 2 the current polygon, 3 the
                         // last normal, 0 nothing
static unsigned char normobject3do[MAXNORMS];   // non-zero for each normal a "!psx object" line gave its object
static int numobjects3do, layout3do;            // the "!psx tmdobjects" line: the file's objects and its layout


/* Refuse3do: what the status line says of a refused file, with the line of
   what was read last, which is what it refuses; returns code. */
static int Refuse3do(int code, const char *format, ...)
{
   char why[80];
   va_list args;
   va_start(args, format);
   vsnprintf(why, sizeof(why), format, args);
   va_end(args);
   snprintf(loadwhy, sizeof(loadwhy), "Cannot load 3D model - line %d: %s", LineOf(in3do), why);
   return code;
}

/* CurrentPoly: the polygon the property commands apply to, or NULL (logged)
   when no "poly" has come yet. */
static Poly *CurrentPoly(const char *command)
{
   if (nump3do == 0) {
      fprintf(stderr, "Error - no current poly! Exiting...\n");
      Refuse3do(2, "%s before the first poly", command);
      return NULL;
   }
   return &mymodel.poly[nump3do - 1];
}

/* Read3doFloats: count numbers of the current command into v. Returns 0, or
   2 (logged) when one is too large for a float. A missing number reads as 0
   and stays unread, as the format has it. */
static int Read3doFloats(float *v, int count)
{
   if (ReadFloats(in3do, v, count))
      return 0;
   fprintf(stderr, "Error - number out of range! Exiting...\n");
   return Refuse3do(2, "a number beyond the float range");
}

/* TooBig3do: the counts of the whole file, for the message of a model over
   the limits: the rest is read only for its "vert" and "poly" words. */
static int TooBig3do(int code)
{
   // The command refused is one more of its kind.
   long verts = numv3do + (code == 6), polys = nump3do + (code == 7);
   char word[80];
   while (ReadWord(in3do, word, sizeof(word)) > 0 && strcmp(word, "end") != 0) {
      if (word[0] == '!')
         SkipLine(in3do);
      verts += strcmp(word, "vert") == 0;
      polys += strcmp(word, "poly") == 0;
   }
   NoteTooBig(verts, polys);
   return code;
}

// Each command handler returns 0 to go on, or the result code of the load.

static int Cmd3doVert(const char *)
{
   if (numv3do >= MAXVERTS) {
      fprintf(stderr, "Error - too many verts! Exiting...\n");
      return TooBig3do(6);
   }
   float xyz[3];
   int bad = Read3doFloats(xyz, 3);
   Vertex *v = &mymodel.vert[numv3do++];
   v->x = xyz[0];
   v->y = xyz[1];
   v->z = xyz[2];
   fprintf(stderr, "vert: xyz %3.3f %3.3f %3.3f\n", v->x, v->y, v->z);
   v->r = v->g = v->b = 0.5f;
   v->object = 0;
   v->pad = 0;
   last3do = 1;
   return bad;
}

static int Cmd3doNorm(const char *)
{
   if (numn3do >= MAXNORMS) {
      fprintf(stderr, "Error - too many normals! Exiting...\n");
      snprintf(loadwhy, sizeof(loadwhy), "Too big to load: more than %d normals!", MAXNORMS);
      return 6;
   }
   float xyz[3];
   int bad = Read3doFloats(xyz, 3);
   Normal *n = &mymodel.norm[numn3do++];
   n->x = xyz[0];
   n->y = xyz[1];
   n->z = xyz[2];
   fprintf(stderr, "norm: xyz %3.3f %3.3f %3.3f\n", n->x, n->y, n->z);
   n->object = 0;
   n->pad = 0;
   last3do = 3;
   return bad;
}

static int Cmd3doPoly(const char *)
{
   if (nump3do >= MAXPOLYS) {
      fprintf(stderr, "Error - too many polys! Exiting...\n");
      return TooBig3do(7);
   }
   Poly *p = &mymodel.poly[nump3do];
   p->shade = p->gouraud = p->filling = 0;
   PlainPoly(p);
   // What the lines after it do not say is as a polygon made here has it,
   // and its normal is the one of its own number.
   DefaultCorners(p);
   p->nidx[0] = nump3do;
   p->colour[0] = p->colour[1] = p->colour[2] = 0.5f;

   int n;
   ReadInt(in3do, &n);
   fprintf(stderr, "poly: %d verts   ", n);
   if (n < 1 || n > MAXPOLYVERTS) {
      fprintf(stderr, "\nError - poly vertex count out of range! Exiting...\n");
      return Refuse3do(2, "a poly of %d corners, at most %d", n, MAXPOLYVERTS);
   }
   p->numverts = (short)n;
   for (int k = 0; k < n; k++) {
      int vi;
      ReadInt(in3do, &vi);
      fprintf(stderr, "%d ", vi);
      // Only vertices already read may be used: the counts are what make the model valid.
      if (vi < 1 || vi > numv3do) {
         fprintf(stderr, "\nError - vertex index out of bounds! Exiting...\n");
         return Refuse3do(2, "vertex index %d, the model has %d", vi, numv3do);
      }
      p->vidx[k] = (short)(vi - 1);
   }
   // Unused slots repeat the last corner, so code that looks at the first three
   // corners of a one- or two-vertex polygon finds this model's vertices.
   for (int k = n; k < MAXPOLYVERTS; k++)
      p->vidx[k] = p->vidx[n - 1];

   char word[80];
   ReadWord(in3do, word, sizeof(word));
   fprintf(stderr, "%s\n", word);
   nump3do++;
   last3do = 2;
   return 0;
}

static int Cmd3doColour(const char *)
{
   Poly *p = CurrentPoly("colour");
   if (p == NULL)
      return 2;
   int k;
   float rgb[3];
   ReadInt(in3do, &k);
   int bad = Read3doFloats(rgb, 3);
   float r = rgb[0], g = rgb[1], b = rgb[2];
   fprintf(stderr, "poly %d colour %d   %3.3f %3.3f %3.3f\n", nump3do - 1, k, r, g, b);
   if (bad)
      return bad;
   float *c;
   if (k == 0)
      c = p->colour;
   else if (k >= 1 && k <= p->numverts)
      c = p->vcolour[k - 1];
   else {
      fprintf(stderr, "Error - vertex index exceeds poly numverts! Exiting...\n");
      return Refuse3do(2, "colour %d, the poly has %d corners", k, p->numverts);
   }
   c[0] = r;
   c[1] = g;
   c[2] = b;
   return 0;
}

static int Cmd3doTexture(const char *)
{
   Poly *p = CurrentPoly("texture");
   if (p == NULL)
      return 2;
   int t;
   ReadInt(in3do, &t);
   fprintf(stderr, "poly %d texture %d\n", nump3do - 1, t);
   if (t < 0 || t > 15) {
      fprintf(stderr, "Error - texture map index out of bounds! Exiting...\n");
      return Refuse3do(2, "texture page %d, the pages are 0 to 15", t);
   }
   p->texture = (short)t;
   return 0;
}

static int Cmd3doTexvert(const char *)
{
   Poly *p = CurrentPoly("texvert");
   if (p == NULL)
      return 2;
   int k;
   float uv[2];
   ReadInt(in3do, &k);
   int bad = Read3doFloats(uv, 2);
   float u = uv[0], v = uv[1];
   fprintf(stderr, "poly %d texvert %d   %3.1f %3.1f\n", nump3do - 1, k, u, v);
   if (bad)
      return bad;
   if (k < 0 || k >= p->numverts) {
      fprintf(stderr, "Error - texture vertex index exceeds poly numverts! Exiting...\n");
      return Refuse3do(2, "texvert %d, the poly has %d corners", k, p->numverts);
   }
   p->texvert[k][0] = u;
   p->texvert[k][1] = v;
   return 0;
}

// filling, shade and gouraud: one integer each, stored as it comes.
static int Cmd3doFlag(const char *command, const char *format, short Poly::*field)
{
   Poly *p = CurrentPoly(command);
   if (p == NULL)
      return 2;
   int value;
   ReadInt(in3do, &value);
   fprintf(stderr, format, nump3do - 1, value);
   p->*field = (short)value;
   return 0;
}

static int Cmd3doFilling(const char *) { return Cmd3doFlag("filling", "poly %d filling %d\n", &Poly::filling); }
static int Cmd3doShade(const char *) { return Cmd3doFlag("shade", "poly %d shade %d\n", &Poly::shade); }
static int Cmd3doGouraud(const char *) { return Cmd3doFlag("gouraud", "poly %d gouraud %d\n", &Poly::gouraud); }

// The object a normal without a "!psx object" line belongs to: its polygon's.
static short NormalObject3do(int i)
{
   return i < mymodel.numpolys ? mymodel.poly[i].object : 0;
}

static int Cmd3doEnd(const char *)
{
   fprintf(stderr, "End of model file.\n");
   ended3do = 1;
   mymodel.numverts = (short)numv3do;
   mymodel.numnorms = (short)numn3do;
   mymodel.numpolys = (short)nump3do;
   mymodel.numobjects = (short)numobjects3do;
   mymodel.layout = (short)layout3do;
   // The format's normals are one per polygon, so each is in its polygon's
   // object, unless a line said otherwise.
   for (int i = 0; i < numn3do; i++)
      if (!normobject3do[i])
         mymodel.norm[i].object = NormalObject3do(i);
   fprintf(stderr, "%d verts and %d polys loaded.\n", numv3do, nump3do);
   return 0;
}

static const TextCommand commands3do[] = {
   {"vert", 0, Cmd3doVert},
   {"norm", 0, Cmd3doNorm},
   {"poly", 0, Cmd3doPoly},
   {"colour", 0, Cmd3doColour},
   {"texture", 0, Cmd3doTexture},
   {"texvert", 0, Cmd3doTexvert},
   {"filling", 0, Cmd3doFilling},
   {"shade", 0, Cmd3doShade},
   {"gouraud", 0, Cmd3doGouraud},
   {"end", 0, Cmd3doEnd},
};

#define NUMCOMMANDS3DO (int)(sizeof(commands3do) / sizeof(commands3do[0]))

/* What the editor keeps of a PlayStation file beyond the format's own
   commands goes in comment lines, "!psx" and words, under the vertex or
   polygon they belong to: older readers skip them as the comments they
   are, and they are written only where a value is not the default, so a
   model without them is saved as it always was. */
static const struct {
   const char *word;
   short Poly::*field;
} psxflags3do[] = {
   {"semitrans", &Poly::semitrans},
   {"unlit", &Poly::unlit},
   {"twosided", &Poly::twosided},
   {"modeunlit", &Poly::modeunlit},
};

#define NUMPSXFLAGS3DO (int)(sizeof(psxflags3do) / sizeof(psxflags3do[0]))

// The rest of the line, at most size - 1 characters kept; the line end is consumed.
static void ReadRestOfLine(FILE *f, char *line, int size)
{
   int n = 0, c;
   while ((c = getc(f)) != EOF && c != '\n')
      if (n < size - 1)
         line[n++] = (char)c;
   line[n] = '\0';
}

/* Psx3doLine: one "!psx" line, the word already read. A line this reader
   does not know, or one whose number is out of range, is passed over as the
   comment it is to every other reader. */
static void Psx3doLine(void)
{
   char line[160], key[16];
   ReadRestOfLine(in3do, line, sizeof(line));
   fprintf(stderr, "psx:%s\n", line);
   Poly *p = last3do == 2 ? &mymodel.poly[nump3do - 1] : NULL;
   Vertex *v = last3do == 1 ? &mymodel.vert[numv3do - 1] : NULL;
   Normal *n = last3do == 3 ? &mymodel.norm[numn3do - 1] : NULL;
   long a, b;
   char more;
   if (sscanf(line, "%15s", key) != 1) {
      fprintf(stderr, "Empty !psx line passed over.\n");
      return;
   }
   for (int i = 0; i < NUMPSXFLAGS3DO; i++)
      if (strcmp(key, psxflags3do[i].word) == 0 && p) {
         p->*psxflags3do[i].field = 1;
         return;
      }
   if (strcmp(key, "object") == 0 && sscanf(line, "%15s %ld %c", key, &a, &more) == 2 && a >= 0 && a <= 32767 &&
       (p || v || n)) {
      if (p)
         p->object = (short)a;
      else if (v)
         v->object = (short)a;
      else {
         n->object = (short)a;
         normobject3do[numn3do - 1] = 1;
      }
      return;
   }
   if (strcmp(key, "pad") == 0 && sscanf(line, "%15s %ld %c", key, &a, &more) == 2 && a >= 0 && a <= 0xFFFF &&
       (v || n)) {
      if (v)
         v->pad = (unsigned short)a;
      else
         n->pad = (unsigned short)a;
      return;
   }
   if (strcmp(key, "clutrow") == 0 && p && sscanf(line, "%15s %ld %c", key, &a, &more) == 2 && a >= 0 && a <= 511) {
      p->clutrow = (short)a;
      return;
   }
   if (strcmp(key, "cba") == 0 && p && sscanf(line, " cba %ld tsb %ld %c", &a, &b, &more) == 2 && a >= 0 &&
       a <= 0xFFFF && b >= 0 && b <= 0xFFFF) {
      p->cba = (unsigned short)a;
      p->tsb = (unsigned short)b;
      p->texwords = 1;
      return;
   }
   // Each corner's normal, counted from 1 as the vertices are; 0 names none.
   long k[MAXPOLYVERTS];
   int got = sscanf(line, " normals %ld %ld %ld %ld %ld %ld %c", &k[0], &k[1], &k[2], &k[3], &k[4], &k[5], &more);
   if (strcmp(key, "normals") == 0 && p && got == p->numverts) {
      int ok = 1;
      for (int i = 0; i < got; i++)
         ok = ok && k[i] >= 0 && k[i] <= MAXNORMS;
      if (ok) {
         for (int i = 0; i < got; i++)
            p->nidx[i] = (short)(k[i] - 1);
         return;
      }
   }
   // The object table of the .TMD the model was read from.
   if (strcmp(key, "tmdobjects") == 0 && last3do == 0 && sscanf(line, "%15s %ld %ld %c", key, &a, &b, &more) == 3 &&
       a >= 0 && a <= MAXOBJECTS && (b == 0 || b == 1)) {
      numobjects3do = (int)a;
      layout3do = (int)b;
      return;
   }
   unsigned long f[7];
   if (strcmp(key, "tmdobject") == 0 && last3do == 0 &&
       sscanf(line, "%15s %ld %lu %lu %lu %lu %lu %lu %lu %c", key, &a, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
              &f[6], &more) == 9 &&
       a >= 0 && a < numobjects3do) {
      int ok = 1;
      for (int i = 0; i < 7; i++)
         ok = ok && f[i] <= 0xFFFFFFFFul;
      if (ok) {
         mymodel.object[a] = {(unsigned)f[0], (unsigned)f[1], (unsigned)f[2], (unsigned)f[3], (unsigned)f[4],
                              (unsigned)f[5], (unsigned)f[6]};
         return;
      }
   }
   fprintf(stderr, "Unknown !psx line passed over.\n");
}

/* Load3DO: reads a .3DO model into mymodel. Returns 0, 2 for an unknown
   command, a bad count or index or a number beyond the float range, 3 when
   the file ends before "end", 5 when it cannot be opened (or is no regular
   file), 6 for too many vertices or normals, 7 for too many polygons. */
int Load3DO(char *path)
{
   in3do = OpenModelText(path);
   if (in3do == NULL)
      return 5;
   ResetModel();
   numv3do = numn3do = nump3do = 0;
   ended3do = 0;
   last3do = 0;
   memset(normobject3do, 0, sizeof(normobject3do));
   numobjects3do = layout3do = 0;

   int result = 0;
   char word[80];
   while (!ended3do && result == 0) {
      if (ReadWord(in3do, word, sizeof(word)) == 0)
         break;
      fprintf(stderr, "Command is %s\n", word);
      if (strcmp(word, "!psx") == 0) {
         Psx3doLine();
         continue;
      }
      if (word[0] == '!') {
         fprintf(stderr, "Comment encountered. Scanning till eol.\n");
         SkipLine(in3do);
         continue;
      }
      const TextCommand *c = FindTextCommand(commands3do, NUMCOMMANDS3DO, word);
      if (c == NULL) {
         fprintf(stderr, "Error - Model Command not recognised! Exiting...\n");
         result = Refuse3do(2, "unknown command \"%.24s\"", word);
      } else
         result = c->run(word);
   }
   if (result == 0 && !ended3do) {
      fprintf(stderr, "Error - EOF before end marker! Exiting...\n");
      result = 3;
   }
   fclose(in3do);
   in3do = NULL;
   return result;
}

/* Number3do: v as the writer puts it into buf: with decimals decimals, as
   the format always had it, where that reads back as v; else the shortest
   text that does, so that nothing a model holds moves on the way through. */
static const char *Number3do(char *buf, int size, float v, int decimals)
{
   snprintf(buf, size, "%.*f", decimals, v);
   if (strtof(buf, NULL) == v)
      return buf;
   for (int digits = 1; digits <= 9; digits++) {
      snprintf(buf, size, "%.*g", digits, v);
      if (strtof(buf, NULL) == v)
         break;
   }
   return buf;
}

// Three numbers of a command line, each as Number3do gives it.
static void Write3Numbers(FILE *f, const char *head, const float *v, int decimals)
{
   char a[64], b[64], c[64];
   fprintf(f, "%s %s %s %s\r\n", head, Number3do(a, sizeof(a), v[0], decimals), Number3do(b, sizeof(b), v[1], decimals),
           Number3do(c, sizeof(c), v[2], decimals));
}

// The polygon normal index n as the .TMD writer takes it: -1 when it names none of the model's normals.
static int NamedNormal(int n, int numnorms)
{
   return n >= 0 && n < numnorms ? n : -1;
}

/* Save3DO: writes mymodel as .3DO with CR LF line ends. Everything the
   model holds goes in: what the format has no command for (the console's
   properties, objects, normals of the corners, what a .TMD's layout was) in
   "!psx" lines, and each line only where its value is not what a reader
   takes without it, so a model that uses none of it is written as it
   always was. Returns 0, or 5 when the file cannot be created or a write
   fails (a short write is not a saved model); the file it replaces stays as
   it was until the new one is complete. The model is not changed. */
int Save3DO(char *path)
{
   SafeFile out;
   FILE *f = CreateModelText(&out, path, "Opening model file %s for writing...\n");
   if (f == NULL)
      return 5;
   // A name with a line break would end the comment early, and what
   // followed would be read as a command.
   char name[PATH_MAX];
   fprintf(f, "! .3do 3D model (ver %d) filename %s\r\n", 3, LineSafe(path, name, sizeof(name)));
   fprintf(f, "! Created by Tesk's 3D Model Editor ver %1.1f\r\n", 1.9);
   if (mymodel.numobjects > 0) {
      int count = mymodel.numobjects < MAXOBJECTS ? mymodel.numobjects : MAXOBJECTS;
      fprintf(f, "!psx tmdobjects %d %d\r\n", count, mymodel.layout ? 1 : 0);
      for (int o = 0; o < count; o++) {
         const ModelObject *t = &mymodel.object[o];
         fprintf(f, "!psx tmdobject %d %u %u %u %u %u %u %u\r\n", o, t->verttop, t->numvert, t->normtop, t->numnorm,
                 t->primtop, t->numprim, t->scale);
      }
   }
   fprintf(f, "! first, the vertices:\r\n");
   int numverts = VertsInUse();
   for (int i = 0; i < numverts; i++) {
      const Vertex *v = &mymodel.vert[i];
      Write3Numbers(f, "vert", &v->x, 3);
      if (v->object != 0)
         fprintf(f, "!psx object %d\r\n", v->object);
      if (v->pad != 0)
         fprintf(f, "!psx pad %u\r\n", v->pad);
   }
   fprintf(f, "! polygon normals:\r\n");
   // Counts held to the arrays, whatever a reader or an edit left in them.
   int numnorms = mymodel.numnorms < MAXNORMS ? mymodel.numnorms : MAXNORMS;
   for (int i = 0; i < numnorms; i++) {
      const Normal *n = &mymodel.norm[i];
      Write3Numbers(f, "norm", &n->x, 3);
      if (n->object != NormalObject3do(i))
         fprintf(f, "!psx object %d\r\n", n->object);
      if (n->pad != 0)
         fprintf(f, "!psx pad %u\r\n", n->pad);
   }
   fprintf(f, "! then, the polygons:\r\n");
   int numpolys = PolysInUse();
   char ubuf[64], vbuf[64];
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      int n = CornersOf(p);
      fprintf(f, "poly %d ", n);
      for (int k = 0; k < n; k++)
         fprintf(f, "%d ", p->vidx[k] + 1);
      fprintf(f, "none\r\n");
      fprintf(f, "filling %d\r\n", p->filling);
      if (p->shade != 0)
         fprintf(f, "shade %d\r\n", p->shade);
      if (p->gouraud != 0)
         fprintf(f, "gouraud %d\r\n", p->gouraud);
      Write3Numbers(f, "colour 0", p->colour, 3);
      // Corner colours, page and texture vertices where they are used or are not those of a new polygon.
      int corners = p->filling == 1, texture = p->filling == 2 || p->texture != 0, normals = 0;
      for (int k = 0; k < n; k++) {
         for (int c = 0; c < 3; c++)
            corners = corners || p->vcolour[k][c] != CornerGrey(k);
         texture = texture || p->texvert[k][0] != 0.0f || p->texvert[k][1] != 0.0f;
         normals = normals || NamedNormal(p->nidx[k], numnorms) != (k == 0 ? NamedNormal(i, numnorms) : -1);
      }
      if (corners)
         for (int k = 1; k <= n; k++) {
            char head[24];   // room for any int, though k is 1..6
            snprintf(head, sizeof(head), "colour %d", k);
            Write3Numbers(f, head, p->vcolour[k - 1], 3);
         }
      if (texture) {
         fprintf(f, "texture %d\r\n", p->texture);
         for (int k = 0; k < n; k++)
            fprintf(f, "texvert %d %s %s\r\n", k, Number3do(ubuf, sizeof(ubuf), p->texvert[k][0], 1),
                    Number3do(vbuf, sizeof(vbuf), p->texvert[k][1], 1));
      }
      for (int k = 0; k < NUMPSXFLAGS3DO; k++)
         if (p->*psxflags3do[k].field)
            fprintf(f, "!psx %s\r\n", psxflags3do[k].word);
      if (p->object != 0)
         fprintf(f, "!psx object %d\r\n", p->object);
      if (p->texwords)
         fprintf(f, "!psx cba %u tsb %u\r\n", p->cba, p->tsb);
      if (p->clutrow != 0)
         fprintf(f, "!psx clutrow %d\r\n", p->clutrow);
      if (normals) {
         fprintf(f, "!psx normals");
         for (int k = 0; k < n; k++)
            fprintf(f, " %d", NamedNormal(p->nidx[k], numnorms) + 1);
         fprintf(f, "\r\n");
      }
   }
   fprintf(f, "! must end off with 'end'...\r\n");
   fprintf(f, "end\r\n");

   return CommitModelText(&out);
}
