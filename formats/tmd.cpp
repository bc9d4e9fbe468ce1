// The PlayStation model format, .TMD: reader and writer of its twelve lit polygon packet kinds.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "formats.h"
#include "fileio.h"
#include "tmd.h"
#include "../model/model.h"
#include "../textures/textures.h"

/* The packet kinds the editor reads and writes. Their data words follow one
   rule: nv texture words when textured (U0 V0 CBA, U1 V1 TSB, U2 V2 pad, and
   U3 V3 pad for a quad), else one colour word, nv with gradation (the first
   one's fourth byte repeats the mode, the others' is 0); then the 16-bit
   indices, Norm0 Vert0 .. Vert(nv-1) for flat kinds and Norm0 Vert0 Norm1
   Vert1 .. for gouraud ones, with a pad to fill the last word. TmdKindName
   and the counts of TmdStats follow this order. */
struct TmdKind {
   unsigned long word;   // header word: mode << 24 | flag << 16 | ilen << 8 | olen
   short numverts;       // 3 or 4
   short gouraud;        // 0 flat, 1 gouraud (mode 0x10)
   short filling;        // 0 one colour, 1 gradation (flag 0x04), 2 textured (mode 0x04)
   const char *name;
};

static const TmdKind tmdkinds[NUMTMDKINDS] = {
   {0x20000304, 3, 0, 0, "flat triangle one colour"},
   {0x20040506, 3, 0, 1, "flat triangle gradation"},
   {0x24000507, 3, 0, 2, "flat triangle textured"},
   {0x30000406, 3, 1, 0, "gouraud triangle one colour"},
   {0x30040606, 3, 1, 1, "gouraud triangle gradation"},
   {0x34000609, 3, 1, 2, "gouraud triangle textured"},
   {0x28000405, 4, 0, 0, "flat quad one colour"},
   {0x28040708, 4, 0, 1, "flat quad gradation"},
   {0x2C000709, 4, 0, 2, "flat quad textured"},
   {0x38000508, 4, 1, 0, "gouraud quad one colour"},
   {0x38040808, 4, 1, 1, "gouraud quad gradation"},
   {0x3C00080C, 4, 1, 2, "gouraud quad textured"},
};

#define TMDMAXWORDS 8      // data words of the longest kind
#define TMDTABLE    12     // file offset of the object table, which the offsets count from

/* Packet vertex k and the polygon slot it fills, in the reader and the
   writer alike: a triangle runs backwards, and a quad's ring 0 1 3 2 runs
   the other way round as slots 0 1 2 3. */
static const int triangleslot[3] = {2, 1, 0};
static const int quadslot[4] = {0, 3, 1, 2};

TmdStats tmdstats;

const char *TmdKindName(int kind)
{
   return kind >= 0 && kind < NUMTMDKINDS ? tmdkinds[kind].name : "";
}

static const int *PacketSlots(const TmdKind *k) { return k->numverts == 3 ? triangleslot : quadslot; }
static int TexWords(const TmdKind *k) { return k->filling == 2 ? k->numverts : 0; }
static int ColourWords(const TmdKind *k) { return k->filling == 2 ? 0 : k->filling == 1 ? k->numverts : 1; }
static int DataWords(const TmdKind *k) { return (int)((k->word >> 8) & 0xFF); }
static unsigned Mode(const TmdKind *k) { return (unsigned)(k->word >> 24); }

// The kind of a header word, or -1.
static int KindOfWord(unsigned long word)
{
   for (int i = 0; i < NUMTMDKINDS; i++)
      if (tmdkinds[i].word == word)
         return i;
   return -1;
}

// The kind a polygon's properties choose, or -1 when no kind has them.
static int KindOfPoly(int numverts, int gouraud, int filling)
{
   for (int i = 0; i < NUMTMDKINDS; i++)
      if (tmdkinds[i].numverts == numverts && tmdkinds[i].gouraud == gouraud && tmdkinds[i].filling == filling)
         return i;
   return -1;
}

static unsigned Get16(const unsigned char *b) { return b[0] | (b[1] << 8); }

