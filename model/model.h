// The one in-memory model, its limits and the editing state that goes with it.
#ifndef VYK_MODEL_H
#define VYK_MODEL_H

#define MAXVERTS     2050   // vertex slots in the model
#define MAXPOLYS     2050   // polygon slots, and normal slots
#define MAXPOLYVERTS 6      // vertex slots per polygon

struct Vertex {
   float x, y, z;           // position in model units
   float r, g, b;           // vertex colour, 0.0 .. 1.0
};

struct Normal {
   float x, y, z;           // unit length when computed by CalculateNormals
};

struct Poly {
   short numverts;                     // 3 .. MAXPOLYVERTS
   short vidx[MAXPOLYVERTS];           // vertex indices, drawing order
   short nidx[MAXPOLYVERTS];           // nidx[0] is the polygon normal
   float colour[3];                    // polygon colour r, g, b
   float vcolour[MAXPOLYVERTS][3];     // per-corner colours
   short shade;                        // 1 = shaded, else "no shade"
   short gouraud;                      // 0 = flat, else gouraud
   short filling;                      // 0 solid, 1 colour grad, 2 texture
   short texture;                      // texture page 0 .. 15
   float texvert[MAXPOLYVERTS][2];     // u, v in texels of the 256 x 256 page
};

struct Model {
   short numverts;          // slots 0 .. numverts - 1 in use
   short numnorms;
   short numpolys;
   Vertex vert[MAXVERTS];
   Normal norm[MAXPOLYS];
   Poly poly[MAXPOLYS];
};

extern Model mymodel;             // the only model
extern int selected[MAXVERTS];    // selected vertex indices, in selection order
extern int numselected;           // valid entries in selected
extern int polyselected;          // selected polygon, -1 = none
extern float cursor[3];           // the 3D cursor x, y, z
extern float editcol[3];          // the edit colour r, g, b, 0.0 .. 1.0

// Editing switches: 0 = off, -1 = on.
extern int grid;
extern int snaptogrid;
extern int snaptovert;
extern int gridcol;               // 16-bit colour of the grid dots

// Model-wide operations.
void ResetModel(void);
void NewModel(void);
void CalculateNormals(void);
void PolyNormal(const Poly *p, float n[3]);   // unit normal of the first three corners, or zero
// NULL when the model holds what every draw, edit and save relies on, else what is wrong (check.cpp).
const char *ModelFault(void);

// Vertex editing. round lives in a namespace of its own: halves go upwards,
// unlike the C library's round, which it would otherwise hide.
namespace vyk { float round(float f); }
void SetCursor(int window);
void AddVert(void);
void EditVert(void);
void MoveVert(int window);
void DeleteVert(void);
int SelectVert(void);             // index of the vertex found, or -1

// Polygon editing.
Poly *SelectedPoly(void);         // the slot polyselected names, or NULL when none
void AddPoly(void);
void DeletePoly(void);
void ReversePoly(void);
void ReverseAllPolys(void);
void StepPolyProp(int which);     // 0 shade, 1 gouraud, 2 filling
void ToAllShade(void);
void ToAllGouraud(void);
void ToAllFilling(void);
int PickPoly(void);               // 0 when nothing was picked
void DragTexVert(void);

// Transforms and generators.
void XformModel(int kind);        // 1 scale, 2 translate, 3 rotate
int XformFlow(int kind);          // the dialog flow; non-zero after "OK"
int MirrorFlow(void);             // non-zero when an axis was chosen
void GenerateArc(void);
void CheckResize(void);
extern float arc_radius;          // the last arc: radius in model units,
extern float arc_sa, arc_ea;      // start and end angle in radians,
extern int arc_nv;                // and its steps (arc_nv + 1 vertices)

#endif
