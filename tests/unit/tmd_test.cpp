// Tests of the PlayStation .TMD reader and writer, with a decoder of their own built from the format's layout table.
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <map>
#include <algorithm>
#include <array>
#include <chrono>
#include "formats/formats.h"
#include "formats/tmd.h"
#include "model/model.h"
#include "textures/textures.h"
#include "testenv.h"

namespace {

const std::string samples = std::string(VYK_SOURCE_DIR) + "/tests/data/tmd/";

/* ---- Building files ---- */


// A data word from its four bytes, or from two 16-bit values (the first in bytes 0 and 1).
unsigned long W(unsigned b0, unsigned b1, unsigned b2, unsigned b3) { return b0 | b1 << 8 | b2 << 16 | (unsigned long)b3 << 24; }
unsigned long H(unsigned lo, unsigned hi) { return (lo & 0xFFFF) | (unsigned long)(hi & 0xFFFF) << 16; }

struct Xyz {
   int x, y, z;
};

/* One object's worth of TMD: packets, vertex and normal records, laid out
   as header, object entries, packets, vertices, normals unless asked for
   the vertices and normals first. */
struct TmdFixture {
   std::vector<Xyz> verts, norms;
   std::string packets;
   int numprim = 0;
   unsigned long flags = 0;
   int objects = 1;            // entries in the object table; only the first describes this data
   bool recordsfirst = false;  // vertices and normals before the packets
   unsigned long scale = 7;

   void Packet(unsigned long header, const std::vector<unsigned long> &words)
   {
      packets += Le32(header);
      for (unsigned long w : words)
         packets += Le32(w);
      numprim++;
   }

   std::string Bytes() const
   {
      std::string vs, ns;
      for (const Xyz &v : verts) {
         vs += Le16(v.x); vs += Le16(v.y); vs += Le16(v.z); vs += Le16(0);
      }
      for (const Xyz &n : norms) {
         ns += Le16(n.x); ns += Le16(n.y); ns += Le16(n.z); ns += Le16(0);
      }
      unsigned long table = 28ul * objects;
      unsigned long prim = recordsfirst ? table + vs.size() + ns.size() : table;
      unsigned long vert = recordsfirst ? table : table + packets.size();
      unsigned long norm = vert + vs.size();
      std::string s;
      s += Le32(0x41);
      s += Le32(flags);
      s += Le32(objects);
      s += Le32(vert); s += Le32(verts.size());
      s += Le32(norm); s += Le32(norms.size());
      s += Le32(prim); s += Le32(numprim);
      s += Le32(scale);
      // Further objects: nothing of them is to be read, so they point anywhere.
      for (int i = 1; i < objects; i++)
         for (int f = 0; f < 7; f++)
            s += Le32(0xFFFFFF);
      return s + (recordsfirst ? vs + ns + packets : packets + vs + ns);
   }
};

// A file of several objects: the table, then each object's packets, vertices and normals.
std::string MultiObject(const std::vector<TmdFixture> &objects)
{
   std::string s, blocks;
   s += Le32(0x41);
   s += Le32(0);
   s += Le32(objects.size());
   unsigned long at = 28ul * objects.size();
   for (const TmdFixture &o : objects) {
      std::string one = o.Bytes();
      std::string packets = o.packets, records = one.substr(40 + o.packets.size());
      s += Le32(at + packets.size()); s += Le32(o.verts.size());
      s += Le32(at + packets.size() + 8 * o.verts.size()); s += Le32(o.norms.size());
      s += Le32(at); s += Le32(o.numprim);
      s += Le32(o.scale);
      blocks += packets + records;
      at += packets.size() + records.size();
   }
   return s + blocks;
}

/* ---- An independent decoder, from the format's table of packet layouts ---- */

const struct {
   unsigned long word;
   const char *layout;
} layouts[] = {
   {0x20000304, "4: R G B M; 8: Norm0 Vert0; 12: Vert1 Vert2"},
   {0x20040506, "4: R0 G0 B0 M; 8: R1 G1 B1 0; 12: R2 G2 B2 0; 16: Norm0 Vert0; 20: Vert1 Vert2"},
   {0x24000507, "4: U0 V0 CBA; 8: U1 V1 TSB; 12: U2 V2 pad; 16: Norm0 Vert0; 20: Vert1 Vert2"},
   {0x30000406, "4: R G B M; 8: Norm0 Vert0; 12: Norm1 Vert1; 16: Norm2 Vert2"},
   {0x30040606, "4: R0 G0 B0 M; 8: R1 G1 B1 0; 12: R2 G2 B2 0; 16: Norm0 Vert0; 20: Norm1 Vert1; 24: Norm2 Vert2"},
   {0x34000609, "4: U0 V0 CBA; 8: U1 V1 TSB; 12: U2 V2 pad; 16: Norm0 Vert0; 20: Norm1 Vert1; 24: Norm2 Vert2"},
   {0x28000405, "4: R G B M; 8: Norm0 Vert0; 12: Vert1 Vert2; 16: Vert3 pad"},
   {0x28040708, "4: R0 G0 B0 M; 8: R1 G1 B1 0; 12: R2 G2 B2 0; 16: R3 G3 B3 0; 20: Norm0 Vert0; 24: Vert1 Vert2; "
                "28: Vert3 pad"},
   {0x2C000709, "4: U0 V0 CBA; 8: U1 V1 TSB; 12: U2 V2 pad; 16: U3 V3 pad; 20: Norm0 Vert0; 24: Vert1 Vert2; "
                "28: Vert3 pad"},
   {0x38000508, "4: R G B M; 8: Norm0 Vert0; 12: Norm1 Vert1; 16: Norm2 Vert2; 20: Norm3 Vert3"},
   {0x38040808, "4: R0 G0 B0 M; 8: R1 G1 B1 0; 12: R2 G2 B2 0; 16: R3 G3 B3 0; 20: Norm0 Vert0; 24: Norm1 Vert1; "
                "28: Norm2 Vert2; 32: Norm3 Vert3"},
   {0x3C00080C, "4: U0 V0 CBA; 8: U1 V1 TSB; 12: U2 V2 pad; 16: U3 V3 pad; 20: Norm0 Vert0; 24: Norm1 Vert1; "
                "28: Norm2 Vert2; 32: Norm3 Vert3"},
   // Unlit: colours in place of normals.
   {0x21010304, "4: R G B M; 8: Vert0 Vert1; 12: Vert2 pad"},
   {0x25010607, "4: U0 V0 CBA; 8: U1 V1 TSB; 12: U2 V2 pad; 16: R G B 0; 20: Vert0 Vert1; 24: Vert2 pad"},
   {0x31010506, "4: R0 G0 B0 M; 8: R1 G1 B1 0; 12: R2 G2 B2 0; 16: Vert0 Vert1; 20: Vert2 pad"},
   {0x35010809, "4: U0 V0 CBA; 8: U1 V1 TSB; 12: U2 V2 pad; 16: R0 G0 B0 0; 20: R1 G1 B1 0; 24: R2 G2 B2 0; "
                "28: Vert0 Vert1; 32: Vert2 pad"},
   {0x29010305, "4: R G B M; 8: Vert0 Vert1; 12: Vert2 Vert3"},
   {0x2D010709, "4: U0 V0 CBA; 8: U1 V1 TSB; 12: U2 V2 pad; 16: U3 V3 pad; 20: R G B 0; 24: Vert0 Vert1; "
                "28: Vert2 Vert3"},
   {0x39010608, "4: R0 G0 B0 M; 8: R1 G1 B1 0; 12: R2 G2 B2 0; 16: R3 G3 B3 0; 20: Vert0 Vert1; 24: Vert2 Vert3"},
   {0x3D010A0C, "4: U0 V0 CBA; 8: U1 V1 TSB; 12: U2 V2 pad; 16: U3 V3 pad; 20: R0 G0 B0 0; 24: R1 G1 B1 0; "
                "28: R2 G2 B2 0; 32: R3 G3 B3 0; 36: Vert0 Vert1; 40: Vert2 Vert3"},
   // The sample files' untextured unlit triangle that says so by its mode alone.
   {0x21000304, "4: R G B M; 8: Vert0 Vert1; 12: Vert2 pad"},
};

// The option bits, which change no data word: semi-transparent (mode), two-sided (flag).
const unsigned long ABE = 0x02000000, FCE = 0x00020000;

const char *LayoutOf(unsigned long word)
{
   for (const auto &l : layouts)
      if (l.word == (word & ~(ABE | FCE)))
         return l.layout;
   return nullptr;
}

// The 16-bit fields of a layout; every other is a byte.
int FieldSize(const std::string &name)
{
   return name == "pad" || name == "CBA" || name == "TSB" || name.rfind("Norm", 0) == 0 ||
          name.rfind("Vert", 0) == 0 ? 2 : 1;
}

/* ForEachField: calls fn(name, byte offset in the packet, size) for every
   field of a layout, "0" and "pad" included. */
template <class F> void ForEachField(const std::string &layout, F fn)
{
   size_t pos = 0;
   while (pos < layout.size()) {
      size_t end = layout.find(';', pos);
      if (end == std::string::npos)
         end = layout.size();
      std::string part = layout.substr(pos, end - pos);
      size_t colon = part.find(':');
      size_t byte = std::stoul(part.substr(0, colon));
      size_t t = colon + 1;
      while (t < part.size()) {
         while (t < part.size() && part[t] == ' ')
            t++;
         size_t e = part.find(' ', t);
         if (e == std::string::npos)
            e = part.size();
         std::string name = part.substr(t, e - t);
         t = e;
         if (name.empty())
            continue;
         fn(name, byte, FieldSize(name));
         byte += FieldSize(name);
      }
      pos = end + 1;
   }
}

// A packet's words made from a layout and the value of each named field; "M" is the mode byte.
std::vector<unsigned long> Encode(unsigned long word, const std::map<std::string, unsigned> &values)
{
   std::vector<unsigned long> words(((word >> 8) & 0xFF), 0);
   ForEachField(LayoutOf(word), [&](const std::string &name, size_t byte, int size) {
      unsigned v = name == "M" ? (unsigned)(word >> 24) : values.count(name) ? values.at(name) : 0;
      for (int b = 0; b < size; b++)
         words[(byte - 4 + b) / 4] |= (unsigned long)((v >> (8 * b)) & 0xFF) << (8 * ((byte - 4 + b) % 4));
   });
   return words;
}

struct Packet {
   unsigned long word;
   bool known;
   std::map<std::string, unsigned> f;   // the fields by the table's names; "0" and "pad" must stay 0
   bool zeros = true;                  // every "0" byte and "pad" value is 0
   unsigned at(const std::string &name) const
   {
      auto i = f.find(name);
      return i == f.end() ? 0xDEAD : i->second;
   }
};

struct DecodedTmd {
   unsigned long head[10];   // id, flags, objects, vert_top, num_vert, norm_top, num_norm, prim_top, num_prim, scale
   std::vector<Xyz> verts, norms;
   std::vector<Packet> packets;
   long walkend = 0;         // file offset after the last packet
};

unsigned Get(const std::string &s, size_t at, int size)
{
   unsigned v = 0;
   for (int i = size - 1; i >= 0; i--)
      v = v << 8 | (at + i < s.size() ? (unsigned char)s[at + i] : 0);
   return v;
}

int Signed16(unsigned v) { return (short)(v & 0xFFFF); }

// The file's header and the object of table entry object, with its records and packets.
DecodedTmd Decode(const std::string &s, int object = 0)
{
   DecodedTmd d;
   for (int i = 0; i < 10; i++)
      d.head[i] = Get(s, i < 3 ? 4 * i : 4 * i + 28 * object, 4);
   auto records = [&](unsigned long top, unsigned long count, std::vector<Xyz> &out) {
      for (unsigned long i = 0; i < count; i++) {
         size_t at = 12 + top + 8 * i;
         out.push_back({Signed16(Get(s, at, 2)), Signed16(Get(s, at + 2, 2)), Signed16(Get(s, at + 4, 2))});
      }
   };
   records(d.head[3], d.head[4], d.verts);
   records(d.head[5], d.head[6], d.norms);
   size_t at = 12 + d.head[7];
   for (unsigned long i = 0; i < d.head[8]; i++) {
      Packet p;
      p.word = Get(s, at, 4);
      const char *layout = LayoutOf(p.word);
      p.known = layout != nullptr;
      if (layout)
         ForEachField(layout, [&](const std::string &name, size_t byte, int size) {
            unsigned v = Get(s, at + byte, size);
            if (name == "0" || name == "pad")
               p.zeros = p.zeros && v == 0;
            else
               p.f[name] = v;
         });
      d.packets.push_back(p);
      at += 4 + 4 * ((p.word >> 8) & 0xFF);
   }
   d.walkend = (long)at;
   return d;
}

// What every file the writer makes must hold, whatever the model: a whole, consistent layout.
void ExpectSound(const std::string &file, const DecodedTmd &d)
{
   EXPECT_EQ(d.head[0], 0x41u);
   EXPECT_EQ(d.head[1], 0u);
   EXPECT_EQ(d.head[2], 1u);
   EXPECT_EQ(d.head[7], 28u);
   EXPECT_EQ(d.head[9], 7u);
   EXPECT_EQ(d.walkend, 12 + (long)d.head[3]) << "the packets end where the vertices start";
   EXPECT_EQ(d.head[5], d.head[3] + 8 * d.head[4]);
   EXPECT_EQ(file.size(), 12 + d.head[5] + 8 * d.head[6]);
   for (size_t i = 0; i < d.packets.size(); i++) {
      const Packet &p = d.packets[i];
      SCOPED_TRACE("packet " + std::to_string(i));
      EXPECT_TRUE(p.known);
      EXPECT_TRUE(p.zeros);
      if (p.f.count("M")) {
         EXPECT_EQ(p.at("M"), p.word >> 24);
      }
      for (const auto &kv : p.f) {
         if (kv.first.rfind("Vert", 0) == 0) {
            EXPECT_LT(kv.second, d.head[4]) << kv.first;
         }
         if (kv.first.rfind("Norm", 0) == 0) {
            EXPECT_LT(kv.second, d.head[6]) << kv.first;
         }
      }
   }
   for (size_t i = 0; i < file.size() / 8 && 12 + d.head[3] + 8 * i + 8 <= file.size(); i++)
      EXPECT_EQ(Get(file, 12 + d.head[3] + 8 * i + 6, 2), 0u) << "record pad " << i;
}

/* ---- Running the reader and writer ---- */

int RunOn(int (*fn)(char *), const std::string &path, std::string *log = nullptr)
{
   return TestRunLogged(fn, path, log);
}

int LoadBytes(const std::string &bytes, std::string *log = nullptr)
{
   std::string path = TestTempPath("in.TMD");
   TestWriteFile(path, bytes);
   return RunOn(LoadTMD, path, log);
}

// Saves mymodel and returns the file.
std::string SaveBytes(std::string *log = nullptr, const std::string &name = "out.TMD")
{
   std::string path = TestTempPath(name);
   remove(path.c_str());
   int r = RunOn(SaveTMD2, path, log);
   EXPECT_EQ(r, 0);
   return TestReadFile(path);
}

// A model set up field by field.
void SetVerts(const std::vector<std::array<float, 3>> &v)
{
   ResetModel();
   for (size_t i = 0; i < v.size(); i++)
      mymodel.vert[i] = {v[i][0], v[i][1], v[i][2], 0.7f, 0.7f, 0.7f};
   mymodel.numverts = (short)v.size();
   mymodel.numnorms = 0;
}

Poly *AddPoly(const std::vector<int> &vidx, int gouraud = 0, int filling = 0)
{
   Poly *p = &mymodel.poly[mymodel.numpolys++];
   p->numverts = (short)vidx.size();
   for (size_t k = 0; k < vidx.size(); k++)
      p->vidx[k] = (short)vidx[k];
   for (int k = 0; k < MAXPOLYVERTS; k++)
      p->nidx[k] = 0;
   p->shade = 1;
   p->gouraud = (short)gouraud;
   p->filling = (short)filling;
   p->texture = 0;
   return p;
}

void AddNorm(float x, float y, float z) { mymodel.norm[mymodel.numnorms++] = {x, y, z}; }

struct TmdTest : testing::Test {
   void SetUp() override { InitTexturePages(); }
};

}  // namespace

