// Vertex editing: the 3D cursor, adding, picking, moving, editing and deleting vertices.
#include <math.h>
#include "model.h"
#include "../shell/shell.h"

float vyk::round(float f)
{
   float fl = floorf(f);
   return (f - fl >= 0.5f) ? fl + 1.0f : fl;
}

void SetCursor(int window) {}
void AddVert(void) {}
void EditVert(void) {}
void MoveVert(int window) {}
void DeleteVert(void) {}
int SelectVert(void) { return -1; }
