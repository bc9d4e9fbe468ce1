// The binary 3D Studio mesh format, .3DS: reader only.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include "formats.h"
#include "../io/fileio.h"
#include "../model/model.h"

/* Runaway files end here: real files hold a few hundred to a few thousand
   chunks, and every one of them is at least a 6-byte header. */
#define MAXCHUNKS 100000
// The mesh chunks sit five deep (main, mesh data, object, tri object, face
// list); anything deeper is no file of ours.
#define MAXDEPTH 16

static ByteIn in3ds;           // the file being read
static char str3ds[80];        // the last object name read

/* The walk's state. Vertex and face numbers run on across all objects of the
   file; a face's vertex numbers count from its object's vertex base. */
static int totalverts3ds;      // vertices read so far
static int totalfaces3ds;      // faces read so far
static int vertbase3ds;        // vertices before the current object's vertex list
static int objverts3ds;        // vertices in the current object's list: what its faces may use

// readshort, readlong: the next 16 or 32 bits, low byte first (0 past the end).
static short readshort(ByteIn *in)
{
   return (short)ReadU16(in);
}

static long readlong(ByteIn *in)
{
   return (long)(int32_t)(uint32_t)ReadU32(in);
}

// The next 32 bits as an IEEE single.
static float readfloat(ByteIn *in)
{
   uint32_t bits = (uint32_t)ReadU32(in);
   float f;
   memcpy(&f, &bits, sizeof(f));
   return f;
}

/* readstringz: a zero-terminated name into str3ds, of which the first 79
   characters are kept. Returns the bytes read with the zero, or -1 when no
   zero comes before end: the object's chunks follow the name, so a name of
   any length is read whole. */
static int readstringz(ByteIn *in, long end)
{
   int len = 0;
   while (in->pos < end) {
      unsigned c = ReadU8(in);
      if (c == 0) {
         str3ds[len < (int)sizeof(str3ds) - 1 ? len : (int)sizeof(str3ds) - 1] = '\0';
         return len + 1;
      }
      if (len < (int)sizeof(str3ds) - 1)
         str3ds[len] = (char)c;
      len++;
   }
   str3ds[0] = '\0';
   return -1;
}

// Each chunk handler reads the chunk's data (the walk has checked that the
// fixed part fits) and returns 0, or the result code of the load.

static int ChunkVersion(long end)
{
   fprintf(stderr, "--- 3DS version no: %ld\n", readlong(&in3ds));
   return 0;
}

static int ChunkMeshData(long end)
{
   fprintf(stderr, "--- mesh data magic no.\n");
   return 0;
}

static int ChunkMeshVersion(long end)
{
   fprintf(stderr, "--- mesh version: %ld\n", readlong(&in3ds));
   return 0;
}

static int ChunkMasterScale(long end)
{
   float scale = readfloat(&in3ds);
   fprintf(stderr, "--- master scale: %3.3f\n", scale);
   if (!isfinite(scale)) {
      fprintf(stderr, "Error - number out of range! Aborting load...\n");
      return 8;
   }
   return 0;
}

static int ChunkNamedObject(long end)
{
   int n = readstringz(&in3ds, end);
   fprintf(stderr, "--- named object %s , (%d)\n", str3ds, n);
   if (n < 0) {
      fprintf(stderr, "Error - object name runs past its chunk! Aborting load...\n");
      return 8;
   }
   return 0;
}

static int ChunkTriObject(long end)
{
   fprintf(stderr, "--- TRI object\n");
   // Faces before this object's vertex list would have no vertices of their own.
   vertbase3ds = totalverts3ds;
   objverts3ds = 0;
   return 0;
}

// What the vertex and the face list differ in, for ListCount.
struct List3ds {
   const char *count;         // log line of the list's count
   int slots;                 // slots in the model
   int toomanycode;           // result when they are full
   const char *toomany;       // its log line
   const char *pastchunk;     // log line for a list longer than its chunk
   int size;                  // bytes of one item
};

static const List3ds vertexlist3ds = {
   "--- vertex array - %d vertices\n", MAXVERTS, 6, "Error - too many verts! Aborting load...\n",
   "Error - vertex array runs past its chunk! Aborting load...\n", 12};
static const List3ds facelist3ds = {
   "--- face array: %d faces\n", MAXPOLYS, 7, "Error - too many polys! Aborting load...\n",
   "Error - face array runs past its chunk! Aborting load...\n", 8};

