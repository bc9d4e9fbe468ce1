// The trueSpace ASCII object format, .COB: reader and writer.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "assimp.h"
#include "formats.h"
#include "split.h"
#include "textmodel.h"
#include "../io/textscan.h"

/* The reader's state while one file is read. Every object of the file
   merges into the one model, as its tool shows them together: each "World
   Vertices" section goes after the vertices before it, placed by its
   object's Transform, and its faces after the polygons before them. An
   object's faces name its own vertices and its own materials. */
static FILE *incob;                   // the file being read
static int endedcob;                  // "END" seen
static double placecob[3][4];         // the current object's Transform: rows of the file's matrix
static int vertbasecob;               // model index of the current object's first vertex
static int objvertscob;               // the current object's vertices: what its faces may name
static int facebasecob;               // the current object's first polygon: what its materials colour
static int texvertscob;               // entries of the texture-vertex table
static float texvertcob[MAXVERTS][2]; // u, v of the last "Texture Vertices" section
static int facematcob[MAXPOLYS];      // material number of each polygon
static float matcolourcob[MAXPOLYS][3]; // colour of each material number of the current object
static char matgivencob[MAXPOLYS];    // material number defined by a "mat#" section of the current object
// The corners of the face being read, as vertex and texture-vertex numbers.
// A face of more corners than a fan of every polygon slot takes is refused:
// no model file holds one, and splitting it would take seconds.
#define MAXCOBCORNERS (MAXPOLYS + 2)
static int cornercob[MAXCOBCORNERS][2];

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
   not "Vertices" (nothing to read), 6 (and logs toomany) for more than room,
   what its table has left, 8 for a negative count. */
