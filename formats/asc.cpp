// The 3D Studio ASCII scene format, .ASC: reader and writer.
#include <stdio.h>
#include <string.h>
#include "formats.h"
#include "textmodel.h"
#include "../io/textscan.h"

/* The reader's state while one file is read. Every object of the file merges
   into the one model: its vertex and face numbers count on from the totals of
   the objects before it (the bases). */
static FILE *inasc;               // the file being read
static int vertbase, facebase;    // totals of the objects before the current one
static int verttotal, facetotal;  // the same with the current object's declared counts
static int currface;              // polygon the next material word colours; -1 before the first face
// Which slots of the current object a "Vertex" or "Face" line has filled: a
// slot the file declares but never gives would keep the last model's data,
// vertex numbers beyond this model included.
static char vertgiven[MAXVERTS];
static char facegiven[MAXPOLYS];
// A number that cannot be scanned keeps the value last read (0 at the start of a file).
static int lastvertnum, lastfacenum;
static float lastxyz[3];
static int lastabc[3];
static int lastrgb[3];

/* ReadName: the rest of the line into name (at most size - 1 characters, the
   rest dropped). An object's name is quoted and may hold spaces, and a word
   of it must never be taken for a command ("Box Face 1"). */
static void ReadName(char *name, int size)
{
   int c, len = 0;
   do {
      c = getc(inasc);
   } while (c == ' ' || c == '\t');
   while (c != EOF && c != '\n') {
      if (len < size - 1)
         name[len++] = (char)c;
      c = getc(inasc);
   }
   while (len > 0 && (name[len - 1] == '\r' || name[len - 1] == ' '))
      len--;
   name[len] = '\0';
}

/* ReadAxis: the run of spaces, tabs, the axis letter and ':' in front of a
   coordinate ("     Y:"), into sep. */
static void ReadAxis(char axis, char *sep, int size)
{
   int c, len = 0;
   while ((c = getc(inasc)) == ' ' || c == '\t' || c == axis || c == ':')
      if (len < size - 1)
         sep[len++] = (char)c;
   if (c != EOF)
      ungetc(c, inasc);
   sep[len] = '\0';
}

/* ObjectComplete: whether the current object gave every vertex and face its
   "Tri-mesh," line declares; logs the refusal when it did not. */
static int ObjectComplete(void)
{
   for (int i = vertbase; i < verttotal; i++)
      if (!vertgiven[i]) {
         fprintf(stderr, "Error - vertex %d declared but not given! Exiting...\n", i - vertbase);
         return 0;
      }
   for (int i = facebase; i < facetotal; i++)
      if (!facegiven[i]) {
         fprintf(stderr, "Error - face %d declared but not given! Exiting...\n", i - facebase);
         return 0;
      }
   return 1;
}

// Each command handler gets its word and returns 0 to go on, or the result code of the load.

static int AscNamed(const char *cmd)
{
   char word[80], name[80];
   ReadWord(inasc, word, sizeof(word));
   if (strcmp(word, "object:") != 0)
      return 0;
   ReadName(name, sizeof(name));
   fprintf(stderr, "%s %s\n", word, name);
   if (!ObjectComplete())
      return 8;
   vertbase = verttotal;
   facebase = facetotal;
   return 0;
}

static int AscTrimesh(const char *cmd)
{
   char word[80];
   int n = 0, m = 0;
   // In long: a count near the int range must not wrap past the checks.
   long verts = verttotal, faces = facetotal;
   ReadWord(inasc, word, sizeof(word));
   if (strcmp(word, "Vertices:") == 0) {
      ReadInt(inasc, &n);
      verts = (long)vertbase + n;
   }
   ReadWord(inasc, word, sizeof(word));
   if (strcmp(word, "Faces:") == 0) {
      ReadInt(inasc, &m);
      faces = (long)facebase + m;
   }
   fprintf(stderr, "\tVertices:    %d   Faces:       %d\n", n, m);
   fprintf(stderr, "\tTotal Verts: %ld   Total Faces: %ld\n", verts, faces);
   if (n < 0 || m < 0) {
      fprintf(stderr, "Error - negative count! Exiting...\n");
      return 8;
   }
   if (verts > MAXVERTS) {
      fprintf(stderr, "Error - too many verts! Exiting...\n");
      return 6;
   }
   if (faces > MAXPOLYS) {
      fprintf(stderr, "Error - too many polys! Exiting...\n");
      return 7;
   }
   verttotal = (int)verts;
   facetotal = (int)faces;
   memset(vertgiven + vertbase, 0, verttotal - vertbase);
   memset(facegiven + facebase, 0, facetotal - facebase);
   mymodel.numverts = (short)verttotal;
   mymodel.numpolys = (short)facetotal;
   return 0;
}

