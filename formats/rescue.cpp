// The recovery copy of the model: written and read field by field through the byte helpers.
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include "../io/fileio.h"
#include "rescue.h"
#include "../model/model.h"

// Writes a model and its file path as a flat run of 16-bit and 32-bit values, and reads them back
// into mymodel. SaveRescue and LoadRescue walk the same fields in the same order through mirrored
// Put and Get helpers, so a change to one side needs the same change in the other and a new
// RESCUEVERSION. PeekRescue and LoadRescue share Header, which must run first because it leaves
// the reader just past the path. A load overwrites the global model before the copy is fully
// checked, and puts the old one back if the check fails.
static const char rescuemagic[8] = {'V', 'Y', 'K', 'R', 'E', 'C', 'O', 'V'};
#define RESCUEVERSION 1

static void PutFloats(FILE *f, const float *v, int n)
{
   for (int i = 0; i < n; i++) {
      uint32_t u;
      // The bits are copied, not converted, so a float comes back exactly: 1.0f is written as
      // 0x3F800000.
      memcpy(&u, &v[i], 4);
      WriteU32(f, u);
   }
}

static void PutShorts(FILE *f, const short *v, int n)
{
   // Negative values survive the trip: -1 goes out as 0xFFFF and GetShorts casts it back to -1.
   for (int i = 0; i < n; i++)
      WriteU16(f, (unsigned short)v[i]);
}

int SaveRescue(const char *file, const Model *m, const char *modelpath)
{
   SafeFile out;
   FILE *f = SafeCreate(&out, file);
   if (f == NULL)
      return 5;
   // The counts are clamped because they bound the loops over the fixed arrays below; a count of
   // -1 writes no vertices. Normals share the polygon limit, as they do in LoadRescue.
   int numverts = m->numverts < 0 ? 0 : m->numverts > MAXVERTS ? MAXVERTS : m->numverts;
   int numnorms = m->numnorms < 0 ? 0 : m->numnorms > MAXPOLYS ? MAXPOLYS : m->numnorms;
   int numpolys = m->numpolys < 0 ? 0 : m->numpolys > MAXPOLYS ? MAXPOLYS : m->numpolys;
   size_t pathlen = strlen(modelpath);
   fwrite(rescuemagic, 1, sizeof(rescuemagic), f);
   WriteU16(f, RESCUEVERSION);
   WriteU16(f, (unsigned)pathlen);
   fwrite(modelpath, 1, pathlen, f);
   WriteU16(f, (unsigned)numverts);
   WriteU16(f, (unsigned)numnorms);
   WriteU16(f, (unsigned)numpolys);
   for (int i = 0; i < numverts; i++) {
      // Takes x, y, z, r, g and b as one run of six floats, so these members must stay adjacent
      // and in this order.
      PutFloats(f, &m->vert[i].x, 6);
      PutShorts(f, &m->vert[i].object, 1);
   }
   for (int i = 0; i < numnorms; i++) {
      PutFloats(f, &m->norm[i].x, 3);
      PutShorts(f, &m->norm[i].object, 1);
   }
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &m->poly[i];
      PutShorts(f, &p->numverts, 1);
      PutShorts(f, p->vidx, MAXPOLYVERTS);
      PutShorts(f, p->nidx, MAXPOLYVERTS);
      PutFloats(f, p->colour, 3);
      PutFloats(f, &p->vcolour[0][0], 3 * MAXPOLYVERTS);
      PutShorts(f, &p->shade, 1);
      PutShorts(f, &p->gouraud, 1);
      PutShorts(f, &p->filling, 1);
      PutShorts(f, &p->texture, 1);
      PutFloats(f, &p->texvert[0][0], 2 * MAXPOLYVERTS);
      PutShorts(f, &p->semitrans, 1);
      PutShorts(f, &p->unlit, 1);
      PutShorts(f, &p->twosided, 1);
      PutShorts(f, &p->object, 1);
      PutShorts(f, &p->texwords, 1);
      WriteU16(f, p->cba);
      WriteU16(f, p->tsb);
   }
   // No single write above is checked, so this result is the only word of a failed one.
   return SafeCommit(&out, 0);
}

// GetFloats: n floats; a number no file of ours holds (an edit made it) comes back as 0.
static void GetFloats(ByteIn *in, float *v, int n)
{
   for (int i = 0; i < n; i++) {
      uint32_t u = (uint32_t)ReadU32(in);
      memcpy(&v[i], &u, 4);
      if (!isfinite(v[i]))
         v[i] = 0.0f;
   }
}