static int SectionCount(int *n, int room, const char *toomany)
{
   char word[80];
   ReadWord(incob, word, sizeof(word));
   if (strcmp(word, "Vertices") != 0)
      return -1;
   ReadInt(incob, n);
   return CheckCount(*n, room, 6, toomany);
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

/* ColourObjectFaces: the faces of the current object take the colours of
   its materials; a face whose material no section of its object defined
   keeps its grey. */
static void ColourObjectFaces(void)
{
   for (int j = facebasecob; j < mymodel.numpolys; j++) {
      int mat = facematcob[j];
      if (mat >= 0 && mat < MAXPOLYS && matgivencob[mat])
         memcpy(mymodel.poly[j].colour, matcolourcob[mat], sizeof(matcolourcob[mat]));
   }
   memset(matgivencob, 0, sizeof(matgivencob));
   facebasecob = mymodel.numpolys;
}

// StartObject: what one object's chunk gives its vertices, faces and materials starts afresh.
static void StartObject(void)
{
   ColourObjectFaces();
   memset(placecob, 0, sizeof(placecob));
   for (int i = 0; i < 3; i++)
      placecob[i][i] = 1.0;
   texvertscob = 0;
   objvertscob = 0;
}

// A polygon object's chunk: the words after it (its version, Id, Parent and Size) pass as unknown words.
static int CobPolH(const char *cmd)
{
   StartObject();
   return 0;
}

/* CobTransform: the object's matrix, four rows of four, the last column the
   translation: it takes the object's vertices to where the object stands.
   Its last row is not used. */
static int CobTransform(const char *cmd)
{
   float m[4][4];
   for (int i = 0; i < 4; i++)
      if (ReadCobFloats(m[i], 4))
         return 8;
   for (int i = 0; i < 3; i++)
      for (int j = 0; j < 4; j++)
         placecob[i][j] = m[i][j];
   return 0;
}

static int CobWorld(const char *cmd)
{
   int n;
   int r = SectionCount(&n, MAXVERTS - mymodel.numverts, "Error - too many verts! Exiting...\n");
   if (r)
      return r < 0 ? 0 : r;
   int base = mymodel.numverts;
   for (int i = 0; i < n; i++) {
      float xyz[3];
      r = ReadCobFloats(xyz, 3);
      fprintf(stderr, "vert: xyz %3.3f %3.3f %3.3f\n", xyz[0], xyz[1], xyz[2]);
      if (r)
         return r;
      double at[3];
      for (int k = 0; k < 3; k++)
         at[k] = placecob[k][0] * xyz[0] + placecob[k][1] * xyz[1] + placecob[k][2] * xyz[2] + placecob[k][3];
      if (!isfinite((float)at[0]) || !isfinite((float)at[1]) || !isfinite((float)at[2])) {
         fprintf(stderr, "Error - number out of range! Exiting...\n");
         return 8;
      }
      // trueSpace's z is up, and its y runs away from the viewer: the
      // editor's y and z, which keeps the model's handedness as the
      // editor's camera sees it.
      Vertex *v = &mymodel.vert[base + i];
      v->x = (float)at[0];
      v->y = (float)at[2];
      v->z = (float)at[1];
      v->r = v->g = v->b = 1.0f;
   }
   vertbasecob = base;
   objvertscob = n;
   mymodel.numverts = (short)(base + n);
   return 0;
}

static int CobTexture(const char *cmd)
{
   int n;
   int r = SectionCount(&n, MAXVERTS, "Error - too many texture verts! Exiting...\n");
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

/* StorePiece: polygon slot p gets count corners of the face just read:
   slot i the face's corner order[corner[i]], order being its corners as
   the editor runs round them (see StoreFace). */
static void StorePiece(int p, const int *order, const int *corner, int count, int mat)
{
   Poly *poly = &mymodel.poly[p];
   poly->numverts = (short)count;
   for (int i = 0; i < count; i++) {
      const int *c = cornercob[order[corner[i]]];
      poly->vidx[i] = (short)(vertbasecob + c[0]);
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

// Whether corners a and b of the face just read lie at one place.
static int SamePlace(int a, int b)
{
   const Vertex &p = mymodel.vert[vertbasecob + cornercob[a][0]], &q = mymodel.vert[vertbasecob + cornercob[b][0]];
   return p.x == q.x && p.y == q.y && p.z == q.z;
}

/* StoreFace: the face of n corners just read into polygons from slot polys
   on. One of up to six corners is one polygon; a larger one is split into
   flat, convex pieces of up to six corners, as the model library's faces
   are, once corners at the place of the one before them are passed over.
   Returns the polygons made, or -1 when they do not fit the model. */
static int StoreFace(int polys, int n, int mat)
{
   // The editor's y and z are trueSpace's z and y, so the face's corners
   // run round the other way to face the same way: corner 0 first, then
   // the rest from the last.
   static int order[MAXCOBCORNERS];
   int kept = 0;
   for (int i = 0; i < n; i++) {
      int c = i == 0 ? 0 : n - i;
      if (n > MAXPOLYVERTS && kept > 0 && SamePlace(c, order[kept - 1]))
         continue;
      order[kept++] = c;
   }
   while (n > MAXPOLYVERTS && kept > 1 && SamePlace(order[0], order[kept - 1]))
      kept--;
   static const int whole[MAXPOLYVERTS] = {0, 1, 2, 3, 4, 5};
   if (kept <= MAXPOLYVERTS) {
      if (polys >= MAXPOLYS)
         return -1;
      StorePiece(polys, order, whole, kept, mat);
      return 1;
   }
   static float pts[MAXCOBCORNERS][3];
   for (int i = 0; i < kept; i++) {
      const Vertex &v = mymodel.vert[vertbasecob + cornercob[order[i]][0]];
      pts[i][0] = v.x;
      pts[i][1] = v.y;
      pts[i][2] = v.z;
   }
   std::vector<SplitPiece> pieces;
   SplitPolygon(pts, kept, &pieces);
   if ((int)pieces.size() > MAXPOLYS - polys)
      return -1;
   for (size_t i = 0; i < pieces.size(); i++)
      StorePiece(polys + (int)i, order, pieces[i].corner, pieces[i].numcorners, mat);
   return (int)pieces.size();
}

static int CobFaces(const char *cmd)
{
   int m;
   ReadInt(incob, &m);
   fprintf(stderr, "Faces %d\n", m);
   int polys = mymodel.numpolys;   // polygons made so far: a face of more than 6 corners makes several
   int r = CheckCount(m, MAXPOLYS - polys, 7, "Error - too many polys! Exiting...\n");
   if (r)
      return r;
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
      // A face makes at least one polygon, and one of more than six corners
      // at least a piece for every four of its triangles; counted so that
      // no sum can wrap.
      long fewest = n <= MAXPOLYVERTS ? 1 : ((long)n + 1) / 4;
      if (n > MAXCOBCORNERS || fewest > MAXPOLYS - polys) {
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
         if (v < 0 || v >= objvertscob) {
            fprintf(stderr, "Error - vertex index out of bounds! Exiting...\n");
            return 8;
         }
         if (t < 0 || t >= texvertscob)
            fprintf(stderr, "Texture vertex %d not in the table: 0 0 taken.\n", t);
         cornercob[i][0] = v;
         cornercob[i][1] = t;
      }
      int made = StoreFace(polys, n, mat);
      if (made < 0) {
         fprintf(stderr, "Error - too many polys! Exiting...\n");
         return 7;
      }
      polys += made;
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
   ColourObjectFaces();
   fprintf(stderr, "%d verts and %d polys loaded.\n", mymodel.numverts, mymodel.numpolys);
   mymodel.numnorms = 0;
   endedcob = 1;
   return 0;
}

static const TextCommand commandscob[] = {
   {"PolH", 0, CobPolH},
   {"Name", 0, CobName},
   {"center", 0, CobCenter},
   {"Transform", 0, CobTransform},
   {"World", 0, CobWorld},
   {"Texture", 0, CobTexture},
   {"Faces", 0, CobFaces},
   {"mat#", 0, CobMaterial},
   {"END", 0, CobEnd},
};

#define NUMCOMMANDSCOB (int)(sizeof(commandscob) / sizeof(commandscob[0]))

/* LoadCOB: reads every object of a trueSpace ASCII file into mymodel, each
   where its Transform puts it; a binary one goes to the model library.
   Returns 0, 3 when the file ends before "END", 5 when it cannot be opened,
   6 when it is no trueSpace file or has more than 2050 vertices or
   texture vertices, 7 for more than 2050 polygons, 8 for a broken file (a
   face of no corners or beyond its object's vertices, a number beyond the
   float range), and for a binary file what LoadAssimp returns. A failed
   load leaves the model as its last whole section made it. */
int LoadCOB(char *path)
{
   incob = OpenModelText(path);
   if (incob == NULL)
      return 5;
   ResetModel();
   endedcob = 0;
   facebasecob = 0;
   memset(matgivencob, 0, sizeof(matgivencob));
   StartObject();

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
      if (strcmp(word, "V00.01BLH") == 0) {
         fprintf(stderr, "Binary trueSpace file: read by the model library.\n");
         fclose(incob);
         incob = NULL;
         return LoadAssimp(path);
      }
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
   material per polygon, CR LF line ends, in trueSpace's axes (z up) and
   facing, so the reader gives the model back as it was. Returns 0, or 5
   when the file cannot be created or a write fails; the file it replaces
   stays as it was until the new one is complete. */
int SaveCOB(char *path)
{
   SafeFile out;
   FILE *f = CreateModelText(&out, path, "Opening model file %s for writing as...\n");
   if (f == NULL)
      return 5;
   int numverts = VertsInUse(), numpolys = PolysInUse();
   fprintf(f, "Caligari V00.01ALH              \r\n");
   fprintf(f, "PolH V0.02 Id 1 Parent 0 Size -1\r\n");
   fprintf(f, "Name Fred\r\n");
   fprintf(f, "center 0 0 0\r\nx axis 1 0 0\r\ny axis 0 1 0\r\nz axis 0 0 1\r\n");
   fprintf(f, "Transform\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n");
   fprintf(f, "World Vertices %d\r\n", numverts);
   for (int i = 0; i < numverts; i++) {
      const Vertex *v = &mymodel.vert[i];
      // trueSpace's y and z are the editor's z and y, as the reader has them; + 0 writes no "-0.000".
      fprintf(f, "%3.3f %3.3f %3.3f\r\n", v->x + 0.0f, v->z + 0.0f, v->y + 0.0f);
   }
   fprintf(f, "Texture Vertices 3\r\n0.250 1.000\r\n0.750 0.500\r\n0.500 0.250\r\n");
   fprintf(f, "Faces %d\r\n", numpolys);
   for (int j = 0; j < numpolys; j++) {
      const Poly *p = &mymodel.poly[j];
      int n = CornersOf(p);
      fprintf(f, "Face verts %d flags 0 mat %d\r\n", n, j);
      // Corner 0, then the rest from the last: the exchange of y and z turns the way round.
      for (int k = 0; k < n; k++)
         fprintf(f, "<%d,0> ", p->vidx[k == 0 ? 0 : n - k]);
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
