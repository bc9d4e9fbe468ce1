// The PlayStation model format, .TMD: reader and writer of its polygon packets, lit and unlit, in every object.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "formats.h"
#include "../io/fileio.h"
#include "tmd.h"
#include "../model/model.h"
#include "../model/psx.h"
#include "../textures/textures.h"

/* The polygon kinds the editor reads and writes, by their header word
   without the two option bits (semi-transparency, 0x02 in the mode, and
   two-sided, 0x02 in the flag), which never change a packet's words. Their
   data words follow one rule, in three parts: nv texture words when textured
   (U0 V0 CBA, U1 V1 TSB, U2 V2 pad, and U3 V3 pad for a quad); then the
   colour words: for lit kinds none when textured, nv with gradation (flag
   0x04), else one; for unlit kinds nv when gouraud (mode 0x10), else one;
   the first one's fourth byte repeats the mode when untextured, every other
   fourth byte is 0; then the 16-bit indices, Norm0 Vert0 .. Vert(nv-1) for
   lit flat kinds, Norm0 Vert0 Norm1 Vert1 .. for lit gouraud ones and Vert0
   .. Vert(nv-1) for unlit ones, with a pad to fill the last word.
   TmdKindName and the counts of TmdStats follow this order. */
struct TmdKind {
   unsigned long word;   // header word: mode << 24 | flag << 16 | ilen << 8 | olen
   short numverts;       // 3 or 4
   short gouraud;        // 0 flat, 1 gouraud (mode 0x10)
   short filling;        // 0 one colour, 1 a colour per vertex (lit: flag 0x04), 2 textured (mode 0x04)
   short unlit;          // 1 light calculation off (flag 0x01, mode 0x01): colours and no normals
   const char *name;
};

static const TmdKind tmdkinds[NUMTMDKINDS] = {
   {0x20000304, 3, 0, 0, 0, "flat triangle one colour"},
   {0x20040506, 3, 0, 1, 0, "flat triangle gradation"},
   {0x24000507, 3, 0, 2, 0, "flat triangle textured"},
   {0x30000406, 3, 1, 0, 0, "gouraud triangle one colour"},
   {0x30040606, 3, 1, 1, 0, "gouraud triangle gradation"},
   {0x34000609, 3, 1, 2, 0, "gouraud triangle textured"},
   {0x28000405, 4, 0, 0, 0, "flat quad one colour"},
   {0x28040708, 4, 0, 1, 0, "flat quad gradation"},
   {0x2C000709, 4, 0, 2, 0, "flat quad textured"},
   {0x38000508, 4, 1, 0, 0, "gouraud quad one colour"},
   {0x38040808, 4, 1, 1, 0, "gouraud quad gradation"},
   {0x3C00080C, 4, 1, 2, 0, "gouraud quad textured"},
   {0x21010304, 3, 0, 0, 1, "unlit flat triangle"},
   {0x25010607, 3, 0, 2, 1, "unlit flat triangle textured"},
   {0x31010506, 3, 1, 1, 1, "unlit gouraud triangle"},
   {0x35010809, 3, 1, 2, 1, "unlit gouraud triangle textured"},
   {0x29010305, 4, 0, 0, 1, "unlit flat quad"},
   {0x2D010709, 4, 0, 2, 1, "unlit flat quad textured"},
   {0x39010608, 4, 1, 1, 1, "unlit gouraud quad"},
   {0x3D010A0C, 4, 1, 2, 1, "unlit gouraud quad textured"},
};

#define TMDMAXWORDS 10     // data words of the longest kind
#define TMDTABLE    12     // file offset of the object table, which the offsets count from
#define TMDENTRY    28     // bytes of one object's entry in the table

#define TMD_ABE 0x02000000ul   // semi-transparent: the mode's bit 1
#define TMD_FCE 0x00020000ul   // two-sided: the flag's bit 1
#define TMD_LGT 0x00010000ul   // light calculation off: the flag's bit 0
#define TMD_TGE 0x01000000ul   // brightness calculation off: the mode's bit 0
#define TMD_TME 0x04000000ul   // textured: the mode's bit 2

TmdStats tmdstats;
int tmdobject = -1;

const char *TmdKindName(int kind)
{
   return kind >= 0 && kind < NUMTMDKINDS ? tmdkinds[kind].name : "";
}

// Packet vertex k and the polygon slot it fills (model/psx.h).
static const int *PacketSlots(const TmdKind *k) { return k->numverts == 3 ? psxtrislot : psxquadslot; }
static int TexWords(const TmdKind *k) { return k->filling == 2 ? k->numverts : 0; }
static int DataWords(const TmdKind *k) { return (int)((k->word >> 8) & 0xFF); }

static int ColourWords(const TmdKind *k)
{
   if (k->unlit)
      return k->gouraud ? k->numverts : 1;
   return k->filling == 2 ? 0 : k->filling == 1 ? k->numverts : 1;
}

/* KindOfWord: the kind of a header word, or -1. The option bits are left
   out first. A few sample files mark untextured unlit packets by their mode
   alone (brightness off, the flag 0x00); they hold no normal, so they are
   read as the unlit kind they are laid out as, and *modeunlit says so. */
static int KindOfWord(unsigned long word, int *modeunlit)
{
   word &= ~(TMD_ABE | TMD_FCE);
   *modeunlit = (word & TMD_TGE) && !(word & TMD_TME) && !(word & TMD_LGT);
   if (*modeunlit)
      word |= TMD_LGT;
   for (int i = 0; i < NUMTMDKINDS; i++)
      if (tmdkinds[i].word == word)
         return i;
   return -1;
}

/* KindOfPoly: the kind a polygon's properties choose, or -1 when no kind has
   them. An unlit polygon's colours decide: one colour gives the flat kind, a
   colour per vertex (gradation, or gouraud) the gouraud kind; a textured one
   takes the gouraud kind when it is gouraud. */
static int KindOfPoly(int numverts, int gouraud, int filling, int unlit)
{
   if (unlit) {
      if (gouraud < 0 || gouraud > 1 || filling < 0 || filling > 2)
         return -1;
      if (filling != 2)
         gouraud = filling == 1 || gouraud == 1;
      filling = filling == 2 ? 2 : gouraud;
   }
   for (int i = 0; i < NUMTMDKINDS; i++) {
      const TmdKind *k = &tmdkinds[i];
      if (k->numverts == numverts && k->gouraud == gouraud && k->filling == filling && k->unlit == (unlit != 0))
         return i;
   }
   return -1;
}

