// The binary 3D Studio mesh format, .3DS: reader only.
#include "formats.h"

int Load3DSbin(char *path) { return 1; }