static void GetShorts(ByteIn *in, short *v, int n)
{
   for (int i = 0; i < n; i++)
      v[i] = (short)ReadU16(in);
}

// Header: the magic, the version and the model path of an open copy; 0, or 8.
static int Header(ByteIn *in, char *modelpath, int size)
{
   char magic[sizeof(rescuemagic)];
   for (size_t i = 0; i < sizeof(magic); i++)
      magic[i] = (char)ReadU8(in);
   // The version is read only once the magic has matched; a file that ends here is caught by the
   // next test of over.
   if (in->over || memcmp(magic, rescuemagic, sizeof(magic)) != 0 || ReadU16(in) != RESCUEVERSION)
      return 8;
   unsigned len = ReadU16(in);
   // One byte is kept for the terminator: with size 10 the longest path accepted is 9 bytes.
   if (in->over || (long)len > BytesLeft(in) || (int)len >= size)
      return 8;
   for (unsigned i = 0; i < len; i++)
      modelpath[i] = (char)ReadU8(in);
   modelpath[len] = '\0';
   // A zero byte inside the path makes strlen shorter than len, and the copy is refused.
   return in->over || strlen(modelpath) != len ? 8 : 0;
}

int PeekRescue(const char *file, char *modelpath, int size)
{
   ByteIn in;
   if (OpenByteIn(&in, file) != 0)
      return 5;
   int r = Header(&in, modelpath, size);
   CloseByteIn(&in);
   return r;
}

int LoadRescue(const char *file, char *modelpath, int size)
{
   static Model before;
   ByteIn in;
   if (OpenByteIn(&in, file) != 0)
      return 5;
   int r = Header(&in, modelpath, size);
   unsigned numverts = ReadU16(&in), numnorms = ReadU16(&in), numpolys = ReadU16(&in);
   // Must come before mymodel is touched, since these counts bound the writes into its arrays.
   if (r == 0 && (numverts > MAXVERTS || numnorms > MAXPOLYS || numpolys > MAXPOLYS))
      r = 8;
   if (r != 0) {
      CloseByteIn(&in);
      return 8;
   }
   // Kept so that a copy found bad after reading can be undone.
   memcpy(&before, &mymodel, sizeof(Model));
   ResetModel();
   Model *m = &mymodel;
   for (unsigned i = 0; i < numverts; i++) {
      GetFloats(&in, &m->vert[i].x, 6);
      GetShorts(&in, &m->vert[i].object, 1);
   }
   for (unsigned i = 0; i < numnorms; i++) {
      GetFloats(&in, &m->norm[i].x, 3);
      GetShorts(&in, &m->norm[i].object, 1);
   }
   for (unsigned i = 0; i < numpolys; i++) {
      Poly *p = &m->poly[i];
      GetShorts(&in, &p->numverts, 1);
      GetShorts(&in, p->vidx, MAXPOLYVERTS);
      GetShorts(&in, p->nidx, MAXPOLYVERTS);
      GetFloats(&in, p->colour, 3);
      GetFloats(&in, &p->vcolour[0][0], 3 * MAXPOLYVERTS);
      GetShorts(&in, &p->shade, 1);
      GetShorts(&in, &p->gouraud, 1);
      GetShorts(&in, &p->filling, 1);
      GetShorts(&in, &p->texture, 1);
      GetFloats(&in, &p->texvert[0][0], 2 * MAXPOLYVERTS);
      GetShorts(&in, &p->semitrans, 1);
      GetShorts(&in, &p->unlit, 1);
      GetShorts(&in, &p->twosided, 1);
      GetShorts(&in, &p->object, 1);
      GetShorts(&in, &p->texwords, 1);
      p->cba = (unsigned short)ReadU16(&in);
      p->tsb = (unsigned short)ReadU16(&in);
   }
   // Set before ModelFault is called.
   m->numverts = (short)numverts;
   m->numnorms = (short)numnorms;
   m->numpolys = (short)numpolys;
   // A copy cut short, or one whose model names what it does not hold, is refused whole.
   const char *fault = in.over || BytesLeft(&in) != 0 ? "the copy is cut short or too long" : ModelFault();
   CloseByteIn(&in);
   if (fault) {
      fprintf(stderr, "Recovery copy %s is damaged: %s.\n", file, fault);
      // Only the model is restored; modelpath already holds the refused copy's path.
      memcpy(&mymodel, &before, sizeof(Model));
      return 8;
   }
   return 0;
}
