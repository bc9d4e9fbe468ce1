// The colour panel and the polygon property panel.
#include "render.h"
#include "../shell/shell.h"

void DrawRGB(void) {}
void DrawPolyProps(void) {}
