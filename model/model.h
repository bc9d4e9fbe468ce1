// The one in-memory model, its limits and the editing state that goes with it.
#ifndef VYK_MODEL_H
#define VYK_MODEL_H

#include <limits.h>

#define MAXVERTS     2050   // vertex slots in the model
#define MAXPOLYS     2050   // polygon slots
#define MAXNORMS     (4 * MAXPOLYS)   // normal slots: a file's gouraud quads may name one a corner
#define MAXPOLYVERTS 6      // vertex slots per polygon
#define MAXOBJECTS   1024   // objects of a file whose table entries the model keeps

struct Vertex {
   float x, y, z;           // position in model units
   float r, g, b;           // vertex colour, 0.0 .. 1.0
   short object;            // the TMD object it belongs to, 0 ..; 0 for vertices made here
   unsigned short pad;      // the last half-word of its TMD record as the file gave it; 0 for vertices made here
};

struct Normal {
   float x, y, z;           // unit length when computed by CalculateNormals
   short object;            // the TMD object whose normal list holds it; a computed one, its polygon's
   unsigned short pad;      // the last half-word of its TMD record as the file gave it, else 0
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
   float texvert[MAXPOLYVERTS][2];     // u, v in texels of the page's image from its corner; of the
                                       // console page while texwords is 1
   // What a PlayStation file says about the polygon beyond the editor's own
   // properties; 0 in each is how a polygon made here starts.
   short semitrans;                    // 1 = semi-transparent (blended on the console), 0 opaque
   short unlit;                        // 1 = no light calculation: drawn in its own colours, 0 lit
   short twosided;                     // 1 = drawn from both sides, 0 back faces culled
   short object;                       // the TMD object it belongs to, 0 ..; 0 for polygons made here
   short texwords;                     // 1 = cba and tsb are the words a file gave it, written back as they
                                       // are; 0 = the words come from its texture page
   unsigned short cba, tsb;            // CLUT and texture page words of a textured polygon, when texwords is 1
   short clutrow;                      // the row of its page's CLUT it is drawn with, 0 the first; 0 .. 511
   short modeunlit;                    // 1 = a file marked it unlit by its packet's mode alone (flag 0x00), as
                                       // some sample files do; written back so while it is unlit and untextured
};

// One object of the .TMD file the model was read from, as its table entry
// said: where the object's blocks lay (offsets counted from the table) and
// how many records and packets each held, and the object's scale.
struct ModelObject {
   unsigned int verttop, numvert, normtop, numnorm, primtop, numprim;
   unsigned int scale;                 // obj_scale, the whole word
};

struct Model {
   short numverts;          // slots 0 .. numverts - 1 in use
   short numnorms;
   short numpolys;
   Vertex vert[MAXVERTS];
   Normal norm[MAXNORMS];
   Poly poly[MAXPOLYS];
   // What a .TMD file's object table said, so that a save writes the file
   // as it was read: numobjects entries (0 for a model of another format or
   // made here); with layout 1 the objects' blocks go back in the file's
   // order, empty ones at its offsets (an object read alone keeps only its
   // scale).
   short numobjects;
   short layout;
   ModelObject object[MAXOBJECTS];
};

extern Model mymodel;             // the only model
extern char modelfile[PATH_MAX];  // the file it was loaded from or last saved as, "" for a new model; undo takes it back with the model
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

/* The counts in use, held to the arrays whatever a reader, a file or an
   edit left in them: 0 .. MAXVERTS vertices, 0 .. MAXPOLYS polygons, 0 ..
   MAXPOLYVERTS corners of a polygon. */
static inline int VertsInUse(void)
{
   return mymodel.numverts < 0 ? 0 : mymodel.numverts > MAXVERTS ? MAXVERTS : mymodel.numverts;
}
static inline int PolysInUse(void)
{
   return mymodel.numpolys < 0 ? 0 : mymodel.numpolys > MAXPOLYS ? MAXPOLYS : mymodel.numpolys;
}
static inline int CornersOf(const Poly *p)
{
   return p->numverts < 0 ? 0 : p->numverts > MAXPOLYVERTS ? MAXPOLYVERTS : p->numverts;
}

/* What an edit did: EDIT_DONE, or why it did nothing (the model and the
   selection then stay as they were). The edits below are plain functions of
   the model and its editing state; the shell says and draws what they did. */
enum {
   EDIT_DONE,       // done
   EDIT_FULL,       // the model has no slot left for what it would add
   EDIT_NOSEL,      // nothing selected to act on (no vertex, or no polygon)
   EDIT_INUSE,      // the vertex belongs to a polygon
   EDIT_FEW,        // fewer than three vertices selected for a polygon
   EDIT_MANY,       // more than MAXPOLYVERTS selected for a polygon
   EDIT_GONE,       // a selected vertex no longer exists (SelectionGone says which)
   EDIT_AGAIN,      // the vertex found was selected already
   EDIT_NONE,       // nothing there: no vertex at the cursor, no polygon to delete
   EDIT_LAST,       // DeletePoly: the last polygon went, none being selected
   EDIT_NOSTEPS,    // an arc of no steps
};

// Model-wide operations (model.cpp).
void ResetModel(void);
void PlainPoly(Poly *p);          // none of the console's own properties: opaque, lit, one-sided, object 0, page words, CLUT row 0
/* DefaultCorners: what a polygon's corners hold before anything is said of
   them: the grey ramp of corner colours, texture vertices (0, 0), page 0 and
   no normals (-1). A new polygon starts so, and the .3DO writer writes only
   what differs from it. */