/* ListCount: reads and logs the count of a list that goes after used items
   of the model. Returns the count, or minus the result code (logged) when
   the model has no room for it or it runs past the chunk, which ends at end. */
static int ListCount(const List3ds *list, int used, long end)
{
   int n = (unsigned short)readshort(&in3ds);
   fprintf(stderr, list->count, n);
   if (n > list->slots - used) {
      fprintf(stderr, "%s", list->toomany);
      return -list->toomanycode;
   }
   if ((long)list->size * n > end - in3ds.pos) {
      fprintf(stderr, "%s", list->pastchunk);
      return -8;
   }
   return n;
}

static int ChunkVertexList(long end)
{
   int n = ListCount(&vertexlist3ds, totalverts3ds, end);
   if (n < 0)
      return -n;
   vertbase3ds = totalverts3ds;
   for (int i = 0; i < n; i++) {
      // 3D Studio's z is up and its y runs away from the viewer: the
      // editor's y and z, as the model library's reading puts them.
      Vertex *v = &mymodel.vert[totalverts3ds + i];
      v->x = readfloat(&in3ds);
      v->z = readfloat(&in3ds);
      v->y = readfloat(&in3ds);
      v->object = 0;
      fprintf(stderr, "----- vertex %d  x %3.3f  y %3.3f  z %3.3f\n", i, v->x, v->z, v->y);
      if (!isfinite(v->x) || !isfinite(v->y) || !isfinite(v->z)) {
         fprintf(stderr, "Error - number out of range! Aborting load...\n");
         return 8;
      }
   }
   totalverts3ds += n;
   objverts3ds = n;
   mymodel.numverts = (short)totalverts3ds;
   return 0;
}

static int ChunkFaceList(long end)
{
   int n = ListCount(&facelist3ds, totalfaces3ds, end);
   if (n < 0)
      return -n;
   for (int i = 0; i < n; i++) {
      int v[4];
      for (int k = 0; k < 4; k++)
         v[k] = (unsigned short)readshort(&in3ds);
      fprintf(stderr, "----- face %d  v1 = %d  v2 = %d  v3 = %d  flags = %d\n", i, v[0], v[1], v[2], v[3]);
      if (v[0] >= objverts3ds || v[1] >= objverts3ds || v[2] >= objverts3ds) {
         fprintf(stderr, "Error - face vertex beyond its object's vertices! Aborting load...\n");
         return 8;
      }
      // As written: with y and z exchanged, 3D Studio's counter-clockwise
      // seen from outside is the editor's way round.
      Poly *p = &mymodel.poly[totalfaces3ds + i];
      p->numverts = 3;
      for (int k = 0; k < 3; k++)
         p->vidx[k] = (short)(vertbase3ds + v[k]);
      // The file has no normals: none of the model before stays with it.
      for (int k = 0; k < MAXPOLYVERTS; k++)
         p->nidx[k] = -1;
      p->shade = p->gouraud = p->filling = 0;
      PlainPoly(p);
      p->colour[0] = p->colour[1] = p->colour[2] = 0.5f;
   }
   totalfaces3ds += n;
   mymodel.numpolys = (short)totalfaces3ds;
   return 0;
}

// A chunk the reader does not use: jump over it whole.
static int SkipChunk(long end)
{
   if (SeekByteIn(&in3ds, end) != 0) {
      fprintf(stderr, "Error - seek failed! Aborting load...\n");
      return 5;
   }
   return 0;
}

static int ChunkMeshMatrix(long end)
{
   fprintf(stderr, "--- mesh matrix. skipping...\n");
   return SkipChunk(end);
}

/* One row per chunk the reader knows. What a known chunk holds after its data
   (the material groups behind a face list, a container's contents) is walked
   as chunks of its own, inside the chunk. */
struct Chunk3ds {
   unsigned id;
   int datasize;              // bytes of fixed data the handler reads first
   int (*run)(long end);      // end: the offset just past the chunk
};

static const Chunk3ds chunks3ds[] = {
   {0x0002, 4, ChunkVersion},
   {0x3D3D, 0, ChunkMeshData},
   {0x3D3E, 4, ChunkMeshVersion},
   {0x0100, 4, ChunkMasterScale},
   {0x4000, 0, ChunkNamedObject},
   {0x4100, 0, ChunkTriObject},
   {0x4110, 2, ChunkVertexList},
   {0x4120, 2, ChunkFaceList},
   {0x4160, 0, ChunkMeshMatrix},
};

