// What every fuzz harness shares: the input as a file, the state a reader starts from, and the checks after it.
#ifndef VYK_FUZZ_HARNESS_H
#define VYK_FUZZ_HARNESS_H

#include <stddef.h>
#include <stdint.h>

/* FuzzStart: the library without a display (memory bitmaps, the editor's
   own bitmaps and texture pages), the interactive calls answered by the
   harness, and the diagnostic log muted unless VYK_FUZZ_LOG is set (the
   sanitizers and the fuzzer still print to the real standard error). */
void FuzzStart(void);

/* FuzzInput: the input written as the file name in the harness's scratch
   folder; returns its path, as the readers take it. */
char *FuzzInput(const uint8_t *data, size_t size, const char *name);

/* FuzzFail: the reason on the real standard error, then abort, so the
   fuzzer keeps the input. */
[[noreturn]] void FuzzFail(const char *reader, const char *what);

/* FuzzModelBefore: every slot of the model in use with a sound model, so
   whatever of it a reader leaves is seen by the checks. */
void FuzzModelBefore(void);

/* FuzzLoadModel: path (whose extension picks the reader) loaded as the
   "Load" command does; then the model must hold its invariant, a failed
   load of a reader that empties the model (emptied non-zero) must leave no
   vertices or polygons, both edit views and the perspective view are drawn,
   and the model is saved by one of the four writers (chosen by pick) and
   loaded back, which must give the same counts. */
void FuzzLoadModel(const char *reader, char *path, int emptied, unsigned pick);

/* FuzzPagesBefore / FuzzPagesAfter: around a texture load. After it the
   pages must hold their invariant, and a failed load must have left every
   page record, bitmap and the current page as they were. */
void FuzzPagesBefore(void);
void FuzzPagesAfter(const char *reader, int result);

// The answer the question of a TIM over another page gets next: 1 a free place, 2 where it says, 3 not loaded.
extern int fuzzplacement;

#endif
