// The trueSpace ASCII object format, .COB: reader and writer.
#include <stdio.h>
#include <string.h>
#include "formats.h"
#include "textmodel.h"
#include "textscan.h"

/* The reader's state while one file is read. It keeps one object: each
   "World Vertices" and "Faces" section fills the model from slot 0 again, so
   in a file of several objects the last one is what stays. */
static FILE *incob;                   // the file being read
static int endedcob;                  // "END" seen
static int texvertscob;               // entries of the texture-vertex table
static float texvertcob[MAXVERTS][2]; // u, v of the last "Texture Vertices" section
static int facematcob[MAXPOLYS];      // material number of each polygon
static float matcolourcob[MAXPOLYS][3]; // colour of each material number
static char matgivencob[MAXPOLYS];    // material number defined by a "mat#" section
// The corners of the face being read: one of more than 6 corners becomes a
// fan of triangles, each of which must still find a polygon slot.
static int cornercob[MAXPOLYS + 2][2];

/* ReadCobFloats: count numbers into v. Returns 0, or 8 (logged) when one is
   beyond the float range. */
static int ReadCobFloats(float *v, int count)
{
   if (!ReadFloats(incob, v, count)) {
      fprintf(stderr, "Error - number out of range! Exiting...\n");
      return 8;
   }
   return 0;
}

/* CheckCount: a section's count n against its table. Returns 0, code (and
   logs error) when it is above limit, or 8 when it is negative. */
static int CheckCount(int n, int limit, int code, const char *error)
{
   if (n < 0) {
      fprintf(stderr, "Error - negative count! Exiting...\n");
      return 8;
   }
   if (n > limit) {
      fprintf(stderr, "%s", error);
      return code;
   }
   return 0;
}

/* SectionCount: after "World" or "Texture", the count of a "Vertices"
   section into n. Returns 0 to read the section, -1 when the next word is
   not "Vertices" (nothing to read), 6 (and logs toomany) for more than the
   2050 the tables hold, 8 for a negative count. */
static int SectionCount(int *n, const char *toomany)
{
   char word[80];
   ReadWord(incob, word, sizeof(word));
   if (strcmp(word, "Vertices") != 0)
      return -1;
   ReadInt(incob, n);
   return CheckCount(*n, MAXVERTS, 6, toomany);
}

// Whether the next character is c; it is consumed when it is.
static int NextIs(int c)
{
   int got = getc(incob);
   if (got == c)
      return 1;
   if (got != EOF)
      ungetc(got, incob);
   return 0;
}

/* ReadPair: one "<v,t>" of a face. Returns 1, or 0 when the text is not one. */
static int ReadPair(int *v, int *t)
{
   int c;
   do {
      c = getc(incob);
   } while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
   return c == '<' && ReadInt(incob, v) && NextIs(',') && ReadInt(incob, t) && NextIs('>');
}

// Each command handler returns 0 to go on, or the result code of the load.

static int CobName(const char *cmd)
{
   char word[80];
   ReadWord(incob, word, sizeof(word));
   return 0;
}

static int CobCenter(const char *cmd)
{
   float c[3];
   int bad = ReadCobFloats(c, 3);
   fprintf(stderr, "center %f %f %f\n", c[0], c[1], c[2]);
   return bad;
}

static int CobWorld(const char *cmd)
{
   int n;
   int r = SectionCount(&n, "Error - too many verts! Exiting...\n");
   if (r)
      return r < 0 ? 0 : r;
   // The faces read so far belong to the vertices being replaced.
   mymodel.numverts = 0;
   mymodel.numpolys = 0;
   for (int i = 0; i < n; i++) {
      float xyz[3];
      r = ReadCobFloats(xyz, 3);
      fprintf(stderr, "vert: xyz %3.3f %3.3f %3.3f\n", xyz[0], xyz[1], xyz[2]);
      if (r)
         return r;
      Vertex *v = &mymodel.vert[i];
      v->x = xyz[0];
      v->y = xyz[1];
      v->z = xyz[2];
      v->r = v->g = v->b = 1.0f;
   }
   mymodel.numverts = (short)n;
   return 0;
}

static int CobTexture(const char *cmd)
{
   int n;
   int r = SectionCount(&n, "Error - too many texture verts! Exiting...\n");
   if (r)
      return r < 0 ? 0 : r;
   texvertscob = 0;
   for (int i = 0; i < n; i++) {
      r = ReadCobFloats(texvertcob[i], 2);
      fprintf(stderr, "texvert %d: %3.3f %3.3f\n", i, texvertcob[i][0], texvertcob[i][1]);
      if (r)
         return r;
   }
   texvertscob = n;
   return 0;
}

/* StoreCobPoly: polygon slot p gets the face just read: all its count corners
   when k is 0, else the piece (0, k, k + 1) of its fan of triangles. */
