// Fuzz harness of the BMP and PCX loading: our header checks, then the library's loader, into a page.
#include "harness.h"
#include "textures/textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzStart();
   FuzzPagesBefore();
   // A PCX begins with 10; anything else goes to the BMP loader.
   const char *name = size > 0 && data[0] == 10 ? "input.PCX" : "input.BMP";
   int r = LoadTexture(FuzzInput(data, size, name), currtex);
   FuzzPagesAfter(name, r);
   return 0;
}