/* ======================================================================
   Reading
   ====================================================================== */

TEST_F(TmdTest, ReaderMapsPacketVerticesToPolygonSlots)
{
   TmdFixture t;
   for (int i = 0; i < 14; i++)
      t.verts.push_back({64 * i, 0, 0});
   t.verts[1] = {64, 64, -64};
   t.norms = {{0, -4096, 0}, {4096, 0, 0}, {0, 0, 2048}, {0, 0, -4096}};
   t.Packet(0x20000304, {W(255, 51, 0, 0x20), H(1, 10), H(11, 12)});
   t.Packet(0x28000405, {W(1, 2, 3, 0x28), H(2, 10), H(11, 12), H(13, 0)});
   // Gouraud: each packet vertex's normal goes with its vertex.
   t.Packet(0x30000406, {W(9, 9, 9, 0x30), H(0, 10), H(1, 11), H(2, 12)});
   t.Packet(0x38000508, {W(9, 9, 9, 0x38), H(0, 10), H(1, 11), H(2, 12), H(3, 13)});
   std::string log;
   ASSERT_EQ(LoadBytes(t.Bytes(), &log), 0) << log;
   ASSERT_EQ(mymodel.numverts, 14);
   ASSERT_EQ(mymodel.numnorms, 4);
   ASSERT_EQ(mymodel.numpolys, 4);

   EXPECT_FLOAT_EQ(mymodel.vert[1].x, 1.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[1].y, -1.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[1].z, -1.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[1].r, 0.7f);
   EXPECT_FLOAT_EQ(mymodel.norm[0].y, 1.0f);
   EXPECT_FLOAT_EQ(mymodel.norm[2].z, 0.5f);

   struct Case {
      int numverts;
      short vidx[4];
      short nidx[4];     // -1: the file gives the slot no normal
      int gouraud;
   } cases[] = {
      {3, {12, 11, 10}, {1, -1, -1}, 0},
      {4, {10, 12, 13, 11}, {2, -1, -1, -1}, 0},
      {3, {12, 11, 10}, {2, 1, 0}, 1},
      {4, {10, 12, 13, 11}, {0, 2, 3, 1}, 1},
   };
   for (int i = 0; i < 4; i++) {
      SCOPED_TRACE(i);
      const Poly *p = &mymodel.poly[i];
      const Case &c = cases[i];
      EXPECT_EQ(p->numverts, c.numverts);
      EXPECT_EQ(p->shade, 1);
      EXPECT_EQ(p->gouraud, c.gouraud);
      EXPECT_EQ(p->filling, 0);
      for (int k = 0; k < c.numverts; k++) {
         EXPECT_EQ(p->vidx[k], c.vidx[k]) << "slot " << k;
         EXPECT_EQ(p->nidx[k], c.nidx[k]) << "slot " << k;
      }
   }
   // One-colour bytes are read as byte / 255, as gradation bytes are.
   EXPECT_FLOAT_EQ(mymodel.poly[0].colour[0], 1.0f);
   EXPECT_FLOAT_EQ(mymodel.poly[0].colour[1], 0.2f);
   EXPECT_FLOAT_EQ(mymodel.poly[0].colour[2], 0.0f);
   EXPECT_NE(log.find("ID match for TMD\nRel. offsets.\n1 objects in this TMD.\n"), std::string::npos);
   EXPECT_NE(log.find("Prim 0: o 4  i 3  f 0  m 20\n255  51  0  32\n"), std::string::npos);
   EXPECT_NE(log.find("0  20000304 \nVerts: 12  11  10 \n"), std::string::npos);
}

TEST_F(TmdTest, ReaderTakesGradationAndTextureFromTheirSlots)
{
   TmdFixture t;
   for (int i = 0; i < 4; i++)
      t.verts.push_back({0, 0, 0});
   t.norms = {{0, 0, 4096}};
   t.Packet(0x20040506, {W(255, 0, 0, 0x20), W(0, 128, 0, 0), W(0, 0, 7, 0), H(0, 0), H(1, 2)});
   // TSB 0x0095: horizontal page 5, the lower half of VRAM, 8-bit.
   t.Packet(0x24000507, {W(10, 20, 0x34, 0x12), W(30, 40, 0x95, 0x00), W(250, 255, 0, 0), H(0, 0), H(1, 2)});
   t.Packet(0x3C00080C, {W(1, 2, 0, 0x78), W(3, 4, 0x0F, 0x01), W(5, 6, 0, 0), W(7, 8, 0, 0), H(0, 0), H(0, 1),
                         H(0, 2), H(0, 3)});
   std::string log;
   ASSERT_EQ(LoadBytes(t.Bytes(), &log), 0);
   ASSERT_EQ(mymodel.numpolys, 3);

   const Poly *g = &mymodel.poly[0];
   EXPECT_EQ(g->filling, 1);
   // Packet vertex 0 is slot 2 of a triangle.
   EXPECT_FLOAT_EQ(g->vcolour[2][0], 1.0f);
   EXPECT_FLOAT_EQ(g->vcolour[1][1], 128 / 255.0f);
   EXPECT_FLOAT_EQ(g->vcolour[0][2], 7 / 255.0f);
   EXPECT_FLOAT_EQ(g->colour[0], 0.0f);

   const Poly *tx = &mymodel.poly[1];
   EXPECT_EQ(tx->filling, 2);
   EXPECT_EQ(tx->texture, 5);
   EXPECT_FLOAT_EQ(tx->texvert[2][0], 10.0f);
   EXPECT_FLOAT_EQ(tx->texvert[2][1], 20.0f);
   EXPECT_FLOAT_EQ(tx->texvert[1][0], 30.0f);
   EXPECT_FLOAT_EQ(tx->texvert[0][0], 250.0f);
   EXPECT_FLOAT_EQ(tx->texvert[0][1], 255.0f);
   EXPECT_NE(log.find("CBA: 1234   TSB: 95\n*** Texture poly detected !!!Verts: 2  1  0 \n"), std::string::npos);

   // A quad's packet vertices 0 1 2 3 fill slots 0 3 1 2; only TSB's low four bits name the page.
   const Poly *q = &mymodel.poly[2];
   EXPECT_EQ(q->gouraud, 1);
   EXPECT_EQ(q->texture, 15);
   const float u[4] = {1, 5, 7, 3};
   for (int k = 0; k < 4; k++)
      EXPECT_FLOAT_EQ(q->texvert[k][0], u[k]) << "slot " << k;
}