static void StoreCobPoly(int p, int count, int k, int mat)
{
   Poly *poly = &mymodel.poly[p];
   poly->numverts = (short)count;
   for (int i = 0; i < count; i++) {
      const int *c = cornercob[k > 0 ? (i == 0 ? 0 : k + i - 1) : i];
      poly->vidx[i] = (short)c[0];
      // A texture vertex the table does not hold reads as 0, 0: the face
      // itself is still sound.
      int t = c[1];
      int known = t >= 0 && t < texvertscob;
      poly->texvert[i][0] = known ? texvertcob[t][0] : 0.0f;
      poly->texvert[i][1] = known ? texvertcob[t][1] : 0.0f;
   }
   // Unused slots repeat the last corner, so code that looks at the first three
   // corners of a one- or two-corner face finds this model's vertices.
   for (int i = count; i < MAXPOLYVERTS; i++)
      poly->vidx[i] = poly->vidx[count - 1];
   poly->colour[0] = poly->colour[1] = poly->colour[2] = 0.5f;
   facematcob[p] = mat;
}

static int CobFaces(const char *cmd)
{
   int m;
   ReadInt(incob, &m);
   fprintf(stderr, "Faces %d\n", m);
   int r = CheckCount(m, MAXPOLYS, 7, "Error - too many polys! Exiting...\n");
   if (r)
      return r;
   int polys = 0;   // polygons made so far: a face of more than 6 corners makes several
   mymodel.numpolys = 0;
   for (int j = 0; j < m; j++) {
      char face[80], verts[80], flagsword[80], matword[80];
      int n, flags, mat;
      ReadWord(incob, face, sizeof(face));
      ReadWord(incob, verts, sizeof(verts));
      ReadInt(incob, &n);
      ReadWord(incob, flagsword, sizeof(flagsword));
      ReadInt(incob, &flags);
      ReadWord(incob, matword, sizeof(matword));
      ReadInt(incob, &mat);
      fprintf(stderr, "%s %s %d %s %d %s %d\n", face, verts, n, flagsword, flags, matword, mat);
      if (n < 1) {
         fprintf(stderr, "Error - face vertex count out of range! Exiting...\n");
         return 8;
      }
      int pieces = n <= MAXPOLYVERTS ? 1 : n - 2;
      if (polys + pieces > MAXPOLYS) {
         fprintf(stderr, "Error - too many polys! Exiting...\n");
         return 7;
      }
      for (int i = 0; i < n; i++) {
         int v = 0, t = 0;
         int ok = ReadPair(&v, &t);
         fprintf(stderr, "%d  %d %d\n", i, v, t);
         if (!ok) {
            fprintf(stderr, "Error - face vertex pair not readable! Exiting...\n");
            return 8;
         }
         if (v < 0 || v >= mymodel.numverts) {
            fprintf(stderr, "Error - vertex index out of bounds! Exiting...\n");
            return 8;
         }
         if (t < 0 || t >= texvertscob)
            fprintf(stderr, "Texture vertex %d not in the table: 0 0 taken.\n", t);
         cornercob[i][0] = v;
         cornercob[i][1] = t;
      }
      if (n <= MAXPOLYVERTS)
         StoreCobPoly(polys++, n, 0, mat);
      else
         for (int k = 1; k <= n - 2; k++)
            StoreCobPoly(polys++, 3, k, mat);
   }
   mymodel.numpolys = (short)polys;
   return 0;
}

static int CobMaterial(const char *cmd)
{
   int k;
   ReadInt(incob, &k);
   fprintf(stderr, "mat# %d\n", k);
   char w[4][80];
   for (int i = 0; i < 4; i++)
      ReadWord(incob, w[i], sizeof(w[i]));
   fprintf(stderr, "%s %s %s %s\n", w[0], w[1], w[2], w[3]);
   // "rgb r,g,b"; what cannot be read stays grey.
   char word[80];
   float rgb[3] = {0.5f, 0.5f, 0.5f};
   ReadWord(incob, word, sizeof(word));
   int bad = 0;
   for (int i = 0; i < 3; i++) {
      float c;
      int r = ReadFloat(incob, &c);
      if (r < 0)
         bad = 1;
      if (r <= 0)
         break;
      rgb[i] = c;
      if (i < 2 && !NextIs(','))
         break;
   }
   fprintf(stderr, "Matl %d RGB %3.3f %3.3f %3.3f\n", k, rgb[0], rgb[1], rgb[2]);
   if (bad) {
      fprintf(stderr, "Error - number out of range! Exiting...\n");
      return 8;
   }
   if (k < 0 || k >= MAXPOLYS) {
      fprintf(stderr, "Material %d beyond the table: ignored.\n", k);
      return 0;
   }
   memcpy(matcolourcob[k], rgb, sizeof(rgb));
   matgivencob[k] = 1;
   return 0;
}

static int CobEnd(const char *cmd)
{
   fprintf(stderr, "End of model file.\n");
   // A face whose material no section defined keeps its grey.
   for (int j = 0; j < mymodel.numpolys; j++) {
      int mat = facematcob[j];
      if (mat >= 0 && mat < MAXPOLYS && matgivencob[mat])
         memcpy(mymodel.poly[j].colour, matcolourcob[mat], sizeof(matcolourcob[mat]));
   }
   fprintf(stderr, "%d verts and %d polys loaded.\n", mymodel.numverts, mymodel.numpolys);
   mymodel.numnorms = 0;
   endedcob = 1;
   return 0;
}

