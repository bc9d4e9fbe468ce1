// The VRAM map in the right window: the whole VRAM, its frame buffers, every page's image and CLUT, and what overlaps; and the frame buffer dialog.
#include <stdio.h>
#include "shell.h"
#include "ui.h"
#include "../textures/textures.h"

char str_frame[8][FIELDBYTES];