TEST_F(TmdTest, OtherPacketsAreSkippedByTheirLengthAndCounted)
{
   TmdFixture t;
   t.verts = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
   t.norms = {{0, 0, 4096}};
   t.Packet(0x20000304, {W(1, 1, 1, 0x20), H(0, 0), H(1, 2)});
   t.Packet(0x40010203, {W(2, 2, 2, 0x40), H(0, 1)});                           // a line
   t.Packet(0x64000304, {H(0, 0x0005), W(0, 0, 0, 0), H(8, 8)});                // a free-size sprite
   t.Packet(0x21050304, {W(3, 3, 3, 0x21), H(0, 1), H(2, 0)});                  // gradation on an unlit kind
   t.Packet(0x20080304, {W(3, 3, 3, 0x20), H(0, 0), H(1, 2)});                  // a flag bit no kind has
   t.Packet(0x20000304, {W(4, 4, 4, 0x20), H(0, 3), H(1, 2)});                  // a vertex the object lacks
   t.Packet(0x20000304, {W(5, 5, 5, 0x20), H(1, 0), H(1, 2)});                  // a normal the object lacks
   t.Packet(0x20000303, {W(6, 6, 6, 0x20), H(0, 0), H(1, 2)});                  // a known layout, another olen
   t.Packet(0x20000304, {W(7, 7, 7, 0x20), H(0, 2), H(1, 0)});
   t.Packet(0x00FF0000, {});                                                    // no data words at all
   t.Packet(0x28000405, {W(8, 8, 8, 0x28), H(0, 0), H(1, 2), H(0, 0)});
   std::string log;
   ASSERT_EQ(LoadBytes(t.Bytes(), &log), 0) << log;
   ASSERT_EQ(mymodel.numpolys, 3);
   EXPECT_FLOAT_EQ(mymodel.poly[0].colour[0], 1 / 255.0f);
   EXPECT_FLOAT_EQ(mymodel.poly[1].colour[0], 7 / 255.0f);
   EXPECT_FLOAT_EQ(mymodel.poly[2].colour[0], 8 / 255.0f);
   EXPECT_EQ(mymodel.poly[1].vidx[0], 0);
   EXPECT_EQ(mymodel.poly[2].numverts, 4);

   EXPECT_EQ(tmdstats.packets, 11);
   EXPECT_EQ(tmdstats.skipped, 4);
   EXPECT_EQ(tmdstats.lines, 1);
   EXPECT_EQ(tmdstats.sprites, 1);
   EXPECT_EQ(tmdstats.dropped, 2);
   EXPECT_EQ(tmdstats.object[0].packets, 11);
   EXPECT_EQ(tmdstats.object[0].polygons, 3);
   EXPECT_EQ(tmdstats.object[0].lines, 1);
   EXPECT_EQ(tmdstats.object[0].sprites, 1);
   EXPECT_EQ(tmdstats.object[0].skipped, 4);
   EXPECT_EQ(tmdstats.object[0].dropped, 2);
   EXPECT_EQ(tmdstats.kind[0], 2);
   EXPECT_EQ(tmdstats.kind[6], 1);
   EXPECT_STREQ(TmdKindName(6), "flat quad one colour");
   EXPECT_NE(log.find("Prim 1 is a line: passed over.\n"), std::string::npos);
   EXPECT_NE(log.find("Prim 2 is a sprite: passed over.\n"), std::string::npos);
   EXPECT_NE(log.find("Prim 5 names a vertex or normal the object does not hold: dropped.\n"), std::string::npos);
}

TEST_F(TmdTest, ReaderFindsRecordsWhereverTheyLie)
{
   TmdFixture t;
   t.verts = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
   t.norms = {{0, 0, 4096}};
   t.Packet(0x20000304, {W(1, 1, 1, 0x20), H(0, 0), H(1, 2)});
   for (bool first : {false, true}) {
      SCOPED_TRACE(first);
      t.recordsfirst = first;
      ASSERT_EQ(LoadBytes(t.Bytes()), 0);
      EXPECT_EQ(mymodel.numverts, 3);
      EXPECT_EQ(mymodel.numpolys, 1);
      EXPECT_FLOAT_EQ(mymodel.vert[1].x, 1.0f);
      EXPECT_EQ(tmdstats.objects, 1);
   }

   // Only byte 0 of the ID and byte 4 of the flags are tested, and each
   // object field is taken from its low three bytes.
   std::string s = TmdFixture(t).Bytes();
   s[1] = 'x'; s[3] = 7;
   s[5] = 1; s[7] = (char)0x80;
   for (int f = 0; f < 7; f++)
      s[12 + 4 * f + 3] = (char)0x5A;
   ASSERT_EQ(LoadBytes(s), 0);
   EXPECT_EQ(mymodel.numpolys, 1);
}

TEST_F(TmdTest, RefusedFilesLeaveTheModelEmpty)
{
   TmdFixture t;
   t.verts = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
   t.norms = {{0, 0, 4096}};
   t.Packet(0x20000304, {W(1, 1, 1, 0x20), H(0, 0), H(1, 2)});
   const std::string good = t.Bytes();

   auto field = [&](int at, unsigned long v) {
      std::string s = good;
      TestPatchLe(s, at, v, 4);
      return s;
   };
   struct Case {
      std::string bytes;
      int result;
      const char *line;
   } cases[] = {
      {field(0, 0x42), 8, "TMD ID no match! Aborting load...\n"},
      {field(4, 1), 8, "TMD FLAG mode not supported! Aborting load...\n"},
      {field(12, good.size() - 12 - 8), 8, "TMD file ends inside its vertices! Aborting load...\n"},
      {field(12, 0xFFFFFF), 8, "TMD vertices lie outside the file! Aborting load...\n"},
      {field(20, good.size() - 12 - 7), 8, "TMD file ends inside its normals! Aborting load...\n"},
      {field(24, 0xFFFFFF), 8, "TMD file ends inside its normals! Aborting load...\n"},
      {field(28, good.size() - 11), 8, "TMD packets lie outside the file! Aborting load...\n"},
      // More packets than the file holds: the walk stops at the end, not past it.
      {field(32, 12), 8, "TMD file ends inside packet 8! Aborting load...\n"},
      // More than it has room for: refused before the walk.
      {field(32, 1000), 8, "TMD objects name 1000 packets, more than the file holds! Aborting load...\n"},
      {field(40, 0x2000FF04), 8, "TMD file ends inside packet 0! Aborting load...\n"},
      {field(16, 2051), 6, nullptr},
      {field(16, 0xFFFFFF), 6, nullptr},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.line ? c.line : "too many");
      mymodel.numverts = 9;
      mymodel.numpolys = 9;
      mymodel.numnorms = 9;
      std::string log;
      EXPECT_EQ(LoadBytes(c.bytes, &log), c.result);
      if (c.line) {
         EXPECT_NE(log.find(c.line), std::string::npos) << log;
      }
      EXPECT_EQ(mymodel.numverts, 0);
      EXPECT_EQ(mymodel.numpolys, 0);
      EXPECT_EQ(mymodel.numnorms, 9);
   }

   // Cut anywhere, the file is refused: no invented bytes fill what is missing.
   for (size_t n = 0; n < good.size(); n++) {
      SCOPED_TRACE(n);
      mymodel.numverts = 9;
      std::string log;
      EXPECT_EQ(LoadBytes(good.substr(0, n), &log), 8);
      EXPECT_NE(log.find("Aborting load...\n"), std::string::npos);
      EXPECT_EQ(mymodel.numverts, 0);
      EXPECT_EQ(mymodel.numpolys, 0);
   }

   // A missing file, or a folder, leaves the model as it was.
   mymodel.numverts = 3;
   mymodel.numpolys = 1;
   std::string log;
   EXPECT_EQ(RunOn(LoadTMD, TestTempPath("missing.TMD"), &log), 5);
   EXPECT_NE(log.find("Model file open failed.\n"), std::string::npos);
   EXPECT_EQ(RunOn(LoadTMD, "/dev/zero"), 5);
   EXPECT_EQ(mymodel.numverts, 3);
   EXPECT_EQ(mymodel.numpolys, 1);
}

TEST_F(TmdTest, ReaderTakesAsManyAsTheModelHolds)
{
   auto triangles = [](int vertices, int decoded, int other) {
      TmdFixture t;
      for (int i = 0; i < vertices; i++)
         t.verts.push_back({i, -i, 2 * i});
      t.norms = {{0, 0, 4096}};
      for (int i = 0; i < decoded; i++) {
         t.Packet(0x20000304, {W(i & 0xFF, 0, 0, 0x20), H(0, 0), H(1, 2)});
         // Skipped and dropped packets among them take no polygon slot.
         if (i < other) {
            t.Packet(0x40010203, {W(2, 2, 2, 0x40), H(0, 1)});
            t.Packet(0x20000304, {W(2, 2, 2, 0x20), H(0, vertices), H(1, 2)});
         }
      }
      return t.Bytes();
   };
   ASSERT_EQ(LoadBytes(triangles(2050, 3, 0)), 0);
   EXPECT_EQ(mymodel.numverts, 2050);
   EXPECT_FLOAT_EQ(mymodel.vert[2049].z, 2 * 2049 / 64.0f);
   EXPECT_EQ(LoadBytes(triangles(2051, 3, 0)), 6);
   EXPECT_EQ(mymodel.numverts, 0);

   ASSERT_EQ(LoadBytes(triangles(3, 2050, 2)), 0);
   EXPECT_EQ(mymodel.numpolys, 2050);
   EXPECT_EQ(tmdstats.packets, 2054);
   EXPECT_FLOAT_EQ(mymodel.poly[2049].colour[0], (2049 & 0xFF) / 255.0f);
   EXPECT_EQ(LoadBytes(triangles(3, 2051, 0)), 7);
   EXPECT_EQ(mymodel.numpolys, 0);
   EXPECT_EQ(mymodel.numverts, 0);
}

// A file of one normal per polygon corner keeps them all (four slots for
// each polygon slot); past the model's slots the rest are not kept, the
// corners naming them name none, and the status line says how many.
TEST_F(TmdTest, EveryNormalIsKeptUpToTheModelsSlots)
{
   TmdFixture t;
   t.verts = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
   for (int i = 0; i < MAXNORMS + 2; i++)
      t.norms.push_back({i % 4096, 0, i == MAXNORMS - 1 ? -4096 : 4096});
   t.Packet(0x30000406, {W(1, 1, 1, 0x30), H(MAXNORMS - 1, 0), H(MAXNORMS, 1), H(2500, 2)});
   t.Packet(0x20000304, {W(1, 1, 1, 0x20), H(MAXNORMS + 1, 0), H(1, 2)});
   std::string log;
   ASSERT_EQ(LoadBytes(t.Bytes(), &log), 0);
   EXPECT_EQ(mymodel.numnorms, MAXNORMS);
   EXPECT_FLOAT_EQ(mymodel.norm[MAXNORMS - 1].z, -1.0f);
   EXPECT_FLOAT_EQ(mymodel.norm[2500].x, 2500 / 4096.0f);
   EXPECT_EQ(tmdstats.filenorms, MAXNORMS + 2);
   EXPECT_EQ(tmdstats.keptnorms, MAXNORMS);
   ASSERT_EQ(mymodel.numpolys, 2);
   EXPECT_EQ(mymodel.poly[0].nidx[2], MAXNORMS - 1);
   EXPECT_EQ(mymodel.poly[0].nidx[0], 2500);
   EXPECT_EQ(mymodel.poly[0].nidx[1], -1);
   EXPECT_EQ(mymodel.poly[1].nidx[0], -1);
   EXPECT_NE(log.find("8202 normals in the object: the first 8200 kept.\n"), std::string::npos);
   EXPECT_STREQ(loadnote, ", not kept: 2 normals");

   // Saved again, every packet names a normal the file holds.
   std::string file = SaveBytes();
   DecodedTmd d = Decode(file);
   ExpectSound(file, d);
   ASSERT_EQ(d.packets.size(), 2u);
   EXPECT_EQ(d.packets[0].at("Norm0"), (unsigned)MAXNORMS - 1);
   EXPECT_EQ(d.packets[0].at("Norm2"), 2500u);
   EXPECT_GE(d.head[6], (unsigned)MAXNORMS + 1);

   // The giulieta case: more normals than polygon slots, all kept, so a file read saves as it was.
   TmdFixture g;
   g.verts = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
   for (int i = 0; i < 2400; i++)
      g.norms.push_back({0, (i * 7) % 4096, 4096 - (i * 7) % 4096});
   for (int i = 0; i < 800; i++)
      g.Packet(0x30000406, {W(1, 2, 3, 0x30), H(3 * i, 0), H(3 * i + 1, 1), H(3 * i + 2, 2)});
   std::string original = g.Bytes();
   ASSERT_EQ(LoadBytes(original), 0);
   EXPECT_STREQ(loadnote, "");
   EXPECT_EQ(SaveBytes(), original);
}