#define NUMCHUNKS3DS (int)(sizeof(chunks3ds) / sizeof(chunks3ds[0]))

/* Walk3ds: walks the chunks inside the main chunk, which ends at mainend.
   Returns 0, or the result code of the load. */
static int Walk3ds(long mainend)
{
   long ends[MAXDEPTH];      // the ends of the chunks the walk is inside, innermost last
   int depth = 0;
   ends[depth++] = mainend;
   for (int chunks = 0;; chunks++) {
      while (depth > 0 && in3ds.pos >= ends[depth - 1])
         depth--;
      if (depth == 0)
         return 0;
      if (chunks == MAXCHUNKS) {
         fprintf(stderr, "Error - more than %d chunks! Aborting load...\n", MAXCHUNKS);
         return 8;
      }
      long start = in3ds.pos, parentend = ends[depth - 1];
      if (parentend - start < 6) {
         fprintf(stderr, "Error - %ld bytes left in a chunk, too few for a chunk header! Aborting load...\n",
                 parentend - start);
         return 8;
      }
      unsigned id = (unsigned short)readshort(&in3ds);
      unsigned long len = (uint32_t)readlong(&in3ds);
      fprintf(stderr, "Chunk ID: %04X    Chunk Len: %lu\n", id, len);
      if (len < 6 || len > (unsigned long)(parentend - start)) {
         fprintf(stderr, "Error - chunk length points outside its parent chunk! Aborting load...\n");
         return 8;
      }
      long end = start + (long)len;

      int i;
      for (i = 0; i < NUMCHUNKS3DS && chunks3ds[i].id != id; i++)
         ;
      int r;
      if (i == NUMCHUNKS3DS) {
         fprintf(stderr, "*** fseek skipping %ld bytes...\n", (long)len - 6);
         r = SkipChunk(end);
      } else if (end - in3ds.pos < chunks3ds[i].datasize) {
         fprintf(stderr, "Error - chunk too short for its data! Aborting load...\n");
         r = 8;
      } else
         r = chunks3ds[i].run(end);
      if (r != 0)
         return r;
      if (in3ds.pos < end) {
         if (depth == MAXDEPTH) {
            fprintf(stderr, "Error - chunks nested too deep! Aborting load...\n");
            return 8;
         }
         ends[depth++] = end;
      }
   }
}

/* Load3DSbin: reads the triangle meshes of a binary 3D Studio file into
   mymodel, every object after the one before. Returns 0, 5 when the file
   cannot be opened or read, 6 for more than 2050 vertices, 7 for more than
   2050 faces, 8 when it is no 3DS file or a broken one (a chunk outside its
   parent, a face beyond its object's vertices, a number that is not finite,
   more than MAXCHUNKS chunks). The model has no normals after it; every
   other polygon field the file does not set keeps the model's old value. A
   failed load keeps the lists read before the failure. */
int Load3DSbin(char *path)
{
   fprintf(stderr, "Opening 3DS model file %s\n", path);
   if (OpenByteIn(&in3ds, path) != 0) {
      fprintf(stderr, "Model file open failed.\n");
      return 5;
   }
   if ((unsigned short)readshort(&in3ds) != 0x4D4D) {
      fprintf(stderr, "3DS magic ID no match! Aborting load...\n");
      CloseByteIn(&in3ds);
      return 8;
   }
   fprintf(stderr, "Magic ID match for 3DS\n");
   unsigned long mainlen = (uint32_t)readlong(&in3ds);
   fprintf(stderr, "Model length: %lu\n", mainlen);

   int result;
   if (in3ds.over || mainlen < 6 || mainlen > (unsigned long)in3ds.size) {
      fprintf(stderr, "Error - model length points past the end of the file! Aborting load...\n");
      result = 8;
   } else {
      // A file without meshes is an empty model, not the last one under a new name.
      mymodel.numverts = 0;
      mymodel.numpolys = 0;
      mymodel.numnorms = 0;
      totalverts3ds = totalfaces3ds = vertbase3ds = objverts3ds = 0;
      result = Walk3ds((long)mainlen);
      if (result == 0 && in3ds.over) {
         fprintf(stderr, "Error - file ends inside a chunk! Aborting load...\n");
         result = 8;
      }
   }
   if (result == 0)
      fprintf(stderr, "%d verts and %d polys loaded.\n", totalverts3ds, totalfaces3ds);
   CloseByteIn(&in3ds);
   return result;
}