static unsigned Get16(const unsigned char *b) { return b[0] | (b[1] << 8); }

/* ----------------------------------------------------------------------
   Reading
   ---------------------------------------------------------------------- */

/* PacketIndices: the vertex and normal index of each packet vertex k of a
   packet's data words; a flat kind's one normal is norm[0]. Unlit kinds
   have no normals: norm[] is all 0 for them. */
static void PacketIndices(const TmdKind *k, const unsigned char *d, unsigned vert[4], unsigned norm[4])
{
   const unsigned char *ix = d + 4 * (TexWords(k) + ColourWords(k));
   for (int j = 0; j < k->numverts; j++) {
      if (k->unlit) {
         norm[j] = 0;
         vert[j] = Get16(ix + 2 * j);
      } else if (k->gouraud) {
         norm[j] = Get16(ix + 4 * j);
         vert[j] = Get16(ix + 4 * j + 2);
      } else {
         norm[j] = Get16(ix);
         vert[j] = Get16(ix + 2 + 2 * j);
      }
   }
}

/* KeptNormal: the model's index of the object's normal n, the object's
   normals starting at base. Past the model's normal slots the normal is not
   kept, and -1 says the polygon has none there: a save computes one in its
   place. */
static short KeptNormal(unsigned long base, unsigned n)
{
   return base + n < MAXNORMS ? (short)(base + n) : (short)-1;
}

// Whether every index of a packet names a vertex and normal that the object holds.
static int PacketInObject(const TmdKind *k, const unsigned char *d, unsigned long numvert, unsigned long numnorm)
{
   unsigned vert[4], norm[4];
   PacketIndices(k, d, vert, norm);
   for (int j = 0; j < k->numverts; j++)
      if (vert[j] >= numvert || (!k->unlit && norm[j] >= numnorm))
         return 0;
   return 1;
}

/* DecodePacket: fills p from a packet of kind k with header word word and
   data words d, in an object whose vertices and normals start at the
   model's indices vertbase and normbase. modeunlit: the packet is unlit by
   its mode alone. */
