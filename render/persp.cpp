// The lit, z-buffered perspective view, windowed and full screen.
#include <math.h>
#include "render.h"
#include "zbpoly3d.h"
#include "../shell/shell.h"

Camera mycamera = {{0.1f, 0.1f, -15.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
Instance myinst = {0.0f, 0.0f, 0.0f};
float perspzoom = 15.0f;
float fullscreen = 0.0f;
MATRIX_f mfcamera, mfxform, mffinal;
float polycentroid[MAXPOLYS][2];
BITMAP *bmp_target = NULL;

void DrawPerspView(void) {}
void ResetCamera(void) {}
void FullScreen(void) {}
