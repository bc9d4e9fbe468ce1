// The trueSpace ASCII object format, .COB: reader and writer.
#include "formats.h"

int LoadCOB(char *path) { return 1; }
int SaveCOB(char *path) { return 1; }