static void DecodePacket(const TmdKind *k, unsigned long word, const unsigned char *d, Poly *p, unsigned long vertbase,
                         unsigned long normbase, int modeunlit)
{
   int nv = k->numverts;
   unsigned vert[4], norm[4];
   PacketIndices(k, d, vert, norm);
   const int *slot = PacketSlots(k);
   const unsigned char *colours = d + 4 * TexWords(k);
   int ncolours = ColourWords(k);
   p->numverts = (short)nv;
   // An unlit polygon has no normal to shade it by.
   p->shade = k->unlit ? 0 : 1;
   p->gouraud = k->gouraud;
   p->filling = k->filling;
   p->unlit = k->unlit;
   p->modeunlit = (short)modeunlit;
   p->semitrans = (word & TMD_ABE) ? 1 : 0;
   p->twosided = (word & TMD_FCE) ? 1 : 0;
   // What the packet does not say stays as a polygon made here has it: a
   // flat polygon's one normal names none in the other slots.
   DefaultCorners(p);
   if (!k->unlit && !k->gouraud)
      p->nidx[0] = KeptNormal(normbase, norm[0]);
   // Both colour scales are 1/255, so that a byte read and written again is the same byte.
   if (ncolours == 1)
      for (int c = 0; c < 3; c++)
         p->colour[c] = colours[c] / 255.0f;
   if (k->filling == 2) {
      p->cba = (unsigned short)Get16(d + 2);
      p->tsb = (unsigned short)Get16(d + 6);
      // The words as read; the load puts the polygon onto the slot whose
      // image they name (BindAllWords). Naming none, it keeps them, on the
      // slot of its page's column as a file without its pages always came.
      p->texwords = 1;
      p->texture = (short)(p->tsb & 0x0F);
   }
   for (int j = 0; j < nv; j++) {
      int s = slot[j];
      p->vidx[s] = (short)(vertbase + vert[j]);
      if (!k->unlit && k->gouraud)
         p->nidx[s] = KeptNormal(normbase, norm[j]);
      if (ncolours == nv)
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

// A vertex or normal record: three signed 16-bit coordinates and the pad half-word, kept as it is.
static void ReadRecord(ByteIn *in, int xyz[3], unsigned short *pad)
{
   for (int c = 0; c < 3; c++)
      xyz[c] = (short)ReadU16(in);
   *pad = (unsigned short)ReadU16(in);
}

static int CutShort(int packet)
{
   if (packet < 0)
      fprintf(stderr, "TMD file ends inside its header! Aborting load...\n");
   else
      fprintf(stderr, "TMD file ends inside packet %d! Aborting load...\n", packet);
   return 8;
}

/* Where the objects read so far have put their records and polygons in the
   model. A file past the model's slots is walked to its end all the same,
   counting what it holds without storing it, so its counts can be shown. */
struct TmdFill {
   unsigned long verts;    // vertex records of the objects read, stored or not
   unsigned long norms;    // normal records of the objects read, kept or not
   int polys;              // packets decoded into polygons, stored or not
   int over;               // 0; 6 or 7 once the vertices or polygons pass the model's slots
};

/* WalkPackets: reads numprim packets of object number object from the
   reader's position, appending one polygon per packet of a known kind while
   the model has room. Returns 0, or 8 when a packet runs past the end of the
   file. */
static int WalkPackets(ByteIn *in, TmdObjectStats *os, int object, unsigned long numprim, unsigned long numvert,
                       unsigned long numnorm, TmdFill *fill)
{
   tmdstats.walked = 1;
   unsigned long vertbase = fill->verts - numvert, normbase = fill->norms - numnorm;
   for (unsigned long i = 0; i < numprim; i++) {
      if (BytesLeft(in) < 4)
         return CutShort((int)i);
      unsigned char head[4];
      for (int b = 0; b < 4; b++)
         head[b] = (unsigned char)ReadU8(in);
      // The packet's lines of the log go out at once: a file of many
      // packets would otherwise spend most of its load on writing them.
      char log[64 + 20 * 256];
      int n = snprintf(log, sizeof(log), "Prim %d: o %x  i %x  f %x  m %x\n", (int)i, head[0], head[1], head[2], head[3]);
      int ilen = head[1];
      // Every packet is read whole, so the next one starts where it should.
      if (BytesLeft(in) < 4L * ilen) {
         fputs(log, stderr);
         return CutShort((int)i);
      }
      unsigned char d[4 * TMDMAXWORDS];
      for (int w = 0; w < ilen; w++) {
         unsigned char b[4];
         for (int c = 0; c < 4; c++)
            b[c] = (unsigned char)ReadU8(in);
         n += snprintf(log + n, sizeof(log) - n, "%d  %d  %d  %d\n", b[0], b[1], b[2], b[3]);
         if (w < TMDMAXWORDS)
            memcpy(d + 4 * w, b, 4);
      }
      tmdstats.packets++;
      os->packets++;

      unsigned long word = (unsigned long)head[3] << 24 | (unsigned long)head[2] << 16 | head[1] << 8 | head[0];
      snprintf(log + n, sizeof(log) - n, "%d  %lx \n", (int)i, word);
      fputs(log, stderr);
      int modeunlit;
      int kind = KindOfWord(word, &modeunlit);
      int code = head[3] >> 5;   // 1 polygon, 2 line, 3 sprite
      if (kind < 0 && (code == 2 || code == 3)) {
         fprintf(stderr, "Prim %d is a %s: passed over.\n", (int)i, code == 2 ? "line" : "sprite");
         if (code == 2) {
            tmdstats.lines++;
            os->lines++;
         } else {
            tmdstats.sprites++;
            os->sprites++;
         }
      } else if (kind < 0) {
         tmdstats.skipped++;
         os->skipped++;
      } else if (!PacketInObject(&tmdkinds[kind], d, numvert, numnorm)) {
         fprintf(stderr, "Prim %d names a vertex or normal the object does not hold: dropped.\n", (int)i);
         tmdstats.dropped++;
         os->dropped++;
      } else {
         if (fill->polys >= MAXPOLYS && !fill->over)
            fill->over = 7;
         if (!fill->over) {
            Poly *p = &mymodel.poly[fill->polys];
            DecodePacket(&tmdkinds[kind], word, d, p, vertbase, normbase, modeunlit);
            p->object = (short)object;
         }
         fill->polys++;
         tmdstats.kind[kind]++;
         tmdstats.semitrans += (word & TMD_ABE) != 0;
         tmdstats.twosided += (word & TMD_FCE) != 0;
         tmdstats.modeunlit += modeunlit;
         os->polygons++;
         if (tmdkinds[kind].word == 0x24000507)
            fprintf(stderr, "CBA: %2X   TSB: %2X\n", Get16(d + 2), Get16(d + 6));
         if (tmdkinds[kind].word == 0x24000507 || tmdkinds[kind].word == 0x34000609)
            fprintf(stderr, "*** Texture poly detected !!!");
      }
      if (fill->polys > 0 && !fill->over) {
         const Poly *p = &mymodel.poly[fill->polys - 1];
         fprintf(stderr, "Verts: %d  %d  %d \n", p->vidx[0], p->vidx[1], p->vidx[2]);
      }
   }
   return 0;
}

/* ReadObject: the object whose table entry is number entry into mymodel as
   its object number object, after those already read (fill). Returns 0 or
   8 (as LoadTMD). */
static int ReadObject(ByteIn *in, int entry, int object, TmdFill *fill)
{
   SeekByteIn(in, TMDTABLE + (long)TMDENTRY * entry);
   // Each field of the entry is taken from its low three bytes; the scale is kept whole.
   unsigned long word[7], field[7];
   for (int i = 0; i < 7; i++) {
      word[i] = ReadU32(in);
      field[i] = word[i] & 0xFFFFFF;
   }
   unsigned long verttop = field[0], numvert = field[1], normtop = field[2], numnorm = field[3];
   unsigned long primtop = field[4], numprim = field[5];
   fprintf(stderr, "Object %d:\n", entry);
   fprintf(stderr, "vert_top: %lu num_vert: %lu \n", verttop, numvert);
   fprintf(stderr, "norm_top: %lu num_norm: %lu \n", normtop, numnorm);
   fprintf(stderr, "prim_top: %lu num_prim: %lu \n", primtop, numprim);
   fprintf(stderr, "obj_scale: %d \n", (int)field[6]);
   TmdObjectStats *os = &tmdstats.object[tmdstats.read++];
   os->verts = (long)numvert;
   os->norms = (long)numnorm;
   tmdstats.filenorms += (long)numnorm;
   if (numvert > MAXVERTS - fill->verts)
      fill->over = 6;
   // A file past the model's slots is refused for that, whatever else is wrong with it.
   if (!BlockInFile(in, verttop, numvert, 8, "vertices") || !BlockInFile(in, normtop, numnorm, 8, "normals") ||
       !BlockInFile(in, primtop, 0, 4, "packets"))
      return fill->over ? fill->over : 8;
   ModelObject *mo = &mymodel.object[object];
   *mo = {(unsigned)verttop, (unsigned)numvert, (unsigned)normtop, (unsigned)numnorm, (unsigned)primtop,
          (unsigned)numprim, (unsigned)word[6]};

   // Stored as they are read; the counts that make them the model come last.
   if (!fill->over) {
      SeekByteIn(in, (long)verttop + TMDTABLE);
      for (unsigned long i = 0; i < numvert; i++) {
         int r[3];
         unsigned short pad;
         ReadRecord(in, r, &pad);
         fprintf(stderr, "Vert %d: %d %d %d\n", (int)i, r[0], r[1], r[2]);
         mymodel.vert[fill->verts + i] = {r[0] / 64.0f, -r[1] / 64.0f, r[2] / 64.0f, 0.7f, 0.7f, 0.7f, (short)object,
                                          pad};
      }
   }
   fill->verts += numvert;
   // Real files often hold one normal per polygon corner: the model keeps
   // as many as it has slots for.
   unsigned long room = fill->norms < MAXNORMS ? MAXNORMS - fill->norms : 0;
   unsigned long keptnorms = fill->over ? 0 : numnorm < room ? numnorm : room;
   SeekByteIn(in, (long)normtop + TMDTABLE);
   for (unsigned long i = 0; i < keptnorms; i++) {
      int r[3];
      unsigned short pad;
      ReadRecord(in, r, &pad);
      fprintf(stderr, "Norm %d: %d %d %d\n", (int)i, r[0], r[1], r[2]);
      mymodel.norm[fill->norms + i] = {r[0] / 4096.0f, -r[1] / 4096.0f, r[2] / 4096.0f, (short)object, pad};
   }
   if (keptnorms < numnorm && !fill->over)
      fprintf(stderr, "%lu normals in the object: the first %lu kept.\n", numnorm, keptnorms);
   tmdstats.keptnorms += (long)keptnorms;
   fill->norms += numnorm;

   SeekByteIn(in, (long)primtop + TMDTABLE);
   int r = WalkPackets(in, os, object, numprim, numvert, numnorm, fill);
   if (r != 0)
      return fill->over ? fill->over : r;
   for (unsigned long i = 0; i < keptnorms; i++) {
      const Normal *n = &mymodel.norm[fill->norms - numnorm + i];
      fprintf(stderr, "Float norm: %d  %3.3f %3.3f %3.3f\n", (int)i, n->x, n->y, n->z);
   }
   return 0;
}

/* ReadTmd: the objects of an open TMD file into mymodel, one after another,
   or only the one tmdobject names. Returns the result of LoadTMD. The
   counts are set last, so a refused file leaves the model empty. */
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
   unsigned long flags = ReadU32(in);
   unsigned long count = ReadU32(in);
   if (in->over)
      return CutShort(-1);
   // Set, the offsets are addresses in the console's memory, not in the file.
   if ((flags & 0xFF) != 0) {
      fprintf(stderr, "TMD FLAG mode not supported! Aborting load...\n");
      return 8;
   }
   fprintf(stderr, "Rel. offsets.\n");
   fprintf(stderr, "%lu objects in this TMD.\n", count);
   if (count > TMDMAXOBJECTS) {
      fprintf(stderr, "TMD holds more objects than the editor reads (%d)! Aborting load...\n", TMDMAXOBJECTS);
      return 8;
   }
   tmdstats.objects = (int)count;
   // A file of no objects is read as the one it was before objects were counted.
   if (count == 0)
      count = 1;
   if (in->size < TMDTABLE + (long)TMDENTRY * (long)count)
      return CutShort(-1);
   int first = 0, last = (int)count - 1;
   if (tmdobject >= 0) {
      if (tmdobject >= (int)count) {
         fprintf(stderr, "TMD has no object %d! Aborting load...\n", tmdobject);
         if (count == 1)
            snprintf(loadwhy, sizeof(loadwhy), "No object %d (the file has 1: 0)", tmdobject);
         else
            snprintf(loadwhy, sizeof(loadwhy), "No object %d (the file has %lu: 0 %s %lu)", tmdobject, count,
                     count == 2 ? "and" : "to", count - 1);
         return 8;
      }
      first = last = tmdobject;
   }
   tmdstats.first = first;
   // However many objects name one list of packets, the walk stays within
   // the file's size: every packet takes four bytes at least, after the table.
   unsigned long walkable = (unsigned long)(in->size - TMDTABLE - TMDENTRY * (long)count) / 4, named = 0;
   for (int o = first; o <= last; o++) {
      SeekByteIn(in, TMDTABLE + (long)TMDENTRY * o + 20);
      named += ReadU32(in) & 0xFFFFFF;
   }
   if (named > walkable) {
      fprintf(stderr, "TMD objects name %lu packets, more than the file holds! Aborting load...\n", named);
      return 8;
   }
   TmdFill fill = {0, 0, 0, 0};
   for (int o = first; o <= last; o++) {
      int r = ReadObject(in, o, o - first, &fill);
      if (r != 0)
         return r;
   }
   fprintf(stderr, "%d objects read.\n", tmdstats.read);
   tmdstats.verts = (long)fill.verts;
   tmdstats.polygons = fill.polys;
   if (fill.over) {
      fprintf(stderr, "TMD holds %lu vertices and %d polygons: more than the model's %d and %d! Aborting load...\n",
              fill.verts, fill.polys, MAXVERTS, MAXPOLYS);
      return fill.over;
   }
   mymodel.numverts = (short)fill.verts;
   mymodel.numnorms = (short)(fill.norms < MAXNORMS ? fill.norms : MAXNORMS);
   mymodel.numpolys = (short)fill.polys;
   mymodel.numobjects = (short)(last - first + 1);
   // An object read alone keeps its scale; where its blocks lay belongs to the whole file.
   mymodel.layout = tmdobject < 0;
   return 0;
}

/* Counted(list, size, n, one, many): "n one" or "n many" appended to list
   when n is not 0, after ", not kept: " for the first and ", " for the rest. */
static void Counted(char *list, int size, long n, const char *one, const char *many)
{
   int used = (int)strlen(list);
   if (n != 0 && used < size)
      snprintf(list + used, size - used, "%s%ld %s", used ? ", " : ", not kept: ", n, n == 1 ? one : many);
}

/* NoteTmdLoad: what the load command adds to its status line: what the
   model does not hold of the file read (the tally vykconv info prints), or
   for a file past the model's slots both counts, as every reader gives them. */
static void NoteTmdLoad(int result)
{
   int size = (int)sizeof(loadnote);
   if (result == 6 || result == 7)
      NoteTooBig(tmdstats.verts, tmdstats.polygons);
   if (result != 0)
      return;
   // Short, to fit the status line after the counts; vykconv info names them the same.
   loadnote[0] = '\0';
   Counted(loadnote, size, tmdstats.lines, "line", "lines");
   Counted(loadnote, size, tmdstats.sprites, "sprite", "sprites");
   Counted(loadnote, size, tmdstats.skipped, "skipped", "skipped");
   Counted(loadnote, size, tmdstats.dropped, "dropped", "dropped");
   Counted(loadnote, size, tmdstats.filenorms - tmdstats.keptnorms, "normal", "normals");
}

/* LoadTMD: reads the objects of a TMD file into mymodel and its packet tally
   into tmdstats. Returns 0; 5 when the file cannot be opened (the model
   untouched); 6 more vertices than the model's slots; 7 more decoded
   polygons than its slots (either after the whole file has been counted);
   8 not a TMD, a TMD of memory addresses, one of more objects than the
   editor reads or without the object asked for, one that ends before its
   counts and offsets are satisfied, or one whose objects name more packets
   than the file could hold (so that no file makes the walk outgrow its size). */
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
   NoteTmdLoad(r);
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
   int norm[4];         // the normal of each packet vertex: a model normal below its count, a
                        // computed one (numnorms + its place in extra) above; a flat kind's one is norm[0]
};