static const TextCommand commandscob[] = {
   {"Name", 0, CobName},
   {"center", 0, CobCenter},
   {"World", 0, CobWorld},
   {"Texture", 0, CobTexture},
   {"Faces", 0, CobFaces},
   {"mat#", 0, CobMaterial},
   {"END", 0, CobEnd},
};

#define NUMCOMMANDSCOB (int)(sizeof(commandscob) / sizeof(commandscob[0]))

/* LoadCOB: reads the last object of a trueSpace ASCII file into mymodel.
   Returns 0, 3 when the file ends before "END", 5 when it cannot be opened,
   6 when it is no trueSpace ASCII file or has more than 2050 vertices or
   texture vertices, 7 for more than 2050 polygons, 8 for a broken file (a
   face of no corners or beyond the vertices, a number beyond the float
   range). A failed load leaves the model as its last whole section made it,
   vertices and the faces that use them together. */
int LoadCOB(char *path)
{
   incob = OpenModelText(path);
   if (incob == NULL)
      return 5;
   ResetModel();
   endedcob = 0;
   texvertscob = 0;
   memset(matgivencob, 0, sizeof(matgivencob));

   int result = 0;
   char word[80];
   ReadWord(incob, word, sizeof(word));
   fprintf(stderr, "%s\n", word);
   if (strcmp(word, "Caligari") != 0) {
      fprintf(stderr, "Caligari header1 not found!\n");
      result = 6;
   } else {
      ReadWord(incob, word, sizeof(word));
      fprintf(stderr, "%s\n", word);
      if (strcmp(word, "V00.01ALH") != 0) {
         fprintf(stderr, "Caligari header2 not found!\n");
         result = 6;
      }
   }
   while (result == 0 && !endedcob) {
      if (ReadWord(incob, word, sizeof(word)) == 0) {
         fprintf(stderr, "Error - EOF before end marker! Exiting...\n");
         result = 3;
         break;
      }
      fprintf(stderr, "Command is %s\n", word);
      if (word[0] == '!') {
         fprintf(stderr, "Comment encountered. Scanning till eol.\n");
         SkipLine(incob);
         continue;
      }
      const TextCommand *c = FindTextCommand(commandscob, NUMCOMMANDSCOB, word);
      if (c)
         result = c->run(word);
   }
   fclose(incob);
   incob = NULL;
   return result;
}

/* SaveCOB: writes mymodel as one trueSpace ASCII polygon object with a
   material per polygon, CR LF line ends. Returns 0, or 5 when the file cannot
   be created or a write fails; the file it replaces stays as it was until
   the new one is complete. */
int SaveCOB(char *path)
{
   SafeFile out;
   FILE *f = CreateModelText(&out, path, "Opening model file %s for writing as...\n");
   if (f == NULL)
      return 5;
   int numverts = ModelVerts(), numpolys = ModelPolys();
   fprintf(f, "Caligari V00.01ALH              \r\n");
   fprintf(f, "PolH V0.02 Id 1 Parent 0 Size -1\r\n");
   fprintf(f, "Name Fred\r\n");
   fprintf(f, "center 0 0 0\r\nx axis 1 0 0\r\ny axis 0 1 0\r\nz axis 0 0 1\r\n");
   fprintf(f, "Transform\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n");
   fprintf(f, "World Vertices %d\r\n", numverts);
   for (int i = 0; i < numverts; i++) {
      const Vertex *v = &mymodel.vert[i];
      fprintf(f, "%3.3f %3.3f %3.3f\r\n", v->x, v->y, v->z);
   }
   fprintf(f, "Texture Vertices 3\r\n0.250 1.000\r\n0.750 0.500\r\n0.500 0.250\r\n");
   fprintf(f, "Faces %d\r\n", numpolys);
   for (int j = 0; j < numpolys; j++) {
      const Poly *p = &mymodel.poly[j];
      int n = p->numverts < 0 ? 0 : (p->numverts > MAXPOLYVERTS ? MAXPOLYVERTS : p->numverts);
      fprintf(f, "Face verts %d flags 0 mat %d\r\n", n, j);
      for (int k = 0; k < n; k++)
         fprintf(f, "<%d,0> ", p->vidx[k]);
      fprintf(f, "\r\n");
   }
   for (int j = 0; j < numpolys; j++) {
      const Poly *p = &mymodel.poly[j];
      fprintf(f, "Mat1 V0.05 Id %d Parent 1 Size -1\r\n", j + 2);
      fprintf(f, "mat# %d\r\n", j);
      fprintf(f, "shader: phong  facet: auto40\r\n");
      fprintf(f, "rgb %1.7f,%1.7f,%1.7f\r\n", p->colour[0], p->colour[1], p->colour[2]);
      fprintf(f, "alpha 1  ka 0.1  ks 0.1  exp 0  ior 1\r\n");
   }
   fprintf(f, "END  V1.00 Id 0 Parent 0 Size 0\r\n");

   return CommitModelText(&out);
}