TEST_F(TmdTest, RealFilesLoadWithWhatTheyHold)
{
   struct Case {
      const char *name;
      int verts, norms, polys, skipped;
      int numverts0, gouraud0, filling0, texture0;   // the first polygon
   } cases[] = {
      {"allan.tmd", 8, 3, 3, 0, 3, 0, 0, 0},
      {"face_l.tmd", 4, 2, 2, 0, 3, 0, 2, 10},
      {"wall1.tmd", 4, 1, 1, 0, 4, 1, 2, 10},
      // Semi-transparent gouraud triangles.
      {"octagon.tmd", 16, 10, 10, 0, 3, 1, 0, 0},
      {"T_00.TMD", 4, 1, 1, 0, 4, 0, 2, 5},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(RunOn(LoadModel, samples + c.name), 0);
      EXPECT_EQ(mymodel.numverts, c.verts);
      EXPECT_EQ(mymodel.numnorms, c.norms);
      EXPECT_EQ(mymodel.numpolys, c.polys);
      EXPECT_EQ(tmdstats.skipped, c.skipped);
      EXPECT_EQ(tmdstats.dropped, 0);
      if (c.polys == 0)
         continue;
      const Poly *p = &mymodel.poly[0];
      EXPECT_EQ(p->numverts, c.numverts0);
      EXPECT_EQ(p->gouraud, c.gouraud0);
      EXPECT_EQ(p->filling, c.filling0);
      if (c.filling0 == 2) {
         EXPECT_EQ(p->texture, c.texture0);
      }
   }
   // allan: the quad's corners and colour; the normal (0, -4096, 0) points up in the model.
   ASSERT_EQ(RunOn(LoadModel, samples + "allan.tmd"), 0);
   const Poly *q = &mymodel.poly[2];
   EXPECT_EQ(q->numverts, 4);
   EXPECT_EQ(q->vidx[0], 4);
   EXPECT_EQ(q->vidx[1], 5);
   EXPECT_EQ(q->vidx[2], 7);
   EXPECT_EQ(q->vidx[3], 6);
   EXPECT_EQ(q->nidx[0], 2);
   EXPECT_FLOAT_EQ(q->colour[0], 0x14 / 255.0f);
   EXPECT_FLOAT_EQ(mymodel.norm[2].y, 1.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[0].x, 5.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[0].y, 191 / 64.0f);
   // T_00: the flat textured quad's texels.
   ASSERT_EQ(RunOn(LoadModel, samples + "T_00.TMD"), 0);
   EXPECT_FLOAT_EQ(mymodel.poly[0].texvert[0][1], 0xBF);
   EXPECT_FLOAT_EQ(mymodel.poly[0].texvert[2][0], 0x3F);
   EXPECT_FLOAT_EQ(mymodel.poly[0].texvert[3][1], 0x80);
}

/* ======================================================================
   Writing
   ====================================================================== */

TEST_F(TmdTest, WriterMakesTheExampleFilesByteForByte)
{
   // An empty model: header and object entry only.
   ResetModel();
   mymodel.numnorms = 0;
   std::string empty;
   for (unsigned long v : {0x41ul, 0ul, 1ul, 28ul, 0ul, 28ul, 0ul, 28ul, 0ul, 7ul})
      empty += Le32(v);
   EXPECT_EQ(SaveBytes(), empty);

   // One flat one-colour triangle.
   SetVerts({{0, 0, 0}, {1, 0, 0}, {1.0f, 1.0f, -0.01f}});
   AddNorm(0, 0, -1);
   Poly *p = AddPoly({0, 1, 2});
   p->colour[0] = 1.0f;
   p->colour[1] = 0.5f;
   p->colour[2] = 0.0f;
   std::string log;
   std::string file = SaveBytes(&log);
   std::string head;
   for (unsigned long v : {0x41ul, 0ul, 1ul, 44ul, 3ul, 68ul, 1ul, 28ul, 1ul, 7ul})
      head += Le32(v);
   const unsigned char packet[] = {0x04, 0x03, 0x00, 0x20, 0xFF, 0x7F, 0x00, 0x20,
                                   0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00};
   // The vertex (1.0, 1.0, -0.01): x 64, y -64, z 0.
   const unsigned char verts[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0,
                                  0x40, 0x00, 0xC0, 0xFF, 0x00, 0x00, 0x00, 0x00};
   const unsigned char norm[] = {0, 0, 0, 0, 0x00, 0xF0, 0, 0};
   EXPECT_EQ(file, head + std::string((const char *)packet, 16) + std::string((const char *)verts, 24) +
                      std::string((const char *)norm, 8));
   EXPECT_NE(log.find("No polys: 1    No prims: 1\nPrim total match.\n"), std::string::npos);
   EXPECT_NE(log.find("Opening model file " + TestTempPath("out.TMD") + " for saving...\n"), std::string::npos);
}

TEST_F(TmdTest, WriterSplitsAndOrdersCornersAsTheFormatDoes)
{
   SetVerts({});
   mymodel.numverts = 16;
   AddNorm(0, 0, 1);
   AddNorm(0, 1, 0);
   Poly *quad = AddPoly({10, 11, 12, 13});
   quad->nidx[0] = 1;
   Poly *five = AddPoly({10, 11, 12, 13, 14});
   five->nidx[0] = 1;   // slot 3, the second part's first corner, names normal 0
   five->nidx[3] = 0;
   Poly *six = AddPoly({10, 11, 12, 13, 14, 15}, 1);
   for (int k = 0; k < 6; k++)
      six->nidx[k] = k & 1;
   AddPoly({1, 2});                    // too few corners: not written
   AddPoly({1, 2, 3})->numverts = 7;   // too many
   std::string file = SaveBytes();
   DecodedTmd d = Decode(file);
   ExpectSound(file, d);
   ASSERT_EQ(d.packets.size(), 5u);
   EXPECT_EQ(d.head[8], 5u);

   struct Case {
      unsigned long word;
      unsigned vert[4];
      unsigned norm[4];   // flat: Norm0 only
   } cases[] = {
      {0x28000405, {10, 13, 11, 12}, {1}},
      {0x28000405, {10, 13, 11, 12}, {1}},
      // The second part of a split flat polygon keeps the polygon's own normal.
      {0x20000304, {10, 14, 13}, {1}},
      {0x38000508, {10, 13, 11, 12}, {0, 1, 1, 0}},
      {0x38000508, {13, 10, 14, 15}, {1, 0, 0, 1}},
   };
   for (int i = 0; i < 5; i++) {
      SCOPED_TRACE(i);
      const Packet &p = d.packets[i];
      EXPECT_EQ(p.word, cases[i].word);
      int nv = p.word == 0x20000304 ? 3 : 4;
      for (int j = 0; j < nv; j++)
         EXPECT_EQ(p.at("Vert" + std::to_string(j)), cases[i].vert[j]) << j;
      bool gouraud = (p.word >> 24) & 0x10;
      for (int j = 0; j < (gouraud ? nv : 1); j++)
         EXPECT_EQ(p.at("Norm" + std::to_string(j)), cases[i].norm[j]) << j;
   }
}

/* Every field in file units: a value within 0.01 of a whole unit is that
   unit (what a few decimals of text leave of a file's own values), any other
   is truncated toward zero, as the editor's 0.5 always gave colour 127. */
TEST_F(TmdTest, WriterEncodesColoursTexturesAndCoordinatesInFileUnits)
{
   // Page 3 moved to VRAM (640, 256), 8-bit, ABR 1, its CLUT at (16, 480).
   psxtex[3].vramx = 640;
   psxtex[3].vramy = 256;
   psxtex[3].mode = 9;
   psxtex[3].abr = 1;
   psxtex[3].clutx = 16;
   SetVerts({{0, 0, 0}, {-512.0f, 511.99f, 511.984f}, {0.0156f, -0.0156f, 0.015f}, {0.5f, -0.75f, -511.9999f}});
   AddNorm(0.5f, -0.99999f, 0.9999999f);
   Poly *g = AddPoly({0, 1, 2}, 0, 1);
   const float corners[3][3] = {{1, 0, 0}, {0.784f, 0.7843137f, 200 / 255.0f}, {0.5f, 1.00001f, -0.0001f}};
   memcpy(g->vcolour, corners, sizeof(corners));
   Poly *t = AddPoly({0, 1, 2, 3}, 1, 2);
   t->texture = 3;
   const float uv[4][2] = {{0.98f, 255.9f}, {254.995f, 1.005f}, {0.0f, 12.25f}, {17.5f, 0}};
   memcpy(t->texvert, uv, sizeof(uv));
   Poly *c = AddPoly({3, 2, 1}, 1, 0);
   c->colour[0] = 0.0f;
   c->colour[1] = 1.0f;
   c->colour[2] = 0.999f;
   std::string file = SaveBytes();
   DecodedTmd d = Decode(file);
   ExpectSound(file, d);
   ASSERT_EQ(d.packets.size(), 3u);

   // Slot 0 red: packet vertex 2 carries it; slot 1 is packet vertex 1.
   const Packet &grad = d.packets[0];
   EXPECT_EQ(grad.word, 0x20040506u);
   EXPECT_EQ(grad.at("R2"), 255u);
   EXPECT_EQ(grad.at("R1"), 199u);     // 0.784 x 255 = 199.92, truncated
   EXPECT_EQ(grad.at("G1"), 200u);     // 0.7843137 x 255 = 199.99999
   EXPECT_EQ(grad.at("B1"), 200u);
   EXPECT_EQ(grad.at("R0"), 127u);     // 127.5, truncated
   EXPECT_EQ(grad.at("G0"), 255u);
   EXPECT_EQ(grad.at("B0"), 0u);

   const Packet &tex = d.packets[1];
   EXPECT_EQ(tex.word, 0x3C00080Cu);
   EXPECT_EQ(tex.at("TSB"), 186u);
   EXPECT_EQ(tex.at("CBA"), 30721u);
   const unsigned u[4] = {0, 255, 0, 17}, v[4] = {255, 1, 12, 0};   // by slot; packets hold slots 0 3 1 2
   const unsigned packetu[4] = {u[0], u[3], u[1], u[2]}, packetv[4] = {v[0], v[3], v[1], v[2]};
   for (int j = 0; j < 4; j++) {
      EXPECT_EQ(tex.at("U" + std::to_string(j)), packetu[j]) << j;
      EXPECT_EQ(tex.at("V" + std::to_string(j)), packetv[j]) << j;
   }
   const Packet &col = d.packets[2];
   EXPECT_EQ(col.at("R"), 0u);
   EXPECT_EQ(col.at("G"), 255u);
   EXPECT_EQ(col.at("B"), 254u);
   EXPECT_EQ(col.at("M"), 0x30u);

   // Coordinates: x 64, y reversed.
   ASSERT_EQ(d.verts.size(), 4u);
   EXPECT_EQ(d.verts[1].x, -32768);
   EXPECT_EQ(d.verts[1].y, -32767);    // -511.99 x 64 = -32767.36
   EXPECT_EQ(d.verts[1].z, 32766);     // 32766.976
   EXPECT_EQ(d.verts[2].x, 1);         // 0.9984
   EXPECT_EQ(d.verts[2].y, 1);
   EXPECT_EQ(d.verts[2].z, 0);         // 0.96
   EXPECT_EQ(d.verts[3].x, 32);
   EXPECT_EQ(d.verts[3].y, 48);
   EXPECT_EQ(d.verts[3].z, -32768);    // -32767.9936
   EXPECT_EQ(d.norms[0].x, 2048);
   EXPECT_EQ(d.norms[0].y, 4095);      // 4095.959, truncated
   EXPECT_EQ(d.norms[0].z, 4096);      // 4095.9995
}

/* A value its field cannot hold is refused, never wrapped: the save makes no
   file and says which value and what the format holds; for coordinates
   alone it gives the factor that scales the model to fit. */