#define TMDALLNORMS (MAXNORMS + MAXPOLYS + MAXVERTS)   // the model's normals and those computed for a file
#define TMDNUMBERS  32768                              // object numbers a model can hold, 0 .. 32767

/* One block of the file: an object's packets (kind 0), vertex records (1)
   or normal records (2). */
struct TmdBlock {
   int entry;           // the object table entry it belongs to
   int kind;
   long size;           // bytes
   long long key;       // where it goes in the file's order; with seq, what the blocks are sorted by
   int seq;             // its place in the writer's own order: entry by entry, packets, vertices, normals
   long at;             // the offset written, counted from the object table
};

// One entry of the object table.
struct TmdEntry {
   int object;          // the model's object number
   int prims;           // packets
   int verts, norms;    // vertex and normal records
   long at[3];          // the offsets of its packets, vertex and normal records, from the table
};

/* The writer's working store, allocated for one save. Each object's normals
   are the model's of that object first, then those the writer computes for
   polygons and corners the model's normals do not cover. */
struct TmdSave {
   TmdPrim prim[2 * MAXPOLYS];       // a polygon of five or six corners gives two
   int numprims;
   float polyvec[MAXPOLYS][3];       // each listed polygon's normal as a vector
   float vertsum[MAXVERTS][3];       // the sum of the normals of the polygons at each vertex
   int polynorm[MAXPOLYS];           // the file normal of a polygon computed for the file, -1 none yet
   int vertnorm[MAXVERTS];           // the file normal of a vertex's mean, -1 none yet
   float extra[MAXPOLYS + MAXVERTS][3];   // the computed normals, after the model's
   int numextra;
   unsigned char present[TMDNUMBERS];     // non-zero for each object number written
   // One object at a time: its records in file order, and where each model record went.
   short objvert[MAXVERTS];          // the model vertex of each of the object's vertex records
   int numobjverts;
   int objnorm[TMDALLNORMS];         // the normal (model or computed) of each normal record
   int numobjnorms;
   int vertrecord[MAXVERTS];         // the object's record of each model vertex, -1 none
   int normrecord[TMDALLNORMS];      // the object's record of each normal, -1 none
   TmdEntry entry[TMDNUMBERS];       // the object table, in increasing object number
   int numentries;
   TmdBlock block[3 * TMDNUMBERS];   // three an entry, in the order they are written
};

