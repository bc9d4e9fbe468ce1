// Model file readers and writers, chosen by the file's extension.
#ifndef VYK_FORMATS_H
#define VYK_FORMATS_H

// Result codes shared by every reader and writer:
// 0 done, 1 extension not recognised, 2 bad .3DO command or index, 3 end of file
// before "end", 5 file cannot be opened or created, 6 too many vertices,
// 7 too many polygons, 8 not a file of the format, 9 (writers) a value the
// format cannot hold, 10 (loads) stopped by the user, the model as it was.

/* LoadModel, SaveModel: pick the reader or writer by the text from the last
   "." of the file name, in any case; the path is used and left as given.
   SaveModel asks whether to compute normals when any polygon is shaded.
   Return the result code. Every writer saves through the safe writer of
   fileio.h, so a failed save leaves the old file as it was. */
int LoadModel(char *path);
int SaveModel(char *path);

/* asknormals: the question SaveModel asks of a model with shaded polygons;
   non-zero computes fresh normals before the save. The shell asks the user;
   NULL (a program without one) keeps the normals the model has. */
extern int (*asknormals)(void);

/* LoadResultText: the status line of a failed load, by its result code;
   NULL for 0 and for codes no reader returns. The editor and the converter
   say the same. */
const char *LoadResultText(int code);

/* loadwhy: a reader's own words for why its load failed, more precise than
   its code's ("Cannot load 3D model - line 12: vertex index 9, the model
   has 3"); LoadModel empties it. LoadFailText gives what the status line
   says of a failed load: loadwhy when the reader filled it, else the code's
   words (NULL for a code no reader returns). */
extern char loadwhy[128];
const char *LoadFailText(int code);
// NoteTooBig: loadwhy for a model over the limits, with both counts the reader found.
void NoteTooBig(long verts, long polys);

/* loadwarn: what a load that worked wants the user to know after it, shown
   once the load's own message has been ("12 texture corners outside the
   page: clamped"); LoadModel empties it. */
extern char loadwarn[128];

// The .3DO text format (vykio.cpp).
int Load3DO(char *path);
int Save3DO(char *path);

// 3D Studio ASCII, .ASC (asc.cpp).
int Load3DS(char *path);
int Save3DS(char *path);

// trueSpace ASCII, .COB (cob.cpp).
int LoadCOB(char *path);
int SaveCOB(char *path);

// PlayStation .TMD (tmd.cpp).
int LoadTMD(char *path);
int SaveTMD2(char *path);

// Binary 3D Studio, .3DS (read3DS.cpp); there is no writer.
int Load3DSbin(char *path);

// Everything else the general model library reads, .OBJ, .GLTF, .GLB, .PLY,
// .FBX and more (assimp.cpp); written by our own writers: Wavefront .OBJ with
// its .MTL (obj.cpp) and glTF 2.0 .GLTF with its .BIN (gltf.cpp), each with
// the texture pages it uses as PNG pictures beside it.
int LoadAssimp(char *path);
int SaveOBJ(char *path);
int SaveGLTF(char *path);

/* The file selector's extension lists ("3DO;ASC;..."), made from the
   dispatch table: what loads, the library's formats included, and what
   saves. */
const char *ModelLoadFilter(void);
const char *ModelSaveFilter(void);

/* savenote: what the save command shows instead of "Model file saved OK."
   when a writer had something to say; SaveModel empties it first. A writer
   that splits polygons calls NoteFilePolys with the number of polygons its
   file holds: beyond the model's slots the file cannot be loaded again
   whole, and the user is told so. */
extern char savenote[80];
void NoteFilePolys(int polys);
void NoteFileCounts(int verts, int polys);   // the same for the vertices as well

/* A .TMD save refuses a model holding a value its fields cannot hold (a
   vertex past 512 units, a colour past 1.0, a texture coordinate past 255):
   result 9, savenote naming the value. savefit is then the factor that
   scales the model's coordinates to fit when they alone do not fit, else 0.
   TmdUnfit is that look at the model without saving, for SaveModel to make
   before it asks anything (the normals are left out: it may compute them). */
extern float savefit;
int TmdUnfit(void);

/* loadnote: what the load command adds to its status line, after "Model
   loaded OK - ..." or after the reason a load failed (the counts of a model
   too large); LoadModel empties it first. */
extern char loadnote[80];

#endif