TEST_F(TmdTest, SaveRefusesValuesItsFieldsCannotHold)
{
   struct Case {
      const char *what;
      void (*spoil)(void);
      const char *note;
      bool scalable;
   } cases[] = {
      {"x 600", [] { mymodel.vert[2].x = 600.0f; }, "Not saved - vertex 2 x is 600: a .TMD holds -512 to 511.98!", true},
      {"z -512.02", [] { mymodel.vert[1].z = -512.02f; }, "Not saved - vertex 1 z is -512.02: a .TMD holds -512 to 511.98!",
       true},
      // y is reversed in the file: 512 is -32768 there, -512 would be 32768.
      {"y -512", [] { mymodel.vert[0].y = -512.0f; }, "Not saved - vertex 0 y is -512: a .TMD holds -511.98 to 512!", true},
      {"colour 1.01", [] { mymodel.poly[0].colour[1] = 1.01f; },
       "Not saved - polygon 0 colour is 1.01: a .TMD holds 0 to 1!", false},
      {"colour -0.01", [] { mymodel.poly[0].colour[2] = -0.01f; },
       "Not saved - polygon 0 colour is -0.01: a .TMD holds 0 to 1!", false},
      {"corner colour", [] { mymodel.poly[1].vcolour[2][0] = 2.0f; },
       "Not saved - polygon 1 corner colour is 2: a .TMD holds 0 to 1!", false},
      {"u 256", [] { mymodel.poly[2].texvert[1][0] = 256.0f; },
       "Not saved - polygon 2 texture u is 256: a .TMD holds 0 to 255!", false},
      {"v -1", [] { mymodel.poly[2].texvert[0][1] = -1.0f; },
       "Not saved - polygon 2 texture v is -1: a .TMD holds 0 to 255!", false},
      {"normal 8", [] { mymodel.norm[0].z = 8.0f; }, "Not saved - normal 0 z is 8: a .TMD holds -8 to 7.9998!", false},
      // Properties no packet kind has, lit or unlit: refused, never left out.
      {"gouraud 2", [] { mymodel.poly[1].gouraud = 2; }, "Not saved - polygon 1 gouraud is 2: a .TMD holds 0 and 1!",
       false},
      {"filling 3", [] { mymodel.poly[0].filling = 3; }, "Not saved - polygon 0 filling is 3: a .TMD holds 0 to 2!",
       false},
      {"filling -1 unlit", [] { mymodel.poly[1].filling = -1; mymodel.poly[1].unlit = 1; },
       "Not saved - polygon 1 filling is -1: a .TMD holds 0 to 2!", false},
      {"gouraud -1 unlit", [] { mymodel.poly[2].gouraud = -1; mymodel.poly[2].unlit = 1; },
       "Not saved - polygon 2 gouraud is -1: a .TMD holds 0 and 1!", false},
      {"page 16", [] { mymodel.poly[2].texture = 16; },
       "Not saved - polygon 2 texture page is 16: a .TMD holds 0 to 15!", false},
      {"page -1", [] { mymodel.poly[2].texture = -1; },
       "Not saved - polygon 2 texture page is -1: a .TMD holds 0 to 15!", false},
      // Values the packets do not write are not refused.
      {"unused", [] { mymodel.poly[1].colour[0] = 9.0f; mymodel.poly[0].texvert[0][0] = 999.0f; }, nullptr, false},
      {"both", [] { mymodel.vert[2].x = 600.0f; mymodel.poly[0].colour[1] = 1.01f; },
       "Not saved - polygon 0 colour is 1.01: a .TMD holds 0 to 1!", false},
   };
   std::string path = TestTempPath("refused.TMD");
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      SetVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
      AddNorm(0, 0, -1);
      AddPoly({0, 1, 2}, 0, 0)->colour[0] = 1.0f;
      AddPoly({0, 1, 2}, 1, 1);
      AddPoly({0, 1, 2, 3}, 0, 2);
      c.spoil();
      TestWriteFile(path, "old contents");
      savenote[0] = '\0';
      std::string log;
      int r = RunOn(SaveTMD2, path, &log);
      if (!c.note) {
         EXPECT_EQ(r, 0);
         continue;
      }
      EXPECT_EQ(r, 9);
      EXPECT_STREQ(savenote, c.note);
      EXPECT_NE(log.find(c.note), std::string::npos);
      EXPECT_EQ(TestReadFile(path), "old contents");
      // The look before a save finds the same, but for the normals, which the save may compute afresh.
      savenote[0] = '\0';
      bool normal = std::string(c.what) == "normal 8";
      EXPECT_EQ(TmdUnfit(), normal ? 0 : 9);
      if (!normal) {
         EXPECT_STREQ(savenote, c.note);
      }
      EXPECT_EQ(savefit > 0.0f, c.scalable);
      if (!c.scalable)
         continue;
      // Scaled by the factor offered, the model saves; its largest reach just fits.
      ScaleModel(savefit);
      ASSERT_EQ(RunOn(SaveTMD2, path), 0);
      DecodedTmd d = Decode(TestReadFile(path));
      int reach = 0;
      for (const Xyz &v : d.verts)
         reach = std::max(reach, std::max(abs(v.x), std::max(abs(v.y), abs(v.z))));
      EXPECT_GE(reach, 32700);
   }

   // Through SaveModel, before any question is asked or any file made.
   SetVerts({{0, 0, 0}, {700, 0, 0}, {0, 1, 0}});
   AddPoly({0, 1, 2});
   TestWriteFile(path, "old contents");
   ScriptedUi script;
   TestUseScript(&script);
   int r = RunOn(SaveModel, path);
   TestRestoreUi();
   EXPECT_EQ(r, 9);
   EXPECT_TRUE(script.alertsasked.empty());
   EXPECT_EQ(TestReadFile(path), "old contents");
   EXPECT_NEAR(savefit, 511.98f / 700, 1e-6);
}

// A .3DO keeps a filling or gouraud no packet has as it reads it; saved as
// a .TMD it is refused by name, so no file comes out a polygon short.
TEST_F(TmdTest, AModelWhoseFileGaveAPropertyNoPacketHasIsRefused)
{
   std::string path = TestTempPath("props.TMD");
   remove(path.c_str());
   ASSERT_EQ(RunOn(LoadModel, std::string(VYK_SOURCE_DIR) + "/tests/data/3do/broken/props.3DO"), 0);
   EXPECT_EQ(mymodel.poly[0].filling, 7);
   ScriptedUi script;
   TestUseScript(&script);
   int r = RunOn(SaveModel, path);
   TestRestoreUi();
   EXPECT_EQ(r, 9);
   EXPECT_STREQ(savenote, "Not saved - polygon 0 filling is 7: a .TMD holds 0 to 2!");
   EXPECT_TRUE(script.alertsasked.empty());
   EXPECT_EQ(access(path.c_str(), F_OK), -1) << "no file made";

   // Each mended in turn, the next is named, until the model saves.
   mymodel.poly[0].filling = 0;
   EXPECT_EQ(TmdUnfit(), 9);
   EXPECT_STREQ(savenote, "Not saved - polygon 1 gouraud is 3: a .TMD holds 0 and 1!");
   mymodel.poly[1].gouraud = 1;
   EXPECT_EQ(TmdUnfit(), 9);
   EXPECT_STREQ(savenote, "Not saved - polygon 1 filling is -1: a .TMD holds 0 to 2!");
   mymodel.poly[1].filling = 1;
   mymodel.poly[2].gouraud = 0;
   EXPECT_EQ(TmdUnfit(), 0) << savenote;
}

TEST_F(TmdTest, APolygonOnAVertexTheModelDoesNotHoldIsNotWritten)
{
   SetVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
   AddNorm(0, 0, -1);
   AddPoly({0, 1, 2});
   AddPoly({0, 1, 5});
   AddPoly({0, 1, 2}, 1, 1);
   std::string log;
   std::string file = SaveBytes(&log);
   DecodedTmd d = Decode(file);
   ExpectSound(file, d);
   EXPECT_EQ(d.head[8], 2u);
   ASSERT_EQ(d.packets.size(), 2u);
   EXPECT_EQ(d.packets[1].word, 0x30040606u);
   EXPECT_NE(log.find("Poly 1 names a vertex the model does not hold: not written.\n"), std::string::npos) << log;
   EXPECT_NE(log.find("No polys: 3    No prims: 2\nPrim total match.\n"), std::string::npos) << log;
}

// What the format carries comes back from a file the writer made, and what
// the reader took from a file writes the same file again.
TEST_F(TmdTest, RoundTripsThroughBoth)
{
   // Every kind once, with per-corner normals and the start-up pages' words.
   TmdFixture t;
   t.verts = {{0, 0, 0}, {640, -64, 128}, {-64, 320, 0}, {32767, -32768, 1}, {5, 6, 7}};
   t.norms = {{0, 0, 4096}, {0, -4096, 0}, {4096, 0, 0}, {-2896, 0, 2896}, {1, 2, 3}, {0, 0, -4096}};
   t.Packet(0x20000304, {W(255, 51, 0, 0x20), H(3, 0), H(1, 2)});
   t.Packet(0x20040506, {W(255, 0, 0, 0x20), W(0, 255, 0, 0), W(1, 2, 3, 0), H(4, 2), H(3, 4)});
   t.Packet(0x24000507, {W(1, 2, 0x00, 0x78), W(3, 4, 3, 0), W(5, 6, 0, 0), H(0, 0), H(1, 2)});
   t.Packet(0x30000406, {W(9, 8, 7, 0x30), H(0, 0), H(1, 1), H(2, 2)});
   t.Packet(0x30040606, {W(10, 20, 30, 0x30), W(40, 50, 60, 0), W(70, 80, 90, 0), H(5, 4), H(4, 3), H(3, 2)});
   t.Packet(0x34000609, {W(11, 12, 0x00, 0x78), W(13, 14, 15, 0), W(15, 16, 0, 0), H(1, 0), H(2, 1), H(3, 2)});
   t.Packet(0x28000405, {W(100, 101, 102, 0x28), H(2, 0), H(1, 2), H(3, 0)});
   t.Packet(0x28040708, {W(1, 1, 1, 0x28), W(2, 2, 2, 0), W(3, 3, 3, 0), W(4, 4, 4, 0), H(1, 4), H(3, 2), H(1, 0)});
   t.Packet(0x2C000709, {W(0, 0, 0x00, 0x78), W(255, 0, 9, 0), W(0, 255, 0, 0), W(255, 255, 0, 0), H(2, 0), H(1, 2),
                         H(3, 0)});
   t.Packet(0x38000508, {W(7, 7, 7, 0x38), H(0, 0), H(1, 1), H(2, 2), H(3, 3)});
   t.Packet(0x38040808, {W(1, 2, 3, 0x38), W(4, 5, 6, 0), W(7, 8, 9, 0), W(10, 11, 12, 0), H(5, 4), H(4, 3), H(3, 2),
                         H(2, 1)});
   t.Packet(0x3C00080C, {W(1, 2, 0x00, 0x78), W(3, 4, 1, 0), W(5, 6, 0, 0), W(7, 8, 0, 0), H(0, 1), H(1, 2), H(2, 3),
                         H(3, 4)});
   // Every colour byte once, in one-colour and gradation packets alike.
   auto c = [](int b) { return (unsigned)b & 0xFF; };
   for (int b = 0; b < 256; b += 3)
      t.Packet(0x20000304, {W(c(b), c(b + 1), c(b + 2), 0x20), H(0, 0), H(1, 2)});
   for (int b = 0; b < 256; b += 12)
      t.Packet(0x28040708, {W(c(b), c(b + 1), c(b + 2), 0x28), W(c(b + 3), c(b + 4), c(b + 5), 0),
                            W(c(b + 6), c(b + 7), c(b + 8), 0), W(c(b + 9), c(b + 10), c(b + 11), 0), H(1, 4), H(3, 2),
                            H(1, 0)});
   const std::string original = t.Bytes();
   ASSERT_EQ(LoadBytes(original), 0);
   ASSERT_EQ(mymodel.numpolys, t.numprim);
   EXPECT_EQ(SaveBytes(), original);

   // From a model: a saved model comes back with what the format keeps.
   SetVerts({{0, 0, 0}, {1.5f, -2.25f, 3.0f}, {0.01f, 0.02f, -0.03f}, {4, 4, 4}, {-1, 0, 1}, {2, 2, -2}});
   AddNorm(0, 0, -1);
   AddNorm(0, 1, 0);
   Poly *a = AddPoly({0, 1, 2}, 0, 0);
   a->shade = 0;
   a->colour[0] = 1.0f;
   a->colour[1] = 0.5f;
   Poly *b = AddPoly({0, 1, 2, 3, 4}, 1, 2);
   b->texture = 6;
   for (int k = 0; k < 5; k++) {
      b->texvert[k][0] = 10.75f * k;
      b->texvert[k][1] = 200.5f;
      b->nidx[k] = 1;
   }
   Poly *g = AddPoly({5, 4, 3, 2, 1, 0}, 0, 1);
   for (int k = 0; k < 6; k++)
      g->vcolour[k][k % 3] = 1.0f;
   Model saved = mymodel;
   std::string file = SaveBytes();
   ExpectSound(file, Decode(file));
   EXPECT_EQ(memcmp(&saved, &mymodel, sizeof(Model)), 0) << "the writer changed the model";
   ASSERT_EQ(RunOn(LoadTMD, TestTempPath("out.TMD")), 0);

   ASSERT_EQ(mymodel.numverts, 6);
   EXPECT_EQ(mymodel.numnorms, 2);
   ASSERT_EQ(mymodel.numpolys, 5);   // the five- and six-corner polygons come back as two each
   EXPECT_FLOAT_EQ(mymodel.vert[1].y, -2.25f);
   EXPECT_FLOAT_EQ(mymodel.vert[2].x, 0.0f);      // 0.64 file units
   EXPECT_FLOAT_EQ(mymodel.vert[2].z, -1 / 64.0f);   // -1.92, truncated toward zero
   const short parts[5][4] = {{0, 1, 2}, {0, 1, 2, 3}, {3, 4, 0}, {5, 4, 3, 2}, {2, 1, 0, 5}};
   const short nverts[5] = {3, 4, 3, 4, 4};
   for (int i = 0; i < 5; i++) {
      SCOPED_TRACE(i);
      const Poly *p = &mymodel.poly[i];
      EXPECT_EQ(p->numverts, nverts[i]);
      EXPECT_EQ(p->shade, 1);
      for (int k = 0; k < nverts[i]; k++)
         EXPECT_EQ(p->vidx[k], parts[i][k]) << "slot " << k;
   }
   EXPECT_FLOAT_EQ(mymodel.poly[0].colour[0], 1.0f);
   EXPECT_FLOAT_EQ(mymodel.poly[0].colour[1], 127 / 255.0f);
   EXPECT_EQ(mymodel.poly[1].gouraud, 1);
   EXPECT_EQ(mymodel.poly[1].filling, 2);
   EXPECT_EQ(mymodel.poly[2].texture, 6);
   EXPECT_FLOAT_EQ(mymodel.poly[1].texvert[3][0], 32.0f);   // 32.25 to a whole texel
   EXPECT_FLOAT_EQ(mymodel.poly[2].texvert[1][0], 43.0f);
   EXPECT_FLOAT_EQ(mymodel.poly[2].texvert[2][1], 200.0f);
   EXPECT_EQ(mymodel.poly[1].nidx[2], 1);
   EXPECT_EQ(mymodel.poly[3].filling, 1);
   EXPECT_FLOAT_EQ(mymodel.poly[3].vcolour[0][0], 1.0f);
   EXPECT_FLOAT_EQ(mymodel.poly[4].vcolour[3][0], 1.0f);    // slot 0 of the six-corner polygon
   EXPECT_FLOAT_EQ(mymodel.poly[4].vcolour[1][1], 1.0f);    // its slot 4
}

