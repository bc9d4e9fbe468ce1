// Polygon editing: building, picking, reversing, deleting and giving properties to polygons.
#include "model.h"
#include "../shell/shell.h"

void AddPoly(void) {}
void DeletePoly(void) {}
void ReversePoly(void) {}
void ReverseAllPolys(void) {}
void StepPolyProp(int which) {}
void ToAllShade(void) {}
void ToAllGouraud(void) {}
void ToAllFilling(void) {}
int PickPoly(void) { return 0; }
void DragTexVert(void) {}