/* ----------------------------------------------------------------------
   Reading
   ---------------------------------------------------------------------- */

/* PacketIndices: the vertex and normal index of each packet vertex k of a
   packet's data words; a flat kind's one normal is norm[0]. */
static void PacketIndices(const TmdKind *k, const unsigned char *d, unsigned vert[4], unsigned norm[4])
{
   const unsigned char *ix = d + 4 * (TexWords(k) + ColourWords(k));
   for (int j = 0; j < k->numverts; j++) {
      if (k->gouraud) {
         norm[j] = Get16(ix + 4 * j);
         vert[j] = Get16(ix + 4 * j + 2);
      } else {
         norm[j] = Get16(ix);
         vert[j] = Get16(ix + 2 + 2 * j);
      }
   }
}

/* KeptNormal: the model's index of file normal n. Past the model's normal
   slots the normal is not kept, and -1 says the polygon has none there: a
   save computes one in its place. */
static short KeptNormal(unsigned n)
{
   return n < MAXPOLYS ? (short)n : (short)-1;
}

// Whether every index of a packet names a vertex and normal that the object holds.
static int PacketInObject(const TmdKind *k, const unsigned char *d, unsigned long numvert, unsigned long numnorm)
{
   unsigned vert[4], norm[4];
   PacketIndices(k, d, vert, norm);
   for (int j = 0; j < k->numverts; j++)
      if (vert[j] >= numvert || norm[j] >= numnorm)
         return 0;
   return 1;
}

// DecodePacket: fills p from a packet of kind k with data words d.
static void DecodePacket(const TmdKind *k, const unsigned char *d, Poly *p)
{
   int nv = k->numverts;
   unsigned vert[4], norm[4];
   PacketIndices(k, d, vert, norm);
   const int *slot = PacketSlots(k);
   const unsigned char *colours = d + 4 * TexWords(k);
   p->numverts = (short)nv;
   p->shade = 1;
   p->gouraud = k->gouraud;
   p->filling = k->filling;
   // A flat polygon has one normal; the other slots name none.
   for (int s = 0; s < MAXPOLYVERTS; s++)
      p->nidx[s] = -1;
   if (!k->gouraud)
      p->nidx[0] = KeptNormal(norm[0]);
   // Both colour scales are 1/255, so that a byte read and written again is the same byte.
   if (k->filling == 0)
      for (int c = 0; c < 3; c++)
         p->colour[c] = colours[c] / 255.0f;
   if (k->filling == 2)
      p->texture = (short)(Get16(d + 6) & 0x0F);
   for (int j = 0; j < nv; j++) {
      int s = slot[j];
      p->vidx[s] = (short)vert[j];
      if (k->gouraud)
         p->nidx[s] = KeptNormal(norm[j]);
      if (k->filling == 1)
         for (int c = 0; c < 3; c++)
            p->vcolour[s][c] = colours[4 * j + c] / 255.0f;
      if (k->filling == 2) {
         p->texvert[s][0] = d[4 * j];
         p->texvert[s][1] = d[4 * j + 1];
      }
   }
}

/* BlockInFile: whether count records of size bytes at offset top (counted
   from the object table) lie wholly inside the file; logs why not. */
static int BlockInFile(const ByteIn *in, unsigned long top, unsigned long count, long size, const char *what)
{
   long start = (long)top + TMDTABLE;
   if (start > in->size) {
      fprintf(stderr, "TMD %s lie outside the file! Aborting load...\n", what);
      return 0;
   }
   if ((double)count * size > (double)(in->size - start)) {
      fprintf(stderr, "TMD file ends inside its %s! Aborting load...\n", what);
      return 0;
   }
   return 1;
}

// A vertex or normal record: three signed 16-bit coordinates and a pad.
static void ReadRecord(ByteIn *in, int xyz[3])
{
   for (int c = 0; c < 3; c++)
      xyz[c] = (short)ReadU16(in);
   ReadU16(in);
}