// An object number as the writer takes it: a broken file's negative one is object 0.
static int ObjectOf(short object) { return object < 0 ? 0 : object; }

// Whether v in file units lies within lo .. hi, the range of its field.
static int Holds(double v, double lo, double hi)
{
   double u = PsxUnit(v);
   return isfinite(v) && u >= lo && u <= hi;
}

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
   written: entries whose properties choose no kind get none. Logs the
   counts when log is non-zero. */
static int BuildList(TmdSave *w, int numpolys, int numverts, int log)
{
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
         if (log)
            fprintf(stderr, "Poly %d names a vertex the model does not hold: not written.\n", i);
         continue;
      }
      for (int part = 0; part < PsxPartCount(n); part++) {
         const signed char *from = psxparts[n][part];
         TmdPrim *e = &w->prim[w->numprims++];
         e->poly = (short)i;
         e->numverts = from[3] < 0 ? 3 : 4;
         int kind = KindOfPoly(e->numverts, p->gouraud, p->filling, p->unlit);
         if (p->filling == 2 && (p->texture < 0 || p->texture >= NUMTEXPAGES))
            kind = -1;
         e->kind = (short)kind;
         if (kind < 0)
            continue;
         const int *slot = PacketSlots(&tmdkinds[kind]);
         for (int j = 0; j < e->numverts; j++)
            e->slot[j] = from[slot[j]];
         if (tmdkinds[kind].word == 0x34000609 && log)
            fprintf(stderr, "%d is 3v gouraud tex poly!\n", built);
         built++;
      }
   }
   if (log) {
      fprintf(stderr, "No polys: %d    No prims: %d\n", numpolys, w->numprims);
      fputs(built == w->numprims ? "Prim total match.\n" : "Warning - Prim total mismatch!\n", stderr);
   }
   return built;
}

/* ChooseNormals: every packet's normal indices, all below the file's normal
   count. The model's own are kept where they name one of its normals; a
   polygon without one gets its face normal, and a gouraud corner without
   one the mean of the normals of the polygons at its vertex. A gouraud
   polygon whose corners but slot 0 name none has its polygon normal there:
   every corner then takes the mean. */
