// Fuzz harness of the TIM reader: any input into a page, each answer to the question of a TIM over another page in turn.
#include "harness.h"
#include "textures/textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzStart();
   FuzzPagesBefore();
   fuzzplacement = 1 + (int)(size % 3);
   int r = LoadTexture(FuzzInput(data, size, "input.TIM"), currtex);
   FuzzPagesAfter("TIM", r);
   return 0;
}
