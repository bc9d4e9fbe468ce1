// Fuzz harness of a model reader (FUZZ_EXT names its extension): any input loaded as "Load" does, then checked, drawn, saved and loaded back.
#include "harness.h"

#ifndef FUZZ_EXT
#error "FUZZ_EXT: the extension of the reader, as \"3DO\""
#endif
// FUZZ_EMPTIED: 1 for a reader whose failed load leaves no vertices or
// polygons, 0 for one that keeps what it read before the failure.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzStart();
   FuzzModelBefore();
   FuzzLoadModel(FUZZ_EXT, FuzzInput(data, size, "input." FUZZ_EXT), FUZZ_EMPTIED, (unsigned)size);
   return 0;
}