/* The editor's normals are often not the file's: a polygon made in the
   editor has none, CalculateNormals gives only each polygon's own, and a
   file's normals may not all have fitted. The file gets normals made for it,
   and the model is left alone. */
TEST_F(TmdTest, WriterMakesTheNormalsTheModelLacks)
{
   // Two triangles folded along the edge from vertex 0 to vertex 2: faces (0, 0, -1) and (1, 0, 0).
   auto fold = [](int gouraud) {
      SetVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
      Poly *a = AddPoly({0, 1, 2}, gouraud);
      Poly *b = AddPoly({0, 3, 2}, gouraud);
      a->nidx[0] = 7;   // left over from earlier, naming nothing now
      b->nidx[1] = 99;
   };
   const int d = (int)(sqrtf(0.5f) * 4096);   // 2896
   struct Case {
      int gouraud;
      int calculated;        // 0 no; 1 CalculateNormals first, as "Yes please" does; 2 and every corner on its polygon's
      std::vector<Xyz> norms;
   } cases[] = {
      {0, 0, {{0, 0, -4096}, {4096, 0, 0}}},
      {1, 0, {{d, 0, -d}, {0, 0, -4096}, {d, 0, -d}, {4096, 0, 0}}},
      // One normal per polygon stays; the corners, which named other normals, get the means.
      {1, 1, {{0, 0, -4096}, {4096, 0, 0}, {d, 0, -d}, {0, 0, -4096}, {d, 0, -d}, {4096, 0, 0}}},
      // Gouraud packets whose corners all name the polygon's own normal, as some files have them, stay so.
      {1, 2, {{0, 0, -4096}, {4096, 0, 0}}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.gouraud) + " " + std::to_string(c.calculated));
      fold(c.gouraud);
      if (c.calculated) {
         testing::internal::CaptureStderr();
         CalculateNormals();
         testing::internal::GetCapturedStderr();
         // CalculateNormals leaves the corners naming none; some files name the polygon's own at every corner.
         for (int i = 0; i < 2 && c.calculated == 2; i++)
            for (int k = 1; k < 3; k++)
               mymodel.poly[i].nidx[k] = (short)i;
      }
      Model before = mymodel;
      std::string file = SaveBytes();
      EXPECT_EQ(memcmp(&before, &mymodel, sizeof(Model)), 0) << "the writer changed the model";
      DecodedTmd dec = Decode(file);
      ExpectSound(file, dec);
      ASSERT_EQ(dec.norms.size(), c.norms.size());
      for (size_t i = 0; i < c.norms.size(); i++) {
         EXPECT_EQ(dec.norms[i].x, c.norms[i].x) << i;
         EXPECT_EQ(dec.norms[i].y, c.norms[i].y) << i;
         EXPECT_EQ(dec.norms[i].z, c.norms[i].z) << i;
      }
      if (!c.gouraud)
         continue;
      const Packet &pa = dec.packets[0], &pb = dec.packets[1];
      if (c.calculated == 2) {
         for (int j = 0; j < 3; j++) {
            EXPECT_EQ(pa.at("Norm" + std::to_string(j)), 0u);
            EXPECT_EQ(pb.at("Norm" + std::to_string(j)), 1u);
         }
         continue;
      }
      // Each corner's normal is that of its vertex: vertices 2 and 0, shared, have one each.
      EXPECT_EQ(pa.at("Norm0"), pb.at("Norm0"));
      EXPECT_EQ(pa.at("Norm2"), pb.at("Norm2"));
      EXPECT_NE(pa.at("Norm1"), pb.at("Norm1"));
   }
}

TEST_F(TmdTest, AFailedSaveKeepsTheOldFile)
{
   SetVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
   AddNorm(0, 0, -1);
   for (int i = 0; i < 40; i++)
      AddPoly({0, 1, 2});
   std::string path = TestTempPath("kept.TMD");
   TestWriteFile(path, "old contents");
   ASSERT_FALSE(HasFailure());

   // A disk that fills up after 200 bytes.
   struct rlimit old;
   getrlimit(RLIMIT_FSIZE, &old);
   struct rlimit small = old;
   small.rlim_cur = 200;
   void (*oldsig)(int) = signal(SIGXFSZ, SIG_IGN);
   setrlimit(RLIMIT_FSIZE, &small);
   std::string log;
   int r = RunOn(SaveTMD2, path, &log);
   setrlimit(RLIMIT_FSIZE, &old);
   signal(SIGXFSZ, oldsig);
   EXPECT_EQ(r, 5);
   EXPECT_NE(log.find("Model file write failed.\n"), std::string::npos);
   EXPECT_EQ(TestReadFile(path), "old contents");

   EXPECT_EQ(RunOn(SaveTMD2, TestTempPath("no-such-dir/x.TMD"), &log), 5);
   EXPECT_NE(log.find("Model file open failed.\n"), std::string::npos);
}

TEST_F(TmdTest, AFileOfMorePolygonsThanALoadTakesIsSavedAndSaidSo)
{
   auto pentagons = [](int count) {
      SetVerts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0.5f, 0}});
      AddNorm(0, 0, -1);
      for (int i = 0; i < count; i++)
         AddPoly({0, 1, 2, 3, 4});
      savenote[0] = '\0';
   };
   pentagons(MAXPOLYS);
   std::string file = SaveBytes();
   DecodedTmd d = Decode(file);
   ExpectSound(file, d);
   EXPECT_EQ(d.head[8], 2u * MAXPOLYS);
   EXPECT_NE(std::string(savenote).find("4100 polygons"), std::string::npos) << savenote;
   EXPECT_EQ(RunOn(LoadTMD, TestTempPath("out.TMD")), 7);

   // As many as a load takes say nothing.
   pentagons(MAXPOLYS / 2);
   SaveBytes();
   EXPECT_STREQ(savenote, "");
   EXPECT_EQ(RunOn(LoadTMD, TestTempPath("out.TMD")), 0);
   EXPECT_EQ(mymodel.numpolys, MAXPOLYS);
}

/* ======================================================================
   The console's own properties, kinds beyond the lit ones, and objects
   ====================================================================== */

namespace {

// Packet vertex k's polygon slot, as the format's table gives it.
int SlotOf(int numverts, int k)
{
   static const int tri[3] = {2, 1, 0}, quad[4] = {0, 3, 1, 2};
   return numverts == 3 ? tri[k] : quad[k];
}

}  // namespace

/* Each kind of the format's tables, alone and with each option bit: the
   packet is made from the table's layout here, the polygon read from it is
   checked field by field, and the file written from that polygon holds the
   very same packet, the mode-only unlit triangle too. */
TEST_F(TmdTest, EveryKindOfTheReferenceIsReadAndWrittenBack)
{
   for (const auto &l : layouts) {
      bool modeonly = l.word == 0x21000304;
      for (unsigned long opt : {0ul, ABE, FCE, ABE | FCE}) {
         if (modeonly && opt)
            continue;
         unsigned long word = l.word | opt;
         SCOPED_TRACE(testing::Message() << std::hex << word);
         std::map<std::string, unsigned> v;
         for (int k = 0; k < 4; k++) {
            std::string n = std::to_string(k);
            v["Vert" + n] = 5 - k;
            v["Norm" + n] = 3 - k;
            v["U" + n] = 10 + 61 * k;
            v["V" + n] = 250 - 17 * k;
            v["R" + n] = 200 + k;
            v["G" + n] = 7 * k;
            v["B" + n] = 128 + 40 * k;
         }
         v["R"] = 0x80;
         v["G"] = 0x41;
         v["B"] = 0xFE;
         v["CBA"] = 0x7A31;
         v["TSB"] = 0x01CA;   // page 10, rate 2, 15-bit
         TmdFixture t;
         for (int i = 0; i < 6; i++)
            t.verts.push_back({64 * i, 0, 0});
         t.norms = {{0, 0, 4096}, {0, 4096, 0}, {4096, 0, 0}, {0, 0, -4096}};
         std::vector<unsigned long> words = Encode(word, v);
         t.Packet(word, words);
         std::string log;
         ASSERT_EQ(LoadBytes(t.Bytes(), &log), 0) << log;
         ASSERT_EQ(mymodel.numpolys, 1);
         const Poly *p = &mymodel.poly[0];
         const std::string layout = LayoutOf(word);
         int nv = (word >> 24) & 0x08 ? 4 : 3;
         bool unlit = ((word >> 16) & 0x01) || modeonly;
         bool textured = (word >> 24) & 0x04;
         EXPECT_EQ(p->numverts, nv);
         EXPECT_EQ(p->unlit, unlit ? 1 : 0);
         EXPECT_EQ(p->semitrans, opt & ABE ? 1 : 0);
         EXPECT_EQ(p->twosided, opt & FCE ? 1 : 0);
         EXPECT_EQ(p->gouraud, (word >> 24) & 0x10 ? 1 : 0);
         EXPECT_EQ(p->filling, textured ? 2 : layout.find("R0") != std::string::npos ? 1 : 0);
         EXPECT_EQ(p->object, 0);
         for (int k = 0; k < nv; k++) {
            std::string n = std::to_string(k);
            int s = SlotOf(nv, k);
            EXPECT_EQ(p->vidx[s], (int)v["Vert" + n]) << "packet vertex " << k;
            if (layout.find("Norm1") != std::string::npos) {
               EXPECT_EQ(p->nidx[s], (int)v["Norm" + n]);
            }
            if (layout.find("R0") != std::string::npos) {
               EXPECT_FLOAT_EQ(p->vcolour[s][0], v["R" + n] / 255.0f);
               EXPECT_FLOAT_EQ(p->vcolour[s][2], v["B" + n] / 255.0f);
            }
            if (textured) {
               EXPECT_FLOAT_EQ(p->texvert[s][0], v["U" + n]);
               EXPECT_FLOAT_EQ(p->texvert[s][1], v["V" + n]);
            }
         }
         if (layout.find("Norm0") != std::string::npos && layout.find("Norm1") == std::string::npos) {
            EXPECT_EQ(p->nidx[0], (int)v["Norm0"]);
         }
         if (layout.find("Norm") == std::string::npos) {
            EXPECT_EQ(p->nidx[0], -1) << "an unlit polygon names no normal";
         }
         if (layout.find("R G B") != std::string::npos) {
            EXPECT_FLOAT_EQ(p->colour[0], 0x80 / 255.0f);
            EXPECT_FLOAT_EQ(p->colour[1], 0x41 / 255.0f);
         }
         EXPECT_EQ(p->texwords, textured ? 1 : 0);
         if (textured) {
            EXPECT_EQ(p->cba, 0x7A31);
            EXPECT_EQ(p->tsb, 0x01CA);
            EXPECT_EQ(p->texture, 10);
         }

         // Written back: the same packet, whatever the pages say.
         std::string file = SaveBytes();
         DecodedTmd d = Decode(file);
         ExpectSound(file, d);
         ASSERT_EQ(d.packets.size(), 1u);
         std::string packet;
         for (unsigned long w : words)
            packet += Le32(w);
         // The mode-only unlit triangle too: a user's engine may switch on its flag.
         EXPECT_EQ(d.packets[0].word, word);
         EXPECT_EQ(file.substr(40 + 4, packet.size()), packet);
      }
   }
   EXPECT_EQ(tmdstats.modeunlit, 1) << "the last file read was the mode-only one";
}

