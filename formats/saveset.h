// A model file and the files beside it (its .MTL or .BIN, its page pictures), written through the safe writer and committed together.
#ifndef VYK_SAVESET_H
#define VYK_SAVESET_H

#include "fileio.h"
#include "../model/model.h"
#include "../textures/textures.h"

#define MAXSAVEFILES (2 + NUMTEXPAGES)   // the model, one file of its own beside it, a picture per page

struct SaveSet {
   SafeFile file[MAXSAVEFILES];   // file[0] is the model itself
   int count;                     // files created
   int failed;                    // set by a file that could not be created or written
};

// SaveSetStart: an empty set; the first file added is the model.
void SaveSetStart(SaveSet *s);

/* SaveSetAdd: a new file of the set, to become path; NULL (logged, and the
   set failed) when it cannot be created. */
FILE *SaveSetAdd(SaveSet *s, const char *path);

/* SaveSetCommit: when every file was written whole, the files beside the
   model replace theirs first and the model last, so the old model never
   refers to half-new files. Returns 0, or 5 with every temporary file
   removed; a failure before the commit leaves every old file as it was. */
int SaveSetCommit(SaveSet *s);

/* SideName: the path of a file beside model named after it, the model's
   name without its extension followed by tail ("ship.gltf" with ".bin"
   gives "ship.bin"), into path (size bytes); *name points at its file name
   within path, for the reference the model holds. Returns 0, or -1 when it
   does not fit. */
int SideName(const char *model, const char *tail, char *path, int size, const char **name);

/* PageName: the picture file beside model for texture page `page`
   ("ship_page3.png"), as SideName gives it. */
int PageName(const char *model, int page, char *path, int size, const char **name);

/* AddPagePictures: every page marked in used[] written as PNG beside model,
   as files of the set. */
void AddPagePictures(SaveSet *s, const char *model, const int used[NUMTEXPAGES]);

// WrittenPoly: whether polygon p goes into a file: 3 to 6 corners, each one of the model's numverts vertices.
int WrittenPoly(const Poly *p, int numverts);

// TexturedPage: the page a written polygon is textured from, or -1 when it is not (or names no page).
int TexturedPage(const Poly *p);

#endif
