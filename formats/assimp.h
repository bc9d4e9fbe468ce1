// The bridge to the general model library (assimp): what it read of the last file, and the child process that reads it.
#ifndef VYK_ASSIMP_H
#define VYK_ASSIMP_H

#include <stddef.h>
#include <string>

#define CORNERKINDS 8   // faces counted by corners: [1] .. [6], [7] more than six, [0] none

struct ImportStats {
   int walked;                  // set once a load has had a scene from the library; callers clear it
   int meshes;                  // meshes in the scene
   int placed;                  // meshes placed in the model by the scene's nodes (one placed twice counts twice)
   long faces[CORNERKINDS];     // faces of the scene's meshes by their corners
   int materials;
   int textures;                // pictures embedded in the file
   int pictures;                // pictures the materials use that could be read
   int fitpages;                // the pages they were fitted and packed onto
   int pages;                   // of those, the pages filled and placed in VRAM
   long dropped;                // points, lines, and faces with fewer than three corners at distinct places
   long split;                  // faces split by our own code
   long pieces;                 // the polygons those became
   long polys;                  // polygons the file makes, also past the model's slots
   long verts;                  // distinct corner positions, also past the model's slots
   long clamped;                // texture corners outside the page after the whole-picture move, held to its edge
   long joined;                 // pairs of triangles joined into quads (polys - joined polygons before simplifying)
   int simplified;              // how the model was simplified (SIMPLIFY_... of simplify.h), 0 not at all
   long simplepolys, simpleverts;   // the polygons and vertices the simplifier came to, also when short of the limits
   float error;                 // the simplifier's error, a share of the model's size
};

extern ImportStats importstats;   // filled by LoadAssimp

/* What a load does with a model over the console's limits (more than
   MAXVERTS vertices or MAXPOLYS polygons, or importmaxpolys polygons when
   that is set): it is simplified to SIMPLIFYTARGET vertices and polygons
   (importmaxpolys polygons when set), which leaves room for a few more, and
   refused when the simplifier cannot get there. Triangle pairs are joined
   into quads first unless importquads is 0. */
#define SIMPLIFYTARGET 2000
extern long importmaxpolys;       // 0: the console's limit; vykconv's --max-polys
extern int importquads;           // non-zero (the default): triangle pairs joined into quads; vykconv's --no-quads

/* How the pictures a model uses are made ready for the console: each
   scaled whole to fit importtexside x importtexside texels, made into
   importtexbits texels with a CLUT of its own (dithered unless importdither
   is 0), and packed with the others of its depth onto as few pages as hold
   them, each picture a CLUT row of its page; the pages and their CLUTs then
   go where VRAM is free. */
#define MAXIMPORTPICTURES 64      // pictures of one model; also the CLUT rows a page can have
extern int importtexbits;         // 0 (the default): 4 for 16 colours or fewer, else 8; or 4, 8, 16 (--tex-bits)
extern int importtexside;         // 1 .. 256, the default 256 (--tex-size)
extern int importdither;          // non-zero (the default): dithered where colours are quantised (--no-dither)

/* The stages of a load, in order, and their words ("Reading the model"). */
enum { IMPORT_READING, IMPORT_CONVERTING, IMPORT_FITTING, IMPORT_QUADS, IMPORT_SIMPLIFYING, IMPORT_SENDING,
       NUMIMPORTSTAGES };
const char *ImportStageName(int stage);

/* importwatch: called about every 50 ms while the child works, with the
   words of its stage, how far through it (0 .. 1000, -1 when the stage
   does not say) and the seconds since it started; a non-zero return stops
   the child, and the load returns 10 with the model as it was. NULL: no one
   watches. */
extern int (*importwatch)(const char *stage, int permille, double seconds);

/* importask: asked, before anything changes, whether to take a model the
   child simplified to meet the limits (importstats says from what to what);
   0 declines, and the load returns 10 with the model as it was. NULL takes
   it. */
extern int (*importask)(void);

// The child process that reads a file, and its limits (tests lower them).
extern int importseconds;         // time, on the clock and on the processor
extern long importmegabytes;      // memory beyond what the editor had when it started the child

/* LoadAssimp: reads a model through the library in a child process and
   loads the textures it names, fitted to the console, into free texture
   pages placed where VRAM is free. Returns 0; 5 when
   the file cannot be opened (the model untouched); 6 more vertices or 7
   more polygons than the model's slots that the simplifier could not bring
   within them (the counts in loadnote); 8 when the library cannot read it
   or the child crashes, hangs or passes its limits; 10 when importwatch
   stopped it or importask declined. A refused file leaves the model empty
   and the pages as they were; a stopped one leaves both as they were. */
int LoadAssimp(char *path);

// AssimpReadsExtension: whether the library reads files of extension ext (".glb", any case).
int AssimpReadsExtension(const char *ext);

/* AssimpExtensions: the extensions the library reads, upper case and
   without dots, each followed by ";" ("3D;3DS;...;ZGL;"), into list (size
   bytes); those that do not fit are left out. */
void AssimpExtensions(char *list, int size);

/* importwork: the child's work: reads the file at path and writes its reply
   to fd, returning the child's exit status. ImportWork is the real one;
   tests put children there that crash, hang, eat memory or talk nonsense. */
extern int (*importwork)(const char *path, int fd);
int ImportWork(const char *path, int fd);

/* The two halves of a load without the child, for the fuzzer. ImportBytes
   reads a file held in memory (hint: its extension, "obj") into the reply
   the child would send, and TakeReply takes a reply as the editor takes the
   child's, checking everything in it. TakeReply returns LoadAssimp's result;
   path names the file for the texture pages of embedded pictures. */
void ImportBytes(const unsigned char *data, size_t size, const char *hint, std::string *reply);
int TakeReply(const unsigned char *reply, size_t size, const char *path);

#endif