/* A polygon made here takes the kind of its properties; for an unlit one its
   colours choose: one colour the flat kind, gradation or gouraud the kind
   with a colour per vertex, its one colour repeated where it has no more. */
TEST_F(TmdTest, PolygonsTakeTheKindTheirPropertiesChoose)
{
   struct Case {
      std::vector<int> corners;
      int gouraud, filling, semitrans, unlit, twosided;
      std::vector<unsigned long> words;   // the packets written, in order
      bool repeated;                      // an unlit gouraud polygon of one colour
   } cases[] = {
      {{0, 1, 2}, 0, 0, 1, 0, 1, {0x22020304}, false},
      {{0, 1, 2}, 0, 0, 0, 1, 0, {0x21010304}, false},
      {{0, 1, 2}, 1, 0, 0, 1, 0, {0x31010506}, true},
      {{0, 1, 2}, 0, 1, 1, 1, 0, {0x33010506}, false},
      {{0, 1, 2, 3}, 1, 1, 0, 1, 1, {0x39030608}, false},
      {{0, 1, 2}, 0, 2, 0, 1, 0, {0x25010607}, false},
      {{0, 1, 2, 3}, 1, 2, 1, 1, 1, {0x3F030A0C}, false},
      // Split, both parts keep the properties.
      {{0, 1, 2, 3, 4}, 0, 0, 1, 1, 0, {0x2B010305, 0x23010304}, false},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "gouraud " << c.gouraud << " filling " << c.filling << " unlit " << c.unlit);
      SetVerts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}});
      AddNorm(0, 0, -1);
      Poly *p = AddPoly(c.corners, c.gouraud, c.filling);
      p->semitrans = (short)c.semitrans;
      p->unlit = (short)c.unlit;
      p->twosided = (short)c.twosided;
      p->colour[0] = 1.0f;
      for (int k = 0; k < MAXPOLYVERTS; k++)
         p->vcolour[k][1] = k / 5.0f;
      std::string file = SaveBytes();
      DecodedTmd d = Decode(file);
      ExpectSound(file, d);
      ASSERT_EQ(d.packets.size(), c.words.size());
      for (size_t i = 0; i < c.words.size(); i++)
         EXPECT_EQ(d.packets[i].word, c.words[i]);
      if (c.words.empty())
         continue;
      const Packet &k = d.packets[0];
      if (c.repeated) {
         for (const char *r : {"R0", "R1", "R2"})
            EXPECT_EQ(k.at(r), 255u) << r;
         EXPECT_EQ(k.at("G1"), 0u);
      } else if (k.f.count("G1")) {
         // Packet vertex 1 is slot 1 of a triangle and slot 3 of a quad.
         EXPECT_EQ(k.at("G1"), (unsigned)(255 * ((c.corners.size() == 3 ? 1 : 3) / 5.0f)));
      }
      if (c.unlit) {
         EXPECT_EQ(d.head[6], 1u) << "no normal is made for an unlit polygon";
      }
   }
}

TEST_F(TmdTest, EveryObjectLoadsAndWritesBackAsItWas)
{
   TmdFixture a, b, c;
   a.verts = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
   a.norms = {{0, 0, 4096}};
   a.Packet(0x20000304, {W(1, 2, 3, 0x20), H(0, 0), H(1, 2)});
   b.verts = {{0, 0, 64}, {64, 0, 64}, {64, 64, 64}, {0, 64, 64}};
   b.Packet(0x2B010305, {W(4, 5, 6, 0x2B), H(0, 1), H(2, 3)});
   b.Packet(0x40010203, {W(9, 9, 9, 0x40), H(0, 3)});   // a line, passed over
   c.verts = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
   c.norms = {{4096, 0, 0}, {0, 4096, 0}};
   c.Packet(0x30020406, {W(7, 8, 9, 0x30), H(1, 0), H(0, 1), H(1, 2)});
   c.Packet(0x26000507, {W(1, 2, 0x01, 0x78), W(3, 4, 0x05, 0x00), W(5, 6, 0, 0), H(1, 2), H(1, 0)});
   const std::string original = MultiObject({a, b, c});
   std::string log;
   ASSERT_EQ(LoadBytes(original, &log), 0) << log;
   EXPECT_NE(log.find("3 objects in this TMD.\n"), std::string::npos);
   EXPECT_NE(log.find("3 objects read.\n"), std::string::npos);
   ASSERT_EQ(mymodel.numverts, 10);
   ASSERT_EQ(mymodel.numnorms, 3);
   ASSERT_EQ(mymodel.numpolys, 4);
   const int vertobject[10] = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2};
   for (int i = 0; i < 10; i++)
      EXPECT_EQ(mymodel.vert[i].object, vertobject[i]) << "vertex " << i;
   EXPECT_EQ(mymodel.norm[0].object, 0);
   EXPECT_EQ(mymodel.norm[2].object, 2);
   // Indices count from the object's own records.
   EXPECT_EQ(mymodel.poly[1].object, 1);
   TestExpectCorners(1, {3, 5, 6, 4});
   EXPECT_EQ(mymodel.poly[1].unlit, 1);
   EXPECT_EQ(mymodel.poly[1].semitrans, 1);
   EXPECT_EQ(mymodel.poly[2].object, 2);
   TestExpectCorners(2, {9, 8, 7});
   EXPECT_EQ(mymodel.poly[2].nidx[0], 2);   // packet vertex 2 named the object's normal 1
   EXPECT_EQ(mymodel.poly[2].twosided, 1);
   EXPECT_EQ(mymodel.poly[3].nidx[0], 2);
   EXPECT_EQ(tmdstats.read, 3);
   EXPECT_EQ(tmdstats.lines, 1);
   EXPECT_EQ(tmdstats.object[1].verts, 4);
   EXPECT_EQ(tmdstats.object[1].polygons, 1);
   EXPECT_EQ(tmdstats.object[1].lines, 1);
   EXPECT_EQ(tmdstats.object[2].norms, 2);

   // Saved again, each object as it was; only the line is gone.
   b.packets.resize(b.packets.size() - 12);
   b.numprim = 1;
   EXPECT_EQ(SaveBytes(), MultiObject({a, b, c}));

   // One object alone is the model's object 0, its indices its own.
   tmdobject = 1;
   int r = LoadBytes(original, &log);
   tmdobject = -1;
   ASSERT_EQ(r, 0);
   EXPECT_EQ(mymodel.numverts, 4);
   EXPECT_EQ(mymodel.numpolys, 1);
   TestExpectCorners(0, {0, 2, 3, 1});
   EXPECT_EQ(mymodel.poly[0].object, 0);
   EXPECT_EQ(mymodel.vert[3].object, 0);
   EXPECT_EQ(tmdstats.read, 1);
   EXPECT_EQ(tmdstats.first, 1);
   EXPECT_EQ(tmdstats.object[0].verts, 4);
   EXPECT_NE(log.find("1 objects read.\n"), std::string::npos);
   tmdobject = 3;
   r = LoadBytes(original, &log);
   tmdobject = -1;
   EXPECT_EQ(r, 8);
   EXPECT_NE(log.find("TMD has no object 3! Aborting load...\n"), std::string::npos);
   EXPECT_EQ(mymodel.numverts, 0);

   // Objects whose records together pass the model's slots are refused as one would be.
   TmdFixture big;
   for (int i = 0; i < 1100; i++)
      big.verts.push_back({i, 0, 0});
   EXPECT_EQ(LoadBytes(MultiObject({big, big})), 6);
   EXPECT_EQ(mymodel.numverts, 0);
   std::string many = original;
   many[8] = 0x01;
   many[9] = 0x04;   // 1025 objects
   EXPECT_EQ(LoadBytes(many, &log), 8);
   EXPECT_NE(log.find("TMD holds more objects than the editor reads (1024)!"), std::string::npos);
}

/* An edited model: a polygon of one object on another's vertex takes a copy
   of it into its own records, and what no object of its own lists goes with
   the first, so every index of the file names a record of its object. */
TEST_F(TmdTest, ObjectsOfAnEditedModelNameOnlyTheirOwnRecords)
{
   SetVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}});
   mymodel.vert[3].object = mymodel.vert[4].object = 4;
   AddNorm(0, 0, -1);
   AddNorm(1, 0, 0);
   mymodel.norm[1].object = 9;   // an object with nothing else: its normal goes with the first
   Poly *p = AddPoly({3, 4, 0});
   p->object = 4;
   p->nidx[0] = 0;
   AddPoly({0, 1, 2})->nidx[0] = 1;
   std::string file = SaveBytes();
   EXPECT_EQ(Get(file, 8, 4), 2u);
   DecodedTmd o0 = Decode(file, 0), o4 = Decode(file, 1);
   ASSERT_EQ(o0.verts.size(), 3u);
   ASSERT_EQ(o0.norms.size(), 2u);
   EXPECT_EQ(o0.norms[1].x, 4096);
   ASSERT_EQ(o0.packets.size(), 1u);
   EXPECT_EQ(o0.packets[0].at("Norm0"), 1u);
   ASSERT_EQ(o4.verts.size(), 3u);   // its two and a copy of vertex 0
   EXPECT_EQ(o4.verts[0].x, 320);
   EXPECT_EQ(o4.verts[2].x, 0);
   ASSERT_EQ(o4.norms.size(), 1u);   // a copy of normal 0
   EXPECT_EQ(o4.norms[0].z, -4096);
   ASSERT_EQ(o4.packets.size(), 1u);
   for (const char *f : {"Vert0", "Vert1", "Vert2"})
      EXPECT_LT(o4.packets[0].at(f), 3u) << f;
   EXPECT_EQ(o4.packets[0].at("Norm0"), 0u);
   EXPECT_EQ(o0.walkend, 12 + (long)o0.head[3]);
   EXPECT_EQ(o4.head[7], o0.head[5] + 8 * o0.head[6]) << "the second object follows the first";
   EXPECT_EQ(file.size(), 12 + o4.head[5] + 8 * o4.head[6]);
}

/* Textured polygons write back the words the file gave them: several CLUTs
   on one page stay several. While no slot holds the image they name,
   placing a slot elsewhere does not change them. */