static int CutShort(int packet)
{
   if (packet < 0)
      fprintf(stderr, "TMD file ends inside its header! Aborting load...\n");
   else
      fprintf(stderr, "TMD file ends inside packet %d! Aborting load...\n", packet);
   return 8;
}

/* WalkPackets: reads numprim packets from the reader's position, appending
   one polygon per packet of the twelve kinds. Returns 0, 7 when the
   decoded polygons would pass the model's slots, 8 when a packet runs past
   the end of the file. */
static int WalkPackets(ByteIn *in, unsigned long numprim, unsigned long numvert, unsigned long numnorm)
{
   int numpolys = 0;
   tmdstats.walked = 1;
   for (unsigned long i = 0; i < numprim; i++) {
      if (BytesLeft(in) < 4)
         return CutShort((int)i);
      unsigned char head[4];
      for (int b = 0; b < 4; b++)
         head[b] = (unsigned char)ReadU8(in);
      fprintf(stderr, "Prim %d: o %x  i %x  f %x  m %x\n", (int)i, head[0], head[1], head[2], head[3]);
      int ilen = head[1];
      // Every packet is read whole, so the next one starts where it should.
      if (BytesLeft(in) < 4L * ilen)
         return CutShort((int)i);
      unsigned char d[4 * TMDMAXWORDS];
      for (int w = 0; w < ilen; w++) {
         unsigned char b[4];
         for (int c = 0; c < 4; c++)
            b[c] = (unsigned char)ReadU8(in);
         fprintf(stderr, "%d  %d  %d  %d\n", b[0], b[1], b[2], b[3]);
         if (w < TMDMAXWORDS)
            memcpy(d + 4 * w, b, 4);
      }
      tmdstats.packets++;

      unsigned long word = (unsigned long)head[3] << 24 | (unsigned long)head[2] << 16 | head[1] << 8 | head[0];
      fprintf(stderr, "%d  %lx \n", (int)i, word);
      int kind = KindOfWord(word);
      if (kind < 0) {
         tmdstats.skipped++;
      } else if (!PacketInObject(&tmdkinds[kind], d, numvert, numnorm)) {
         fprintf(stderr, "Prim %d names a vertex or normal the object does not hold: dropped.\n", (int)i);
         tmdstats.dropped++;
      } else if (numpolys == MAXPOLYS) {
         return 7;
      } else {
         DecodePacket(&tmdkinds[kind], d, &mymodel.poly[numpolys++]);
         tmdstats.kind[kind]++;
         if (word == 0x24000507)
            fprintf(stderr, "CBA: %2X   TSB: %2X\n", Get16(d + 2), Get16(d + 6));
         if (word == 0x24000507 || word == 0x34000609)
            fprintf(stderr, "*** Texture poly detected !!!");
      }
      if (numpolys > 0) {
         const Poly *p = &mymodel.poly[numpolys - 1];
         fprintf(stderr, "Verts: %d  %d  %d \n", p->vidx[0], p->vidx[1], p->vidx[2]);
      }
   }
   mymodel.numpolys = (short)numpolys;
   return 0;
}

/* ReadTmd: the first object of an open TMD file into mymodel. Returns the
   result of LoadTMD. The counts are set last, so a refused file leaves the
   model empty. */