static void ChooseNormals(TmdSave *w, int numpolys, int numverts, int numnorms)
{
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
      // Unlit kinds hold no normals.
      if (t->kind < 0 || tmdkinds[t->kind].unlit)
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
      // Without normals of its other corners (as CalculateNormals leaves a
      // polygon, or one made here), slot 0's is the polygon's, not a corner's.
      int cornernormals = 0;
      for (int k = 1; k < p->numverts; k++)
         cornernormals = cornernormals || (p->nidx[k] >= 0 && p->nidx[k] < numnorms);
      for (int j = 0; j < t->numverts; j++) {
         int s = t->slot[j];
         int n = p->nidx[s];
         if (cornernormals && n >= 0 && n < numnorms) {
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

/* The fields a save can refuse a value of: in file units each holds lo ..
   hi; in the model's units the message gives the range, y reversed for the
   records (the file's y axis points the other way). */
static const struct {
   double lo, hi;
   const char *range, *yrange;
} fieldrange[] = {
   {-32768, 32767, "-512 to 511.98", "-511.98 to 512"},   // a coordinate, 64 file units to one
   {-32768, 32767, "-8 to 7.9998", "-7.9998 to 8"},       // a normal component, 4096 to 1.0
   {0, 255, "0 to 1", NULL},                              // a colour component, 255 to 1.0
   {0, 255, "0 to 255", NULL},                            // a texture coordinate, in texels
   {0, 1, "0 and 1", NULL},                               // gouraud: the packets are flat or gouraud
   {0, 2, "0 to 2", NULL},                                // filling: one colour, gradation, textured
   {0, NUMTEXPAGES - 1, "0 to 15", NULL},                 // the page of a textured polygon
};

static const char *const axisname[3] = {"x", "y", "z"};

/* Refuse: the save note saying why a save does not go ahead (the value of
   part of item index, of field field, and its range), logged; returns 9. */
static int Refuse(const char *item, int index, const char *part, double value, int field, int isy)
{
   snprintf(savenote, sizeof(savenote), "Not saved - %s %d %s is %.6g: a .TMD holds %s!", item, index, part, value,
            isy ? fieldrange[field].yrange : fieldrange[field].range);
   fprintf(stderr, "%s\n", savenote);
   return 9;
}

// Whether coordinate v of axis axis, times f, fits a record of field field (scale file units to one).
static int CoordinateHolds(float v, int axis, float f, double scale, int field)
{
   float scaled = v * f;
   return Holds((axis == 1 ? -(double)scaled : scaled) * scale, fieldrange[field].lo, fieldrange[field].hi);
}

/* VertexUnfit: the first vertex coordinate that, times f, does not fit a
   vertex record, as vertex * 3 + axis; -1 when all fit. */
static int VertexUnfit(int numverts, float f)
{
   for (int i = 0; i < numverts; i++)
      for (int k = 0; k < 3; k++)
         if (!CoordinateHolds((&mymodel.vert[i].x)[k], k, f, PSXUNIT, 0))
            return 3 * i + k;
   return -1;
}

/* Kindless: the refusal of polygon i, whose properties choose no packet
   kind. Such values come only from a .3DO, which keeps them as they are;
   the views make different things of them (the perspective view draws any
   other filling solid, the panel names none), so there is nothing sure to
   write, and a file without the polygon would look saved whole. */
static int Kindless(int i)
{
   const Poly *p = &mymodel.poly[i];
   if (p->gouraud < 0 || p->gouraud > 1)
      return Refuse("polygon", i, "gouraud", p->gouraud, 4, 0);
   if (p->filling < 0 || p->filling > 2)
      return Refuse("polygon", i, "filling", p->filling, 5, 0);
   return Refuse("polygon", i, "texture page", p->texture, 6, 0);
}

/* PacketsUnfit: 0 when every listed entry has a packet kind, every colour
   and texture coordinate its packet writes fits its byte, and every normal
   of numnorms its record; else 9 (Refuse). */
static int PacketsUnfit(const TmdSave *w, int numnorms)
{
   static const char *uv[2] = {"texture u", "texture v"};
   static const char *paged[2] = {"texture u on its page", "texture v on its page"};
   for (int i = 0; i < numnorms; i++)
      for (int k = 0; k < 3; k++)
         if (!CoordinateHolds((&mymodel.norm[i].x)[k], k, 1.0f, PSXONE, 1))
            return Refuse("normal", i, axisname[k], (&mymodel.norm[i].x)[k], 1, k == 1);
   for (int e = 0; e < w->numprims; e++) {
      const TmdPrim *t = &w->prim[e];
      if (t->kind < 0)
         return Kindless(t->poly);
      const TmdKind *k = &tmdkinds[t->kind];
      const Poly *p = &mymodel.poly[t->poly];
      int ncolours = ColourWords(k), corners = ncolours > 1 && p->filling != 0;
      for (int c = 0; c < ncolours; c++) {
         const float *rgb = corners ? p->vcolour[t->slot[c]] : p->colour;
         for (int i = 0; i < 3; i++)
            if (!Holds(rgb[i] * 255.0, fieldrange[2].lo, fieldrange[2].hi))
               return Refuse("polygon", t->poly, corners ? "corner colour" : "colour", rgb[i], 2, 0);
      }
      // Its texels on the console page: the image's offset in the page added
      // (an image whose texels cross the page's 256 cannot be reached).
      int off[2];
      PolyUVOffset(p, &off[0], &off[1]);
      for (int j = 0; j < TexWords(k); j++)
         for (int i = 0; i < 2; i++) {
            double onpage = (double)p->texvert[t->slot[j]][i] + off[i];
            if (!Holds(onpage, fieldrange[3].lo, fieldrange[3].hi))
               return Refuse("polygon", t->poly, off[i] ? paged[i] : uv[i], onpage, 3, 0);
         }
   }
   return 0;
}

/* FitFactor: the factor that scales the model's coordinates into a vertex
   record's range, or 0 when none does (a coordinate that is no number). */
static float FitFactor(int numverts)
{
   float reach = 0.0f;
   for (int i = 0; i < numverts; i++)
      for (int k = 0; k < 3; k++) {
         float c = (&mymodel.vert[i].x)[k];
         if (!isfinite(c))
            return 0.0f;
         reach = fmaxf(reach, fabsf(c));
      }
   if (reach == 0.0f)
      return 0.0f;
   // No coordinate may land past the edge by rounding.
   float f = 511.98f / reach;
   for (int tries = 0; tries < 64 && VertexUnfit(numverts, f) >= 0; tries++)
      f = nextafterf(f, 0.0f);
   return VertexUnfit(numverts, f) >= 0 ? 0.0f : f;
}

/* Unfit: 0 when the model's values fit the fields of a .TMD; else 9, with
   the save note naming the first that does not, and savefit the factor
   that would make the coordinates fit when only they do not (else 0).
   numnorms 0 leaves the normals out, for the look before the normals
   question, which may compute them afresh. */
static int Unfit(TmdSave *w, int numverts, int numnorms)
{
   savefit = 0.0f;
   if (PacketsUnfit(w, numnorms))
      return 9;
   int bad = VertexUnfit(numverts, 1.0f);
   if (bad < 0)
      return 0;
   savefit = FitFactor(numverts);
   return Refuse("vertex", bad / 3, axisname[bad % 3], (&mymodel.vert[bad / 3].x)[bad % 3], 0, bad % 3 == 1);
}

/* WritePacket: one packet, its vertex and normal indices those of the
   object's records (w->vertrecord, w->normrecord). */
static void WritePacket(FILE *f, const TmdSave *w, const TmdPrim *t)
{
   const TmdKind *k = &tmdkinds[t->kind];
   const Poly *p = &mymodel.poly[t->poly];
   unsigned long word = k->word | (p->semitrans ? TMD_ABE : 0) | (p->twosided ? TMD_FCE : 0);
   // Unlit by its mode alone as the file had it, while the kind still allows it.
   if (p->modeunlit && k->unlit && k->filling != 2)
      word &= ~TMD_LGT;
   WriteU32(f, word);
   if (k->filling == 2) {
      // The page's texels count from its image's corner; the console's from its page's.
      int du, dv;
      PolyUVOffset(p, &du, &dv);
      for (int j = 0; j < k->numverts; j++) {
         const float *uv = p->texvert[t->slot[j]];
         WriteU8(f, PsxTexel(uv[0] + du));
         WriteU8(f, PsxTexel(uv[1] + dv));
         WriteU16(f, j == 0 ? PolyCBA(p) : j == 1 ? PolyTSB(p) : 0);
      }
   }
   // A colour per vertex comes from the corners, unless the polygon has one
   // colour only (an unlit gouraud one): that one is repeated.
   int ncolours = ColourWords(k);
   for (int c = 0; c < ncolours; c++) {
      const float *rgb = ncolours > 1 && p->filling != 0 ? p->vcolour[t->slot[c]] : p->colour;
      for (int i = 0; i < 3; i++)
         WriteU8(f, PsxByte(rgb[i]));
      // The mode byte in full, option bits included, as the console's tools write it.
      WriteU8(f, c == 0 && k->filling != 2 ? (unsigned)(word >> 24) : 0);
   }
   unsigned ix[2 * 4 + 1];
   int n = 0;
   if (!k->unlit && !k->gouraud)
      ix[n++] = w->normrecord[t->norm[0]];
   for (int j = 0; j < k->numverts; j++) {
      if (!k->unlit && k->gouraud)
         ix[n++] = w->normrecord[t->norm[j]];
      ix[n++] = w->vertrecord[p->vidx[t->slot[j]]];
   }
   if (n & 1)
      ix[n++] = 0;
   for (int i = 0; i < n; i++)
      WriteU16(f, ix[i]);
}

// A vertex or normal record: three coordinates scaled, y reversed, and its pad half-word.
static void WriteRecord(FILE *f, float x, float y, float z, double scale, unsigned pad)
{
   short r[3];
   PsxVector(x, y, z, scale, r);
   for (int i = 0; i < 3; i++)
      WriteU16(f, (unsigned short)r[i]);
   WriteU16(f, pad);
}

// Whether listed entry e is written into object number o.
static int InObject(const TmdSave *w, int e, int o)
{
   const TmdPrim *t = &w->prim[e];
   return t->kind >= 0 && ObjectOf(mymodel.poly[t->poly].object) == o;
}

/* ObjectRecords: the vertex and normal records of object number o, and the
   record of each model vertex and normal in it. The object's own come first
   in model order; normals of no written object (first, non-zero) go with
   the first; then those its packets name from other objects, and the
   computed normals they name, in the order the packets name them. */
static void ObjectRecords(TmdSave *w, int o, int first, int numverts, int numnorms)
{
   int allnorms = numnorms + w->numextra;
   w->numobjverts = w->numobjnorms = 0;
   for (int v = 0; v < numverts; v++)
      w->vertrecord[v] = -1;
   for (int n = 0; n < allnorms; n++)
      w->normrecord[n] = -1;
   for (int v = 0; v < numverts; v++)
      if (ObjectOf(mymodel.vert[v].object) == o) {
         w->vertrecord[v] = w->numobjverts;
         w->objvert[w->numobjverts++] = (short)v;
      }
   for (int n = 0; n < numnorms; n++) {
      int no = ObjectOf(mymodel.norm[n].object);
      if (no == o || (first && !w->present[no])) {
         w->normrecord[n] = w->numobjnorms;
         w->objnorm[w->numobjnorms++] = n;
      }
   }
   for (int e = 0; e < w->numprims; e++) {
      if (!InObject(w, e, o))
         continue;
      const TmdPrim *t = &w->prim[e];
      const TmdKind *k = &tmdkinds[t->kind];
      const Poly *p = &mymodel.poly[t->poly];
      for (int j = 0; j < t->numverts; j++) {
         int v = p->vidx[t->slot[j]];
         if (w->vertrecord[v] < 0) {
            w->vertrecord[v] = w->numobjverts;
            w->objvert[w->numobjverts++] = (short)v;
         }
         int named = k->unlit ? 0 : k->gouraud ? t->numverts : 1;
         if (j < named && w->normrecord[t->norm[j]] < 0) {
            w->normrecord[t->norm[j]] = w->numobjnorms;
            w->objnorm[w->numobjnorms++] = t->norm[j];
         }
      }
   }
}

/* FileBlock: where the file read put block kind (0 packets, 1 vertices, 2
   normals) of the model's object o, and how many it held there; 0 when the
   model keeps no such place. */
static int FileBlock(int o, int kind, long *top, long *count)
{
   if (!mymodel.layout || o >= mymodel.numobjects || o >= MAXOBJECTS)
      return 0;
   const ModelObject *f = &mymodel.object[o];
   const unsigned tops[3] = {f->primtop, f->verttop, f->normtop}, counts[3] = {f->numprim, f->numvert, f->numnorm};
   *top = (long)tops[kind];
   *count = (long)counts[kind];
   return 1;
}

static int BlockOrder(const void *a, const void *b)
{
   const TmdBlock *x = (const TmdBlock *)a, *y = (const TmdBlock *)b;
   if (x->key != y->key)
      return x->key < y->key ? -1 : 1;
   return x->seq - y->seq;
}

/* PlaceBlocks: the blocks of every entry in the order and at the offsets
   they are written, one after another from the end of the table. A file
   read keeps its order (some put every object's packets first, then all
   vertices, then all normals), so one saved unchanged is the same file; a
   block it did not have goes beside its object's others, and an object it
   did not have goes at the end, packets, vertices, normals, as for a model
   made here. A block empty in the file and now takes its place in that
   order, or keeps the file's offset when that lay inside the header (0,
   say), where no block can go. Returns the offset of the end of the file,
   counted from the table. */
static long PlaceBlocks(TmdSave *w)
{
   const long long last = 1LL << 40;   // after every offset a file can have
   const long table = (long)TMDENTRY * w->numentries;
   int nb = 0;
   for (int e = 0; e < w->numentries; e++) {
      const TmdEntry *en = &w->entry[e];
      const long sizes[3] = {0, 8L * en->verts, 8L * en->norms};
      long top[3] = {0, 0, 0}, count[3] = {0, 0, 0};   // set only for blocks the file had
      int had[3], known[3];
      long primbytes = 0;
      for (int p = 0; p < w->numprims; p++)
         if (InObject(w, p, en->object))
            primbytes += 4 + 4 * DataWords(&tmdkinds[w->prim[p].kind]);
      for (int k = 0; k < 3; k++) {
         had[k] = FileBlock(en->object, k, &top[k], &count[k]);
         known[k] = had[k] && count[k] > 0;
      }
      for (int k = 0; k < 3; k++) {
         TmdBlock *b = &w->block[nb++];
         b->entry = e;
         b->kind = k;
         b->size = k == 0 ? primbytes : sizes[k];
         b->seq = 3 * e + k;
         b->at = -1;
         // A block the file did not have follows the object's block before it, or else precedes the one after it.
         b->key = last + b->seq;
         if (known[k])
            b->key = 4LL * top[k];
         else if (had[k] && b->size == 0) {
            // Before a block that starts where it did, so it lands where that one does.
            b->key = 4LL * top[k] - 3;
            if (top[k] < table)
               b->at = top[k];
         } else if (k > 0 && known[k - 1])
            b->key = 4LL * top[k - 1] + 1;
         else if (k > 1 && known[0])
            b->key = 4LL * top[0] + 2;
         else if (k < 2 && known[k + 1])
            b->key = 4LL * top[k + 1] - 1;
         else if (k == 0 && known[2])
            b->key = 4LL * top[2] - 2;
      }
   }
   qsort(w->block, nb, sizeof(TmdBlock), BlockOrder);
   long at = table;
   for (int i = 0; i < nb; i++) {
      TmdBlock *b = &w->block[i];
      if (b->at < 0)
         b->at = at;
      at += b->size;
      w->entry[b->entry].at[b->kind] = b->at;
   }
   return at;
}

/* SaveTMD2: writes mymodel as a TMD of one object per object number the
   model uses, in increasing order (a model made here is all object 0), and
   every object of the file it was read from: header, object table, then
   the objects' packets, vertex records and normal records, where the file
   read had them (see PlaceBlocks). Returns 0; 5 when the working store
   cannot be allocated, the file cannot be created or a write fails (the
   file it replaces stays as it was until the new one is complete); 9 (no
   file made) when a value does not fit its field, savenote saying which.
   The model is not changed. */
int SaveTMD2(char *path)
{
   TmdSave *w = (TmdSave *)malloc(sizeof(TmdSave));
   if (w == NULL) {
      fprintf(stderr, "Error: could not allocate mem for temp polys!\n");
      return 5;
   }
   int numpolys = Held(mymodel.numpolys, MAXPOLYS);
   int numverts = Held(mymodel.numverts, MAXVERTS);
   int numnorms = Held(mymodel.numnorms, MAXNORMS);
   int built = BuildList(w, numpolys, numverts, 1);
   ChooseNormals(w, numpolys, numverts, numnorms);
   if (Unfit(w, numverts, numnorms)) {
      free(w);
      return 9;
   }

   // The objects: every number a vertex or a written polygon has, and those of the file read; at least one.
   memset(w->present, 0, sizeof(w->present));
   for (int v = 0; v < numverts; v++)
      w->present[ObjectOf(mymodel.vert[v].object)] = 1;
   for (int e = 0; e < w->numprims; e++)
      if (w->prim[e].kind >= 0)
         w->present[ObjectOf(mymodel.poly[w->prim[e].poly].object)] = 1;
   for (int o = 0; o < mymodel.numobjects && o < MAXOBJECTS; o++)
      w->present[o] = 1;
   w->numentries = 0;
   for (int o = 0; o < TMDNUMBERS; o++)
      if (w->present[o])
         w->entry[w->numentries++].object = o;
   if (w->numentries == 0) {
      w->present[0] = 1;
      w->entry[w->numentries++].object = 0;
   }
   int firstobject = w->entry[0].object;
   long records = 0;
   for (int e = 0; e < w->numentries; e++) {
      TmdEntry *en = &w->entry[e];
      ObjectRecords(w, en->object, en->object == firstobject, numverts, numnorms);
      en->verts = w->numobjverts;
      en->norms = w->numobjnorms;
      en->prims = 0;
      for (int p = 0; p < w->numprims; p++)
         en->prims += InObject(w, p, en->object);
      records += en->verts;
   }
   PlaceBlocks(w);

   fprintf(stderr, "Opening model file %s for saving...\n", path);
   SafeFile out;
   FILE *f = SafeCreate(&out, path);
   if (f == NULL) {
      fprintf(stderr, "Model file open failed.\n");
      free(w);
      return 5;
   }
   WriteU32(f, 0x41);
   WriteU32(f, 0);          // relative offsets
   WriteU32(f, w->numentries);
   // The table first: every offset is known before anything of the objects is written.
   for (int e = 0; e < w->numentries; e++) {
      const TmdEntry *en = &w->entry[e];
      int o = en->object;
      WriteU32(f, en->at[1]);
      WriteU32(f, en->verts);
      WriteU32(f, en->at[2]);
      WriteU32(f, en->norms);
      WriteU32(f, en->at[0]);
      WriteU32(f, en->prims);
      // The scale the file gave the object; 7 for one made here.
      WriteU32(f, o < mymodel.numobjects && o < MAXOBJECTS ? mymodel.object[o].scale : 7);
   }
   for (int i = 0; i < 3 * w->numentries; i++) {
      const TmdBlock *b = &w->block[i];
      if (b->size == 0)
         continue;
      const TmdEntry *en = &w->entry[b->entry];
      ObjectRecords(w, en->object, en->object == firstobject, numverts, numnorms);
      if (b->kind == 0) {
         for (int e = 0; e < w->numprims; e++)
            if (InObject(w, e, en->object))
               WritePacket(f, w, &w->prim[e]);
      } else if (b->kind == 1) {
         for (int r = 0; r < w->numobjverts; r++) {
            const Vertex *v = &mymodel.vert[w->objvert[r]];
            WriteRecord(f, v->x, v->y, v->z, PSXUNIT, v->pad);
         }
      } else {
         for (int r = 0; r < w->numobjnorms; r++) {
            int n = w->objnorm[r];
            if (n < numnorms) {
               const Normal *m = &mymodel.norm[n];
               WriteRecord(f, m->x, m->y, m->z, PSXONE, m->pad);
            } else
               WriteRecord(f, w->extra[n - numnorms][0], w->extra[n - numnorms][1], w->extra[n - numnorms][2], PSXONE, 0);
         }
      }
   }
   free(w);

   if (SafeCommit(&out, 0) != 0) {
      fprintf(stderr, "Model file write failed.\n");
      return 5;
   }
   NoteFileCounts(records, built);
   return 0;
}

/* TmdUnfit: what a save would refuse before it is asked anything: 0 when
   every polygon has a packet kind and the model's coordinates, colours and
   texture coordinates fit a .TMD, else
   9 with savenote and savefit as SaveTMD2 leaves them. */
int TmdUnfit(void)
{
   TmdSave *w = (TmdSave *)malloc(sizeof(TmdSave));
   if (w == NULL)
      return 0;   // the save itself says so
   BuildList(w, Held(mymodel.numpolys, MAXPOLYS), Held(mymodel.numverts, MAXVERTS), 0);
   int r = Unfit(w, Held(mymodel.numverts, MAXVERTS), 0);
   free(w);
   return r;
}
