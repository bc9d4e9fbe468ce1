// A model file and the files beside it (its .MTL or .BIN, its page pictures), made in memory and replaced so that the set on the disk is always one save's whole.
#ifndef VYK_SAVESET_H
#define VYK_SAVESET_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include "../io/fileio.h"
#include "../model/model.h"
#include "../textures/textures.h"

/* A set is written twice over: once naming its side files by passing
   names (".vyk=TAG-ship.bin", TAG new at each save), once by their own
   ("ship.bin"). The passing set goes in first and its model replaces the
   old model in one rename; only then are the side files' own names
   replaced, and the model that names them last. Whenever a save is killed
   or fails, the model on the disk names files that all belong to it: the
   old set, or the new one under one of its two namings. The passing files
   go once the model names its own; those a killed save left go at the
   model's next save. */
#define PASSPREFIX ".vyk="
enum { PASSING, FINAL, NUMPASSES };

#define MAXSIDEFILES (1 + NUMTEXPAGES)   // one file of the format's own beside the model, a picture per page

// A file of the set in memory: what one pass writes into it.
struct SetText {
   FILE *f;            // open while the writer writes; NULL before and after
   char *bytes;        // what was written, once closed
   size_t size;
};

struct SideFile {
   char tail[16];                 // its name after the model's stem: ".bin", "_page3.png"
   int named;                     // non-zero: it names other files, and each pass writes its own
   SetText text[NUMPASSES];       // only text[FINAL] for a file that names none
};

struct SaveSet {
   char model[PATH_MAX];          // the model's file, a link to it followed: the side files go beside it
   char tag[8];                   // what makes this save's passing names its own
   SetText text[NUMPASSES];       // the model file
   SideFile side[MAXSIDEFILES];
   int numside;
   int failed;                    // set by a file that could not be made
};

/* SaveSetOpen: a new set for the model at path (with the writers' opening
   log line). Returns 0, or 5 (logged, and nothing made) when a link at path
   leads nowhere or the name does not fit. */
int SaveSetOpen(SaveSet *s, const char *path);

/* SaveSetModel: the stream the writer writes the model file of pass into;
   NULL (the set failed) when memory runs out. */
FILE *SaveSetModel(SaveSet *s, int pass);

/* SaveSetSide: the stream of the side file `tail` for pass (a new side file
   the first time tail is asked for). named is non-zero for a file that
   names others (a .MTL its pictures), written in each pass; a file that
   names none is written once, in pass FINAL, whatever pass is asked.
   NULL (the set failed) when there is no room for it. */
FILE *SaveSetSide(SaveSet *s, const char *tail, int named, int pass);

/* SideRef: the name under which the model (or a .MTL) refers to side file
   `tail` in pass: its file name in the model's folder, with "./" before a
   name the model library would take for something else (one that begins
   with "-", an option of a material line, or with a blank, which it
   drops). Into ref (size bytes); returns ref. */
const char *SideRef(const SaveSet *s, const char *tail, int pass, char *ref, int size);

/* SaveSetCommit: every file written in memory replaces its own as above.
   Returns 0 when the model and its files are on the disk, or 5 (logged)
   with the old set as it was and nothing of the new one left beside it. */
int SaveSetCommit(SaveSet *s);

/* AddPagePictures: every page marked in used[] as a PNG side file,
   "_page3.png" after the model's stem. PageTail gives that tail. */
void AddPagePictures(SaveSet *s, const int used[NUMTEXPAGES]);
const char *PageTail(int page, char *tail, int size);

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