TEST_F(TmdTest, TheFilesTextureWordsAreKeptWhileNoImageTheyNameIsHeld)
{
   TmdFixture t;
   t.verts = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
   t.norms = {{0, 0, 4096}};
   t.Packet(0x24000507, {W(1, 2, 0x00, 0x78), W(3, 4, 0x05, 0x00), W(5, 6, 0, 0), H(0, 0), H(1, 2)});
   t.Packet(0x24000507, {W(1, 2, 0x01, 0x78), W(3, 4, 0x05, 0x00), W(5, 6, 0, 0), H(0, 0), H(1, 2)});
   t.Packet(0x26000507, {W(1, 2, 0x02, 0x79), W(3, 4, 0x66, 0x00), W(5, 6, 0, 0), H(0, 0), H(1, 2)});
   ASSERT_EQ(LoadBytes(t.Bytes()), 0);
   std::string file = SaveBytes();
   DecodedTmd d = Decode(file);
   ASSERT_EQ(d.packets.size(), 3u);
   EXPECT_EQ(d.packets[0].at("CBA"), 0x7800u);
   EXPECT_EQ(d.packets[1].at("CBA"), 0x7801u);
   EXPECT_EQ(d.packets[2].at("CBA"), 0x7902u);
   EXPECT_EQ(d.packets[2].at("TSB"), 0x66u);

   // The slot of their page column placed elsewhere holds no image: the words are still theirs.
   psxtex[5].clutx = 32;
   BindAllWords();
   d = Decode(SaveBytes());
   EXPECT_EQ(d.packets[0].at("CBA"), 0x7800u);
   EXPECT_EQ(d.packets[1].at("TSB"), 0x05u);
   EXPECT_EQ(d.packets[2].at("CBA"), 0x7902u);
}

namespace {

// The model saved as .3DO, read back from it, and saved as .TMD: that file.
std::string SavedThrough3do()
{
   std::string text = TestTempPath("through.3DO");
   EXPECT_EQ(RunOn(Save3DO, text), 0);
   ResetModel();
   EXPECT_EQ(RunOn(Load3DO, text), 0);
   return SaveBytes();
}

}  // namespace

/* Every sample file comes back as it was, byte for byte: saved again, and
   through a .3DO and back, which carries what the .TMD held. */
TEST_F(TmdTest, SampleFilesWriteBackByteForByteAlsoThroughA3do)
{
   for (const char *name : {"allan.tmd", "face_l.tmd", "octagon.tmd", "wall1.tmd", "T_00.TMD"}) {
      SCOPED_TRACE(name);
      std::string original = TestReadFile(samples + name);
      ASSERT_EQ(RunOn(LoadModel, samples + name), 0);
      int decoded = 0;
      for (int k = 0; k < NUMTMDKINDS; k++)
         decoded += tmdstats.kind[k];
      EXPECT_EQ(decoded, tmdstats.packets);
      EXPECT_EQ(mymodel.numpolys, tmdstats.packets);
      EXPECT_EQ(SaveBytes(), original);
      EXPECT_EQ(SavedThrough3do(), original);
   }
   ASSERT_EQ(RunOn(LoadModel, samples + "octagon.tmd"), 0);
   for (int i = 0; i < mymodel.numpolys; i++)
      EXPECT_EQ(mymodel.poly[i].semitrans, 1) << i;
}

namespace {

/* A file laid out block by block as a test says: each block is an object's
   packets ('p'), vertices ('v') or normals ('n'), in the order given; an
   empty block is not placed but takes the offset given for it. Records
   carry the pad half-words given. */
struct Layout {
   struct Object {
      TmdFixture t;
      std::vector<unsigned> vertpads, normpads;
      long emptyat[3] = {-1, -1, -1};   // packets, vertices, normals: the offset of an empty one, -1 where it goes
      unsigned long scale = 7;
   };
   std::vector<Object> objects;
   std::vector<std::pair<int, char>> order;

   std::string Bytes() const
   {
      std::vector<std::array<std::string, 3>> blocks(objects.size());
      for (size_t o = 0; o < objects.size(); o++) {
         const Object &ob = objects[o];
         blocks[o][0] = ob.t.packets;
         for (size_t i = 0; i < ob.t.verts.size(); i++) {
            const Xyz &v = ob.t.verts[i];
            blocks[o][1] += Le16(v.x); blocks[o][1] += Le16(v.y); blocks[o][1] += Le16(v.z);
            blocks[o][1] += Le16(i < ob.vertpads.size() ? ob.vertpads[i] : 0);
         }
         for (size_t i = 0; i < ob.t.norms.size(); i++) {
            const Xyz &n = ob.t.norms[i];
            blocks[o][2] += Le16(n.x); blocks[o][2] += Le16(n.y); blocks[o][2] += Le16(n.z);
            blocks[o][2] += Le16(i < ob.normpads.size() ? ob.normpads[i] : 0);
         }
      }
      std::vector<std::array<long, 3>> at(objects.size(), {-1, -1, -1});
      std::string body;
      long pos = 28L * objects.size();
      for (auto &b : order) {
         int k = b.second == 'p' ? 0 : b.second == 'v' ? 1 : 2;
         at[b.first][k] = pos;
         body += blocks[b.first][k];
         pos += (long)blocks[b.first][k].size();
      }
      std::string s;
      s += Le32(0x41);
      s += Le32(0);
      s += Le32(objects.size());
      for (size_t o = 0; o < objects.size(); o++) {
         const Object &ob = objects[o];
         long top[3];
         for (int k = 0; k < 3; k++)
            top[k] = at[o][k] >= 0 ? at[o][k] : ob.emptyat[k] >= 0 ? ob.emptyat[k] : pos;
         s += Le32(top[1]); s += Le32(ob.t.verts.size());
         s += Le32(top[2]); s += Le32(ob.t.norms.size());
         s += Le32(top[0]); s += Le32(ob.t.numprim);
         s += Le32(ob.scale);
      }
      return s + body;
   }
};

}  // namespace

/* What a file holds beyond the model's own data comes back as it was: the
   order of its blocks, where its empty blocks point, each object's scale,
   empty objects, the pads of its records; the same through a .3DO. */
TEST_F(TmdTest, AFileReadIsWrittenBackAsItWasLaidOut)
{
   Layout::Object a, b, empty, c;
   a.t.verts = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
   a.t.norms = {{0, 0, 4096}};
   a.t.Packet(0x20000304, {W(1, 2, 3, 0x20), H(0, 0), H(1, 2)});
   a.vertpads = {0x1234, 0, 0xFFFF};
   a.normpads = {7};
   a.scale = 0;
   b.t.verts = {{0, 0, 64}, {64, 0, 64}, {64, 64, 64}, {0, 64, 64}};
   b.t.Packet(0x21000304, {W(4, 5, 6, 0x21), H(0, 1), H(2, 0)});   // unlit by its mode alone
   b.t.Packet(0x29010305, {W(4, 5, 6, 0x29), H(0, 1), H(2, 3)});
   b.emptyat[2] = 0;   // no normals: the offset points at the file's start
   b.scale = 12;
   empty.scale = 0xFFFFFFFF;
   c.t.verts = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
   c.t.norms = {{4096, 0, 0}, {0, 4096, 0}};
   c.t.Packet(0x30000406, {W(7, 8, 9, 0x30), H(1, 0), H(0, 1), H(1, 2)});
   c.normpads = {0, 0x8000};
   struct Case {
      const char *what;
      std::vector<std::pair<int, char>> order;
   } cases[] = {
      {"packets first, then every object's vertices, then the normals",
       {{0, 'p'}, {1, 'p'}, {3, 'p'}, {0, 'v'}, {1, 'v'}, {3, 'v'}, {0, 'n'}, {3, 'n'}}},
      {"records before packets", {{0, 'v'}, {0, 'n'}, {0, 'p'}, {1, 'v'}, {1, 'p'}, {3, 'n'}, {3, 'v'}, {3, 'p'}}},
      {"objects backwards", {{3, 'p'}, {3, 'v'}, {3, 'n'}, {1, 'p'}, {1, 'v'}, {0, 'p'}, {0, 'v'}, {0, 'n'}}},
   };
   for (const Case &cs : cases) {
      SCOPED_TRACE(cs.what);
      Layout l;
      l.objects = {a, b, empty, c};
      l.order = cs.order;
      const std::string original = l.Bytes();
      std::string log;
      ASSERT_EQ(LoadBytes(original, &log), 0) << log;
      ASSERT_EQ(mymodel.numpolys, 4);
      EXPECT_EQ(mymodel.poly[1].modeunlit, 1);
      EXPECT_EQ(mymodel.vert[0].pad, 0x1234);
      EXPECT_EQ(SaveBytes(), original);
      EXPECT_EQ(SavedThrough3do(), original);
   }

   // Edited, the file keeps its order: a polygon more in object 0 moves what follows it.
   Layout l;
   l.objects = {a, b, empty, c};
   l.order = cases[0].order;
   ASSERT_EQ(LoadBytes(l.Bytes()), 0);
   Poly *p = &mymodel.poly[mymodel.numpolys++];
   *p = mymodel.poly[0];
   l.objects[0].t.Packet(0x20000304, {W(1, 2, 3, 0x20), H(0, 0), H(1, 2)});
   EXPECT_EQ(SaveBytes(), l.Bytes());
   // An object read alone keeps its scale, and takes the writer's own layout.
   tmdobject = 1;
   int r = LoadBytes(l.Bytes());
   tmdobject = -1;
   ASSERT_EQ(r, 0);
   DecodedTmd d = Decode(SaveBytes());
   EXPECT_EQ(d.head[2], 1u);
   EXPECT_EQ(d.head[7], 28u);
   EXPECT_EQ(d.head[9], 12u);
   EXPECT_EQ(d.head[5], d.head[3] + 8 * d.head[4]);
   // A model made here is one object of scale 7, as before.
   SetVerts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
   AddNorm(0, 0, -1);
   AddPoly({0, 1, 2});
   std::string file = SaveBytes();
   ExpectSound(file, Decode(file));
}

/* A polygon of one object on another's vertices takes copies of them into
   its object's records; past the model's vertex slots the file would not
   load again whole, and the save says so, as it does for polygons. */
TEST_F(TmdTest, AFileOfMoreVertexRecordsThanALoadTakesIsSavedAndSaidSo)
{
   auto shared = [](int count) {
      std::vector<std::array<float, 3>> v;
      for (int i = 0; i < count; i++)
         v.push_back({(float)(i % 50), (float)(i / 50), 0});
      SetVerts(v);
      AddNorm(0, 0, -1);
      // Object 1's polygons stand on object 0's vertices.
      for (int i = 0; i + 2 < count; i += 3) {
         Poly *p = AddPoly({i, i + 1, i + 2});
         p->object = 1;
      }
      savenote[0] = '\0';
   };
   shared(1500);
   std::string file = SaveBytes();
   DecodedTmd o1 = Decode(file, 1);
   EXPECT_EQ(o1.verts.size(), 1500u);
   EXPECT_STREQ(savenote, "Saved, but the file holds 3000 vertices: more than a load takes (2050)!");
   EXPECT_EQ(RunOn(LoadTMD, TestTempPath("out.TMD")), 6);
   shared(1000);
   SaveBytes();
   EXPECT_STREQ(savenote, "");
   EXPECT_EQ(RunOn(LoadTMD, TestTempPath("out.TMD")), 0);
}

/* However many objects name one list of packets, the work stays in step
   with the file's size: 1024 objects over one list of 262,144 packets are
   refused at once, and one object of as many packets walks them once. */
TEST_F(TmdTest, TheWalkIsBoundedByTheFilesSize)
{
   std::string packets;
   for (int i = 0; i < 262144; i++)
      packets += Le32(0x20FF0000);   // a flag no kind has: skipped
   auto file = [&](int objects) {
      std::string s;
      s += Le32(0x41);
      s += Le32(0);
      s += Le32(objects);
      unsigned long prim = 28ul * objects, end = prim + packets.size();
      for (int o = 0; o < objects; o++) {
         s += Le32(end); s += Le32(0); s += Le32(end); s += Le32(0); s += Le32(prim); s += Le32(262144); s += Le32(7);
      }
      return s + packets;
   };
   for (int objects : {1024, 1}) {
      SCOPED_TRACE(objects);
      std::string log;
      auto start = std::chrono::steady_clock::now();
      int r = LoadBytes(file(objects), &log);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (objects > 1) {
         EXPECT_EQ(r, 8);
         EXPECT_NE(log.find("TMD objects name 268435456 packets, more than the file holds! Aborting load...\n"),
                   std::string::npos);
         EXPECT_LT(seconds, 0.5);
      } else {
         EXPECT_EQ(r, 0);
         EXPECT_EQ(tmdstats.skipped, 262144);
         EXPECT_LT(seconds, 5.0);
      }
   }
}
