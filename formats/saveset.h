// A model file and the files beside it (its .MTL or .BIN, its page pictures), written through the safe writer and committed together.
#ifndef VYK_SAVESET_H
#define VYK_SAVESET_H

#include <math.h>
#include <stdint.h>
#include "../io/fileio.h"
#include "../model/model.h"
#include "../textures/textures.h"

#define MAXSAVEFILES (2 + NUMTEXPAGES)   // the model, one file of its own beside it, a picture per page

struct SaveSet {
   SafeFile file[MAXSAVEFILES];   // file[0] is the model itself
   int count;                     // files created
   int failed;                    // set by a file that could not be created or written
};

/* SaveSetOpen: a new set with the model's own file for path, after the
   writers' opening log line; NULL (logged, and the set failed) when it
   cannot be created. */
FILE *SaveSetOpen(SaveSet *s, const char *path);

/* SaveSetAdd: a new file of the set, to become path; NULL (logged, and the
   set failed) when it cannot be created. */
FILE *SaveSetAdd(SaveSet *s, const char *path);

/* SaveSetCommit: when every file was written whole, the files beside the
   model replace theirs first and the model last, so the old model never
   refers to half-new files. Returns 0, or 5 with every temporary file
   removed; a failure before the commit leaves every old file as it was. */
int SaveSetCommit(SaveSet *s);

/* SaveSetBeside: a new file of the set beside model, named after it: the
   model's name without its extension followed by tail ("ship.gltf" with
   ".bin" gives "ship.bin"). *name points at its file name, for the
   reference the model holds. NULL (logged, and the set failed) when it
   cannot be created or its name does not fit. */
FILE *SaveSetBeside(SaveSet *s, const char *model, const char *tail, const char **name);

/* PageName: the file name of the picture beside model of texture page
   `page` ("ship_page3.png"), into name (size bytes); -1 when it does not fit. */
int PageName(const char *model, int page, char *name, int size);

/* AddPagePictures: every page marked in used[] written as PNG beside model,
   as files of the set. */
void AddPagePictures(SaveSet *s, const char *model, const int used[NUMTEXPAGES]);

/* WrittenPoly: whether polygon i goes into a file: 3 to 6 corners, each
   one of the model's numverts vertices; logged when it does not. */
int WrittenPoly(int i, int numverts);

// FloatBits: f bit for bit, -0 as 0, for keys that tell values apart exactly.
uint32_t FloatBits(float f);

/* Finite: v as a file can hold it. No reader lets a number beyond the float
   range in, but an edit can make one, and "nan" in glTF is no JSON. */
inline float Finite(float v) { return isfinite(v) ? v : 0.0f; }

// TexturedPage: the page a written polygon is textured from, or -1 when it is not (or names no page).
int TexturedPage(const Poly *p);

#endif