static int ReadTmd(ByteIn *in)
{
   unsigned long id = ReadU32(in);
   if (in->over)
      return CutShort(-1);
   if ((id & 0xFF) != 0x41) {
      fprintf(stderr, "TMD ID no match! Aborting load...\n");
      return 8;
   }
   fprintf(stderr, "ID match for TMD\n");
   // The flags, the object count and the first object's entry.
   unsigned long head[9];
   for (int i = 0; i < 9; i++)
      head[i] = ReadU32(in);
   if (in->over)
      return CutShort(-1);
   // Set, the offsets are addresses in the console's memory, not in the file.
   if ((head[0] & 0xFF) != 0) {
      fprintf(stderr, "TMD FLAG mode not supported! Aborting load...\n");
      return 8;
   }
   fprintf(stderr, "Rel. offsets.\n");
   fprintf(stderr, "%d objects in this TMD.\n", (int)(head[1] & 0xFF));
   tmdstats.objects = (int)(head[1] & 0xFF);

   // Each field of the entry is taken from its low three bytes.
   unsigned long field[7];
   for (int i = 0; i < 7; i++)
      field[i] = head[2 + i] & 0xFFFFFF;
   unsigned long verttop = field[0], numvert = field[1], normtop = field[2], numnorm = field[3];
   unsigned long primtop = field[4], numprim = field[5];
   fprintf(stderr, "vert_top: %lu num_vert: %lu \n", verttop, numvert);
   fprintf(stderr, "norm_top: %lu num_norm: %lu \n", normtop, numnorm);
   fprintf(stderr, "prim_top: %lu num_prim: %lu \n", primtop, numprim);
   fprintf(stderr, "obj_scale: %d \n", (int)field[6]);
   tmdstats.filenorms = (long)numnorm;
   if (numvert > MAXVERTS)
      return 6;
   if (!BlockInFile(in, verttop, numvert, 8, "vertices") || !BlockInFile(in, normtop, numnorm, 8, "normals") ||
       !BlockInFile(in, primtop, 0, 4, "packets"))
      return 8;

   // Stored as they are read; the counts that make them the model come last.
   SeekByteIn(in, (long)verttop + TMDTABLE);
   for (unsigned long i = 0; i < numvert; i++) {
      int r[3];
      ReadRecord(in, r);
      fprintf(stderr, "Vert %d: %d %d %d\n", (int)i, r[0], r[1], r[2]);
      mymodel.vert[i] = {r[0] / 64.0f, -r[1] / 64.0f, r[2] / 64.0f, 0.7f, 0.7f, 0.7f};
   }
   // Real files often hold one normal per polygon corner, more than the
   // model's slots: those that fit are kept.
   unsigned long keptnorms = numnorm < MAXPOLYS ? numnorm : MAXPOLYS;
   SeekByteIn(in, (long)normtop + TMDTABLE);
   for (unsigned long i = 0; i < keptnorms; i++) {
      int r[3];
      ReadRecord(in, r);
      fprintf(stderr, "Norm %d: %d %d %d\n", (int)i, r[0], r[1], r[2]);
      mymodel.norm[i] = {r[0] / 4096.0f, -r[1] / 4096.0f, r[2] / 4096.0f};
   }
   if (keptnorms < numnorm)
      fprintf(stderr, "%lu normals in the file: the first %d kept.\n", numnorm, MAXPOLYS);

   SeekByteIn(in, (long)primtop + TMDTABLE);
   int r = WalkPackets(in, numprim, numvert, numnorm);
   if (r != 0)
      return r;
   for (unsigned long i = 0; i < keptnorms; i++) {
      const Normal *n = &mymodel.norm[i];
      fprintf(stderr, "Float norm: %d  %3.3f %3.3f %3.3f\n", (int)i, n->x, n->y, n->z);
   }
   mymodel.numverts = (short)numvert;
   mymodel.numnorms = (short)keptnorms;
   return 0;
}

/* LoadTMD: reads the first object of a TMD file into mymodel and its packet
   tally into tmdstats. Returns 0; 5 when the file cannot be opened (the
   model untouched); 6 more vertices than the model's slots; 7 more decoded
   polygons than its slots; 8 not a TMD, a TMD of memory addresses, or one
   that ends before its counts and offsets are satisfied. */
int LoadTMD(char *path)
{
   fprintf(stderr, "Opening model file %s\n", path);
   ByteIn in;
   if (OpenByteIn(&in, path) != 0) {
      fprintf(stderr, "Model file open failed.\n");
      return 5;
   }
   ResetModel();
   memset(&tmdstats, 0, sizeof(tmdstats));
   int r = ReadTmd(&in);
   CloseByteIn(&in);
   return r;
}

/* ----------------------------------------------------------------------
   Writing
   ---------------------------------------------------------------------- */