static int AscVertex(const char *cmd)
{
   char word[80], sep[80] = "";
   ReadWord(inasc, word, sizeof(word));
   if (strcmp(word, "list:") == 0) {
      fprintf(stderr, " list\n");
      return 0;
   }
   sscanf(word, "%d:", &lastvertnum);
   int bad = 0;
   for (int i = 0; i < 3; i++) {
      ReadAxis("XYZ"[i], sep, sizeof(sep));
      float v;
      int r = ReadFloat(inasc, &v);
      if (r < 0)
         bad = 1;
      else if (r > 0)
         lastxyz[i] = v;
   }
   int k = lastvertnum;
   fprintf(stderr, "Vert %d: %s %3.3f %s %3.3f %s %3.3f\n", k, sep, lastxyz[0], sep, lastxyz[1], sep, lastxyz[2]);
   if (bad) {
      fprintf(stderr, "Error - number out of range! Exiting...\n");
      return 8;
   }
   if (k < 0 || k >= verttotal - vertbase) {
      fprintf(stderr, "Error - vertex number out of range! Exiting...\n");
      return 8;
   }
   // 3D Studio's z is up and its y runs away from the viewer: the editor's
   // y and z. The exchange keeps the model's handedness as the editor's
   // camera sees it, and turns the faces' corners the editor's way round.
   Vertex *v = &mymodel.vert[vertbase + k];
   v->x = lastxyz[0];
   v->y = lastxyz[2];
   v->z = lastxyz[1];
   v->r = v->g = v->b = 1.0f;
   vertgiven[vertbase + k] = 1;
   return 0;
}

static int AscFace(const char *cmd)
{
   char word[80];
   ReadWord(inasc, word, sizeof(word));
   if (strcmp(word, "list:") == 0) {
      fprintf(stderr, " list\n");
      return 0;
   }
   sscanf(word, "%d:", &lastfacenum);
   static const char *const corner[3] = {"A:%d", "B:%d", "C:%d"};
   for (int i = 0; i < 3; i++) {
      ReadWord(inasc, word, sizeof(word));
      sscanf(word, corner[i], &lastabc[i]);
   }
   int k = lastfacenum;
   fprintf(stderr, "Face %d: A:%d B:%d C:%d\n", k, lastabc[0], lastabc[1], lastabc[2]);
   if (k < 0 || k >= facetotal - facebase) {
      fprintf(stderr, "Error - face number out of range! Exiting...\n");
      return 8;
   }
   for (int i = 0; i < 3; i++)
      if (lastabc[i] < 0 || lastabc[i] >= verttotal - vertbase) {
         fprintf(stderr, "Error - vertex index out of bounds! Exiting...\n");
         return 8;
      }
   Poly *p = &mymodel.poly[facebase + k];
   p->numverts = 3;
   // As written: 3D Studio's faces run counter-clockwise seen from outside.
   for (int i = 0; i < 3; i++)
      p->vidx[i] = (short)(vertbase + lastabc[i]);
   facegiven[facebase + k] = 1;
   currface = facebase + k;
   return 0;
}

/* AscMaterial: the colour of the face just read, as "Material:"r255g128b0a100""
   in decimal or "Material:"#FF8000"" in hexadecimal. */
static int AscMaterial(const char *word)
{
   int alpha = 100;
   if (strlen(word) > 10 && word[10] == 'r') {
      int d[4];
      int got = sscanf(word, "Material:\"r%dg%db%da%d\"", &d[0], &d[1], &d[2], &d[3]);
      for (int i = 0; i < got && i < 3; i++)
         lastrgb[i] = d[i];
      if (got == 4)
         alpha = d[3];
   } else {
      unsigned h[3];
      int got = sscanf(word, "Material:\"#%2x%2x%2x\"", &h[0], &h[1], &h[2]);
      for (int i = 0; i < got; i++)
         lastrgb[i] = (int)h[i];
   }
   fprintf(stderr, "Material: %d %d %d %d\n", lastrgb[0], lastrgb[1], lastrgb[2], alpha);
   // A material before the first face has no face to colour.
   if (currface >= 0)
      for (int i = 0; i < 3; i++)
         mymodel.poly[currface].colour[i] = lastrgb[i] / 255.0f;
   return 0;
}

static const TextCommand commandsasc[] = {
   {"Named", 0, AscNamed},
   {"Tri-mesh,", 0, AscTrimesh},
   {"Vertex", 0, AscVertex},
   {"Face", 0, AscFace},
   {"Material:", 1, AscMaterial},
};

#define NUMCOMMANDSASC (int)(sizeof(commandsasc) / sizeof(commandsasc[0]))

