// Fuzz harness of texture lists: any input as a list, its names looked for beside it, where a few real images wait.
#include <string.h>
#include <allegro.h>
#include "harness.h"
#include "textures/textures.h"

/* Images: beside the list, the names its seeds use: a 4-bit TIM of 16 x 16
   pixels and a BMP and a PCX of 8 x 8. */
static void Images(void)
{
   static const uint8_t head[] = {
      0x10, 0, 0, 0, 8, 0, 0, 0,                         // ID, 4-bit with CLUT
      44, 0, 0, 0, 0, 0, 224, 1, 16, 0, 1, 0,            // CLUT block: 16 entries at (0, 480)
   };
   uint8_t tim[sizeof(head) + 32 + 12 + 128];
   memcpy(tim, head, sizeof(head));
   for (int i = 0; i < 16; i++) {
      tim[sizeof(head) + 2 * i] = (uint8_t)(i * 2);
      tim[sizeof(head) + 2 * i + 1] = (uint8_t)(i * 4);
   }
   static const uint8_t image[] = {140, 0, 0, 0, 128, 2, 0, 0, 4, 0, 16, 0};   // 16 x 16 at (640, 0)
   memcpy(tim + sizeof(head) + 32, image, sizeof(image));
   for (int i = 0; i < 128; i++)
      tim[sizeof(head) + 32 + 12 + i] = (uint8_t)(i * 37);
   FuzzInput(tim, sizeof(tim), "crate.TIM");

   BITMAP *b = create_bitmap(8, 8);
   clear_to_color(b, makecol(200, 40, 90));
   PALETTE pal;
   memset(pal, 0, sizeof(pal));
   save_bitmap(FuzzInput(NULL, 0, "page.bmp"), b, pal);
   save_bitmap(FuzzInput(NULL, 0, "page.pcx"), b, pal);
   destroy_bitmap(b);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static int ready = 0;
   FuzzStart();
   if (!ready) {
      Images();
      ready = 1;
   }
   FuzzPagesBefore();
   int r = LoadTextureList(FuzzInput(data, size, "input.LST"));
   FuzzPagesAfter("LST", r);
   return 0;
}