// One packet to be written: a whole polygon of 3 or 4 corners, or one part of a split one.
struct TmdPrim {
   short poly;          // the model polygon
   short numverts;      // 3 or 4
   short kind;          // index into tmdkinds, -1 when the polygon's properties choose none
   signed char slot[4]; // the polygon slot of each packet vertex
   int norm[4];         // the file normal of each packet vertex; a flat kind's one is norm[0]
};

/* The writer's working store, allocated for one save. The file's normals
   are the model's first, then those the writer computes for polygons and
   corners the model's normals do not cover. */
struct TmdSave {
   TmdPrim prim[2 * MAXPOLYS];       // a polygon of five or six corners gives two
   int numprims;
   float polyvec[MAXPOLYS][3];       // each listed polygon's normal as a vector
   float vertsum[MAXVERTS][3];       // the sum of the normals of the polygons at each vertex
   int polynorm[MAXPOLYS];           // the file normal of a polygon computed for the file, -1 none yet
   int vertnorm[MAXVERTS];           // the file normal of a vertex's mean, -1 none yet
   float extra[MAXPOLYS + MAXVERTS][3];   // the computed normals, after the model's
   int numextra;
};

/* FileBits: v truncated toward zero, kept as the low 16 bits the file holds.
   Taken modulo 65536 in double first, so no finite value overflows the
   conversion to an integer. */
static unsigned FileBits(double v)
{
   if (!isfinite(v))
      return 0;
   long t = (long)fmod(trunc(v), 65536.0);
   return (unsigned)(t & 0xFFFF);
}

static unsigned ColourByte(float c) { return FileBits(c * 255.0) & 0xFF; }

// Clamped to 0 .. limit, whatever a reader or an edit left in a count.
static int Held(int count, int limit) { return count < 0 ? 0 : count > limit ? limit : count; }

static int AddFileNormal(TmdSave *w, int nummodel, const float n[3])
{
   memcpy(w->extra[w->numextra], n, sizeof(w->extra[0]));
   return nummodel + w->numextra++;
}

/* BuildList: the primitive list, one entry per polygon of 3 or 4 corners and
   two per polygon of 5 or 6. Polygons of other sizes, or with a corner
   outside the vertices, are not written. Returns the packets that will be
   written: entries whose properties choose no kind get none. */
static int BuildList(TmdSave *w, int numpolys, int numverts)
{
   // The parts of a polygon by its corner count: polygon slots of entry slots 0 .. 3.
   static const signed char parts[7][2][4] = {
      {}, {}, {},
      {{0, 1, 2, -1}},
      {{0, 1, 2, 3}},
      {{0, 1, 2, 3}, {3, 4, 0, -1}},
      {{0, 1, 2, 3}, {3, 4, 5, 0}},
   };
   int built = 0;
   w->numprims = 0;
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      int n = p->numverts;
      if (n < 3 || n > MAXPOLYVERTS)
         continue;
      int inside = 1;
      for (int k = 0; k < n; k++)
         if (p->vidx[k] < 0 || p->vidx[k] >= numverts)
            inside = 0;
      if (!inside) {
         fprintf(stderr, "Poly %d names a vertex the model does not hold: not written.\n", i);
         continue;
      }
      for (int part = 0; part < (n > 4 ? 2 : 1); part++) {
         const signed char *from = parts[n][part];
         TmdPrim *e = &w->prim[w->numprims++];
         e->poly = (short)i;
         e->numverts = from[3] < 0 ? 3 : 4;
         int kind = KindOfPoly(e->numverts, p->gouraud, p->filling);
         if (p->filling == 2 && (p->texture < 0 || p->texture >= NUMTEXPAGES))
            kind = -1;
         e->kind = (short)kind;
         if (kind < 0)
            continue;
         const int *slot = PacketSlots(&tmdkinds[kind]);
         for (int j = 0; j < e->numverts; j++)
            e->slot[j] = from[slot[j]];
         if (tmdkinds[kind].word == 0x34000609)
            fprintf(stderr, "%d is 3v gouraud tex poly!\n", built);
         built++;
      }
   }
   fprintf(stderr, "No polys: %d    No prims: %d\n", numpolys, w->numprims);
   fputs(built == w->numprims ? "Prim total match.\n" : "Warning - Prim total mismatch!\n", stderr);
   return built;
}

