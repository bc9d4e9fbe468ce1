// A model on its way in from the model library: polygons over corners that carry all a polygon corner holds, without the model's limits.
#ifndef VYK_MESH_H
#define VYK_MESH_H

#include <stddef.h>
#include <string.h>
#include <unordered_map>
#include <vector>

/* A corner as a polygon has it. Corners equal in every field are one
   corner, so two polygons that share an edge with the same look, texels
   and colours along it share its two corner numbers; where they differ (a
   texture seam, a colour border) the corners at one place are distinct. */
struct MeshCorner {
   float pos[3];     // where, in the editor's axes
   float tex[2];     // its texel on the page, 0 .. 255; 0, 0 untextured
   float rgb[3];     // its colour, 0 .. 1
   int look;         // the look of its polygons, an index into Mesh::look
};

// What a polygon looks like but for its corners.
struct MeshLook {
   int picture;      // the picture it is textured with, -1 none
   float colour[3];  // the material's colour, 0 .. 1
};

struct MeshPoly {
   int first;        // its corners are Mesh::index[first .. first + n - 1], in order round
   int n;            // 3 .. MAXPOLYVERTS
};

// A place, bit for bit, as the key that makes corners at one place one vertex of the model.
struct PlaceKey {
   unsigned x, y, z;
   bool operator==(const PlaceKey &o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PlaceHash {
   size_t operator()(const PlaceKey &k) const { return (size_t)k.x * 73856093u ^ (size_t)k.y * 19349663u ^ (size_t)k.z * 83492791u; }
};
PlaceKey KeyOf(const float p[3]);   // -0 and 0 are one place

struct MeshCornerHash {
   size_t operator()(const MeshCorner &c) const;
};
struct MeshCornerSame {
   bool operator()(const MeshCorner &a, const MeshCorner &b) const { return memcmp(&a, &b, sizeof(a)) == 0; }
};

struct Mesh {
   std::vector<MeshCorner> corner;
   std::vector<MeshLook> look;
   std::vector<int> index;          // corner numbers of every polygon, one after another
   std::vector<MeshPoly> poly;
   std::unordered_map<MeshCorner, int, MeshCornerHash, MeshCornerSame> weld;   // corner to its number
};

// MeshCornerOf: the number of corner c, a new one unless an equal corner is there (-0 and 0 are one place).
int MeshCornerOf(Mesh *m, const MeshCorner &c);

// MeshLookOf: the number of the look of picture and colour, a new one for a new look.
int MeshLookOf(Mesh *m, int picture, const float colour[3]);

// MeshAddPoly: a polygon of corners c[0 .. n - 1] appended.
void MeshAddPoly(Mesh *m, const int *c, int n);

// MeshPolyLook: the look of polygon i (its corners all have it).
int MeshPolyLook(const Mesh *m, int i);

// MeshPositions: the distinct places the polygons' corners are at, the model's vertices.
long MeshPositions(const Mesh *m);

// MeshTriangles: the triangles of every polygon, each a fan round its first corner (they are convex), three corners a triangle.
void MeshTriangles(const Mesh *m, std::vector<unsigned> *tris);

// MeshSetTriangles: the polygons replaced by triangles tris (three corners each) over the same corners.
void MeshSetTriangles(Mesh *m, const unsigned *tris, size_t count);

#endif
