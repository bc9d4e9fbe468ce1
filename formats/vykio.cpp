// Format dispatch and the model readers and writers.
#include "formats.h"
#include "../model/model.h"

int LoadModel(char *path) { return 1; }
int SaveModel(char *path) { return 1; }
int Load3DO(char *path) { return 5; }
int Save3DO(char *path) { return 5; }