/* ChooseNormals: every packet's normal indices, all below the file's normal
   count. The model's own are kept where they name one of its normals; a
   polygon without one gets its face normal, and a gouraud corner without
   one the mean of the normals of the polygons at its vertex. When the
   model's normals are one per polygon (as CalculateNormals and the .3DO
   reader leave them) a corner index other than the polygon's own is left
   over from elsewhere: such a polygon's corners all get the means. */
static void ChooseNormals(TmdSave *w, int numpolys, int numverts, int numnorms)
{
   int pernormal = numnorms == numpolys && numpolys > 0;
   for (int i = 0; i < numpolys && pernormal; i++)
      if (mymodel.poly[i].nidx[0] != i)
         pernormal = 0;

   for (int i = 0; i < numpolys; i++)
      w->polynorm[i] = -1;
   for (int v = 0; v < numverts; v++) {
      w->vertnorm[v] = -1;
      w->vertsum[v][0] = w->vertsum[v][1] = w->vertsum[v][2] = 0.0f;
   }
   w->numextra = 0;
   // Each listed polygon's normal, added up at its corners for the means.
   for (int e = 0; e < w->numprims; e++) {
      int i = w->prim[e].poly;
      if (e > 0 && w->prim[e - 1].poly == i)
         continue;
      const Poly *p = &mymodel.poly[i];
      int own = p->nidx[0];
      if (own >= 0 && own < numnorms) {
         w->polyvec[i][0] = mymodel.norm[own].x;
         w->polyvec[i][1] = mymodel.norm[own].y;
         w->polyvec[i][2] = mymodel.norm[own].z;
      } else
         PolyNormal(p, w->polyvec[i]);
      for (int k = 0; k < p->numverts; k++)
         for (int c = 0; c < 3; c++)
            w->vertsum[p->vidx[k]][c] += w->polyvec[i][c];
   }

   for (int e = 0; e < w->numprims; e++) {
      TmdPrim *t = &w->prim[e];
      if (t->kind < 0)
         continue;
      const Poly *p = &mymodel.poly[t->poly];
      int own = p->nidx[0];
      if (!tmdkinds[t->kind].gouraud) {
         // Both parts of a split polygon carry the polygon's own normal.
         if (own >= 0 && own < numnorms)
            t->norm[0] = own;
         else {
            if (w->polynorm[t->poly] < 0)
               w->polynorm[t->poly] = AddFileNormal(w, numnorms, w->polyvec[t->poly]);
            t->norm[0] = w->polynorm[t->poly];
         }
         continue;
      }
      int trusted = 1;
      for (int k = 0; k < p->numverts && pernormal; k++)
         if (p->nidx[k] != own)
            trusted = 0;
      for (int j = 0; j < t->numverts; j++) {
         int s = t->slot[j];
         int n = p->nidx[s];
         if (trusted && n >= 0 && n < numnorms) {
            t->norm[j] = n;
            continue;
         }
         int v = p->vidx[s];
         if (w->vertnorm[v] < 0) {
            float m[3];
            const float *sum = w->vertsum[v];
            float len = sqrtf(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            for (int c = 0; c < 3; c++)
               m[c] = len > 0.0f ? sum[c] / len : w->polyvec[t->poly][c];
            w->vertnorm[v] = AddFileNormal(w, numnorms, m);
         }
         t->norm[j] = w->vertnorm[v];
      }
   }
}

static void WritePacket(FILE *f, const TmdPrim *t)
{
   const TmdKind *k = &tmdkinds[t->kind];
   const Poly *p = &mymodel.poly[t->poly];
   WriteU32(f, k->word);
   if (k->filling == 2) {
      const TexturePage *page = &psxtex[p->texture];
      for (int j = 0; j < k->numverts; j++) {
         const float *uv = p->texvert[t->slot[j]];
         WriteU8(f, FileBits(uv[0]));
         WriteU8(f, FileBits(uv[1]));
         WriteU16(f, j == 0 ? PageCBA(page) : j == 1 ? PageTSB(page) : 0);
      }
   }
   for (int c = 0; c < ColourWords(k); c++) {
      const float *rgb = k->filling == 0 ? p->colour : p->vcolour[t->slot[c]];
      for (int i = 0; i < 3; i++)
         WriteU8(f, ColourByte(rgb[i]));
      WriteU8(f, c == 0 ? Mode(k) : 0);
   }
   unsigned ix[2 * 4 + 1];
   int n = 0;
   if (!k->gouraud)
      ix[n++] = t->norm[0];
   for (int j = 0; j < k->numverts; j++) {
      if (k->gouraud)
         ix[n++] = t->norm[j];
      ix[n++] = p->vidx[t->slot[j]];
   }
   if (n & 1)
      ix[n++] = 0;
   for (int i = 0; i < n; i++)
      WriteU16(f, ix[i]);
}

// A vertex or normal record: three coordinates scaled, y reversed, and a pad.
static void WriteRecord(FILE *f, float x, float y, float z, double scale)
{
   WriteU16(f, FileBits(x * scale));
   WriteU16(f, FileBits(-(double)y * scale));
   WriteU16(f, FileBits(z * scale));
   WriteU16(f, 0);
}

/* SaveTMD2: writes mymodel as a TMD of one object: header, packets, vertex
   records, normal records. Returns 0, or 5 when the working store cannot be
   allocated, the file cannot be created or a write fails; the file it
   replaces stays as it was until the new one is complete. The model is not
   changed. */
int SaveTMD2(char *path)
{
   TmdSave *w = (TmdSave *)malloc(sizeof(TmdSave));
   if (w == NULL) {
      fprintf(stderr, "Error: could not allocate mem for temp polys!\n");
      return 5;
   }
   int numpolys = Held(mymodel.numpolys, MAXPOLYS);
   int numverts = Held(mymodel.numverts, MAXVERTS);
   int numnorms = Held(mymodel.numnorms, MAXPOLYS);
   int built = BuildList(w, numpolys, numverts);
   ChooseNormals(w, numpolys, numverts, numnorms);

   fprintf(stderr, "Opening model file %s for saving...\n", path);
   SafeFile out;
   FILE *f = SafeCreate(&out, path);
   if (f == NULL) {
      fprintf(stderr, "Model file open failed.\n");
      free(w);
      return 5;
   }
   long primbytes = 0;
   for (int e = 0; e < w->numprims; e++)
      if (w->prim[e].kind >= 0)
         primbytes += 4 + 4 * DataWords(&tmdkinds[w->prim[e].kind]);
   unsigned long verttop = 40 - TMDTABLE + primbytes;
   unsigned long normtop = verttop + 8L * numverts;
   WriteU32(f, 0x41);
   WriteU32(f, 0);          // relative offsets
   WriteU32(f, 1);          // objects
   WriteU32(f, verttop);
   WriteU32(f, numverts);
   WriteU32(f, normtop);
   WriteU32(f, numnorms + w->numextra);
   WriteU32(f, 40 - TMDTABLE);
   WriteU32(f, built);
   WriteU32(f, 7);          // obj_scale
   for (int e = 0; e < w->numprims; e++)
      if (w->prim[e].kind >= 0)
         WritePacket(f, &w->prim[e]);
   for (int i = 0; i < numverts; i++)
      WriteRecord(f, mymodel.vert[i].x, mymodel.vert[i].y, mymodel.vert[i].z, 64.0);
   for (int i = 0; i < numnorms; i++)
      WriteRecord(f, mymodel.norm[i].x, mymodel.norm[i].y, mymodel.norm[i].z, 4096.0);
   for (int i = 0; i < w->numextra; i++)
      WriteRecord(f, w->extra[i][0], w->extra[i][1], w->extra[i][2], 4096.0);
   free(w);

   if (SafeCommit(&out, 0) != 0) {
      fprintf(stderr, "Model file write failed.\n");
      return 5;
   }
   NoteFilePolys(built);
   return 0;
}
