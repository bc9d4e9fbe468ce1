// The PlayStation model format, .TMD: reader and writer.
#include "formats.h"

int LoadTMD(char *path) { return 1; }
int SaveTMD2(char *path) { return 1; }
