// Fuzz harness of picture loading into a page: told by the bytes, BMP and PCX through our header checks and the library's loader, PNG, JPG, TGA through stb_image, TIM through our reader.
#include "harness.h"
#include "textures/textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzStart();
   FuzzPagesBefore();
   // The bytes choose the loader, whatever the name says.
   const char *name = "input.BMP";
   int r = LoadTexture(FuzzInput(data, size, name), currtex);
   FuzzPagesAfter(name, r);
   return 0;
}