void DefaultCorners(Poly *p);
float CornerGrey(int k);          // the ramp's grey of corner slot k, 0.3 .. 0.8
void ClearModel(void);            // no vertices, no polygons, no file's objects: what "New" leaves
void CalculateNormals(void);
void PolyNormal(const Poly *p, float n[3]);   // unit normal of the first three corners, or zero
// NULL when the model holds what every draw, edit and save relies on, else what is wrong (check.cpp).
const char *ModelFault(void);

/* Vertex editing (vertex.cpp). A view is the plane of an edit window: 1
   X-Z, 2 X-Y, 3 Z-Y; 4 (the texture page) and any other have none. round
   lives in a namespace of its own: halves go upwards, unlike the C library's
   round, which it would otherwise hide. */
namespace vyk { float round(float f); }
void PlaceCursor(int view, float h, float v);   // the cursor at (h, v) of the view's plane, snapped as set
int AppendVertex(float x, float y, float z, const float rgb[3]);   // its index, or -1 when the model is full
int AddVert(void);                // a vertex at the cursor in the edit colour: EDIT_DONE or EDIT_FULL
int SelectVert(int plane, int *found);   // the vertex at the cursor appended to the selection
int MoveVert(int view);           // the first selected vertex to the cursor in the view's plane
int EditVertex(const float xyz[3], const float rgb[3]);   // the first selected vertex given these numbers
int DeleteVert(void);             // the first selected vertex, unless a polygon uses it
void SelectAllVerts(void);        // every vertex selected, in index order
int SelectionGone(int n);         // the first of the first n selected that names no vertex, or -1

// Polygon editing (poly.cpp).
Poly *SelectedPoly(void);         // the slot polyselected names, or NULL when none
int AddPoly(int page);            // a polygon on page from the selection, which it empties
int DeletePoly(void);             // the selected polygon (EDIT_DONE) or the last one (EDIT_LAST)
int ReversePoly(void);            // the selected polygon's corners the other way round, with what each carries
void ReverseAllPolys(void);       // every polygon's so
int StepPolyProp(int which);      // 0 shade, 1 gouraud, 2 filling of the selected polygon one step on
void ToAllShade(void);
void ToAllGouraud(void);
void ToAllFilling(void);
int TogglePolyFlag(int which);    // 0 semi-transparent, 1 unlit, 2 two-sided
void ToAllFlag(int which);        // that flag of the selected polygon copied to every polygon
short *PolyFlag(Poly *p, int which);   // the field of that flag, NULL for another which
void SelectPoly(int i);           // polygon i selected, its corners the vertex selection
int GrabTexCorner(int u, int v);  // the selected polygon's corner nearest to texel (u, v); its slot, or -1
int MoveTexCorner(int slot, int u, int v);   // that corner to texel (u, v), held to the page
int SetPolyPage(int page);        // the selected polygon onto page, CLUT row 0; 0 when none is selected or it is there already

// Transforms and generators (xform.cpp).
void XformModel(int kind, const float f[3]);   // 1 scale, 2 translate, 3 rotate (degrees) the selected vertices
int MirrorVerts(int axis);        // copies of the selected vertices, axis 0 x, 1 y, 2 z negated; how many were made
void MirrorModel(int axis);       // every vertex negated on the axis, every polygon reversed
void CenterModel(void);           // the model moved so that its bounding box's centre is the origin
int GenerateArc(int view);        // the last arc's vertices round the cursor in the view's plane
float ModelReach(void);           // the largest magnitude of any finite vertex coordinate, 0 for none
void ScaleModel(float f);         // every vertex's coordinates times f, about the origin
extern float arc_radius;          // the last arc: radius in model units,
extern float arc_sa, arc_ea;      // start and end angle in radians,
extern int arc_nv;                // and its steps (arc_nv + 1 vertices)

// Undo and redo. A command changes mymodel (and modelfile) and then commits;
// the commit finds whether anything changed, so a command that changed
// nothing is no step.
#define UNDOSTEPS 64                    // steps kept; the oldest goes when one more comes
void UndoClear(void);                   // no steps, and the model as it stands has no unsaved changes
int UndoCommit(const char *name);       // a step called name, if the model changed since the last one; 1 when one was made

/* What a step changed beside the model (texture pages) rides with it: swap
   exchanges what data holds with the live state, at undo and again at redo,
   and drop frees data when the step goes. data NULL is nothing. */
struct UndoExtra {
   void *data;
   void (*swap)(void *data);
   void (*drop)(void *data);
};
int UndoCommitWith(const char *name, UndoExtra extra);   // as UndoCommit; with extra, a step even if only it changed
int UndoPending(void);                  // non-zero when the model or its file changed since the last step, undo or redo
void UndoDragStart(void);               // a new press of a mouse button begins
void UndoCommitDrag(const char *name);  // as UndoCommit, but all the changes of one press are one step
void UndoKeep(void);                    // the model as it is now belongs to the current state, no step
void UndoSaved(void);                   // the model as it is now is what its file holds
const char *Undo(void);                 // the name of the step taken back, NULL when there is none
const char *Redo(void);                 // the name of the step made again, NULL when there is none
int UndoSteps(void);                    // steps that can be undone
int RedoSteps(void);                    // steps that can be redone
int ModelModified(void);                // non-zero when the model has changes that are not saved
// The model as the last step (or undo, redo, save or load) left it: whole
// between commands, also while one runs (a load half way, a dialog up).
const Model *UndoModel(void);

#endif
