// Transforms and generators: scale, translate, rotate, mirror, arcs, and the resize after loading.
#include "model.h"
#include "../shell/shell.h"

void XformModel(int kind) {}
int XformFlow(int kind) { return 0; }
int MirrorFlow(void) { return 0; }
void GenerateArc(void) {}
void CheckResize(void) {}
