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
   int pages;                   // pictures loaded into texture pages
   long dropped;                // points, lines, and faces with fewer than three corners at distinct places
   long split;                  // faces split by our own code
   long pieces;                 // the polygons those became
   long polys;                  // polygons the file makes, also past the model's slots
   long verts;                  // distinct corner positions, also past the model's slots
   long clamped;                // texture corners outside the page after the whole-picture move, held to its edge
};

extern ImportStats importstats;   // filled by LoadAssimp

// The child process that reads a file, and its limits (tests lower them).
extern int importseconds;         // time, on the clock and on the processor
extern long importmegabytes;      // memory beyond what the editor had when it started the child

/* LoadAssimp: reads a model through the library in a child process and
   loads the textures it names into free texture pages. Returns 0; 5 when
   the file cannot be opened (the model untouched); 6 more vertices or 7
   more polygons than the model's slots (the counts in loadnote); 8 when the
   library cannot read it or the child crashes, hangs or passes its limits.
   A refused file leaves the model empty and the pages as they were. */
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
