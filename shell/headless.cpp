// The library and the editor's bitmaps without a display: for the tests, the benchmarks, the converter and the fuzzers.
#include <errno.h>
#include <stdlib.h>
#include "shell.h"
#include "../formats/formats.h"
#include "../textures/textures.h"

void StartHeadlessLibrary(void)
{
   install_allegro(SYSTEM_NONE, &errno, atexit);
   // The screen's 16-bit layout on the PC: RGB565, red highest.
   _rgb_r_shift_16 = 11;
   _rgb_g_shift_16 = 5;
   _rgb_b_shift_16 = 0;
   set_color_depth(16);
}

void StartHeadless(void)
{
   StartHeadlessLibrary();
   asktimplace = AskTimPlace;
   asknormals = AskNormals;
   screen = create_bitmap_ex(16, 800, 600);
   CreateBitmaps();
   InitConsoleView();
}