/* Load3DS: reads a 3D Studio ASCII export into mymodel, merging its objects.
   Returns 0, 5 when the file cannot be opened, 6 for more than 2050 vertices,
   7 for more than 2050 faces, 8 for a broken file (a vertex or face number
   beyond its object's counts, a vertex or face declared but not given, a
   number beyond the float range). A failed load keeps only the objects
   before the one that failed. */
int Load3DS(char *path)
{
   inasc = OpenModelText(path);
   if (inasc == NULL)
      return 5;
   ResetModel();
   vertbase = facebase = verttotal = facetotal = 0;
   currface = -1;
   lastvertnum = lastfacenum = 0;
   memset(lastxyz, 0, sizeof(lastxyz));
   memset(lastabc, 0, sizeof(lastabc));
   memset(lastrgb, 0, sizeof(lastrgb));

   int result = 0;
   char word[80];
   while (result == 0 && ReadWord(inasc, word, sizeof(word)) > 0) {
      fprintf(stderr, "Command is %s\t", word);
      const TextCommand *c = FindTextCommand(commandsasc, NUMCOMMANDSASC, word);
      if (c == NULL)
         fprintf(stderr, "...ignored\n");
      else
         result = c->run(word);
   }
   if (result == 0 && !ObjectComplete())
      result = 8;
   if (result == 0) {
      mymodel.numnorms = 0;
      fprintf(stderr, "%d verts and %d polys loaded.\n", verttotal, facetotal);
   } else {
      mymodel.numverts = (short)vertbase;
      mymodel.numpolys = (short)facebase;
   }
   fclose(inasc);
   inasc = NULL;
   return result;
}

/* AscFaceCount: the faces a polygon is written as: a fan of numverts - 2
   triangles for 3 to 6 corners, none for any other count. */
static int AscFaceCount(const Poly *p)
{
   return p->numverts >= 3 && p->numverts <= MAXPOLYVERTS ? p->numverts - 2 : 0;
}

/* MaterialByte: a colour component as 0..255, rounded, so that the byte a
   file gave comes back through any number of loads and saves. A file may
   give any colour (a trueSpace material of 9000000); it is held at the ends
   of the range, as the views draw it, and never converted out of an int's. */
static int MaterialByte(float c)
{
   return c <= 0.0f ? 0 : c >= 1.0f ? 255 : (int)(c * 255.0f + 0.5f);
}

/* Save3DS: writes mymodel as one 3D Studio ASCII object of triangles, with CR
   LF line ends, in 3D Studio's axes (z up) and facing, as the reader undoes
   them, so a saved model loads again the same way round.
   Returns 0, or 5 when the file cannot be created or a write fails; the file
   it replaces stays as it was until the new one is complete. */
int Save3DS(char *path)
{
   SafeFile out;
   FILE *f = CreateModelText(&out, path, "Opening model file %s for writing...\n");
   if (f == NULL)
      return 5;
   int numverts = VertsInUse(), numpolys = PolysInUse();
   int faces = 0;
   for (int i = 0; i < numpolys; i++)
      faces += AscFaceCount(&mymodel.poly[i]);

   fprintf(f, "Ambient light color: Red=0.6 Green=0.6 Blue=0.6\r\n\r\n");
   char name[PATH_MAX];
   fprintf(f, "Named object: \"%s\"\r\n", LineSafe(path, name, sizeof(name)));
   fprintf(f, "Tri-mesh, Vertices: %d  Faces: %d\r\n", numverts, faces);
   fprintf(f, "Vertex list:\r\n");
   for (int i = 0; i < numverts; i++) {
      const Vertex *v = &mymodel.vert[i];
      // + 0: a coordinate of -0 is written "0.000", not "-0.000".
      fprintf(f, "Vertex %d:     X:%3.3f     Y:%3.3f     Z:%3.3f\r\n", i, v->x + 0.0f, v->z + 0.0f, v->y + 0.0f);
   }
   fprintf(f, "Face list:\r\n");
   int face = 0;
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      int rgb[3];
      for (int c = 0; c < 3; c++)
         rgb[c] = MaterialByte(p->colour[c]);
      // The fan (0, 1, 2), (2, 3, 0), (3, 4, 0), (4, 5, 0), written as A, B, C.
      for (int t = 0; t < AscFaceCount(p); t++) {
         int a = t == 0 ? 0 : t + 1, b = t == 0 ? 1 : t + 2, c = t == 0 ? 2 : 0;
         fprintf(f, "Face %d:    A:%d B:%d C:%d AB:1 BC:1 CA:1\r\n", face++, p->vidx[a], p->vidx[b], p->vidx[c]);
         fprintf(f, "Material:\"r%dg%db%da100\"\r\n", rgb[0], rgb[1], rgb[2]);
      }
   }

   int result = CommitModelText(&out);
   if (result == 0)
      NoteFilePolys(faces);
   return result;
}
