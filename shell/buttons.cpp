// The screen buttons and zones: their tables, drawing, and hit tests against the pointer.
#include <string.h>
#include "shell.h"

Button mybutton[MAXBUTTONS];
int numbuttons = 0;
Zone myzone[MAXZONES];
int numzones = 0;

// Button table. The indices are what the main loop's dispatch tables in
// loop.cpp switch on: a change of order here must be made there too.
struct ButtonDef {
   int x, y;
   short w, h;
   int imgoff, imgon;
   const char *label;
};

static const ButtonDef buttondefs[] = {
   {3, 385, 32, 12, 23, 24, ""},     // 0  window 1 view X-Z
   {38, 385, 32, 12, 4, 5, ""},      // 1  window 1 view X-Y
   {73, 385, 32, 12, 19, 20, ""},    // 2  window 1 view Z-Y
   {403, 385, 32, 12, 23, 24, ""},   // 3  window 2 view X-Z
   {438, 385, 32, 12, 4, 5, ""},     // 4  window 2 view X-Y
   {473, 385, 32, 12, 19, 20, ""},   // 5  window 2 view Z-Y
   {220, 385, 17, 12, 35, 36, ""},   // 6  window 1 zoom 0.2
   {240, 385, 17, 12, 33, 34, ""},   // 7  window 1 zoom 0.25
   {260, 385, 17, 12, 31, 32, ""},   // 8  window 1 zoom 0.33
   {280, 385, 17, 12, 29, 30, ""},   // 9  window 1 zoom 0.5
   {300, 385, 17, 12, 27, 28, ""},   // 10 window 1 zoom 1.0
   {320, 385, 17, 12, 37, 38, ""},   // 11 window 1 zoom 2.0
   {340, 385, 17, 12, 39, 40, ""},   // 12 window 1 zoom 3.0
   {360, 385, 17, 12, 41, 42, ""},   // 13 window 1 zoom 4.0
   {380, 385, 17, 12, 43, 44, ""},   // 14 window 1 zoom 5.0
   {620, 385, 17, 12, 35, 36, ""},   // 15 window 2 zoom 0.2
   {640, 385, 17, 12, 33, 34, ""},   // 16 window 2 zoom 0.25
   {660, 385, 17, 12, 31, 32, ""},   // 17 window 2 zoom 0.33
   {680, 385, 17, 12, 29, 30, ""},   // 18 window 2 zoom 0.5
   {700, 385, 17, 12, 27, 28, ""},   // 19 window 2 zoom 1.0
   {720, 385, 17, 12, 37, 38, ""},   // 20 window 2 zoom 2.0
   {740, 385, 17, 12, 39, 40, ""},   // 21 window 2 zoom 3.0
   {760, 385, 17, 12, 41, 42, ""},   // 22 window 2 zoom 4.0
   {780, 385, 17, 12, 43, 44, ""},   // 23 window 2 zoom 5.0
   {582, 401, 17, 12, 9, 10, ""},    // 24 perspective: camera nearer
   {582, 416, 17, 12, 13, 14, ""},   // 25 perspective: camera farther
   {582, 441, 17, 12, 15, 16, ""},   // 26 turn about Y, +1
   {582, 456, 17, 12, 17, 18, ""},   // 27 turn about Y, -1
   {582, 481, 17, 12, 7, 8, ""},     // 28 turn about X, +1
   {582, 496, 17, 12, 11, 12, ""},   // 29 turn about X, -1
   {0, 402, 71, 14, 25, 3, "New"},         // 30
   {0, 418, 71, 14, 25, 3, "Load"},        // 31
   {0, 434, 71, 14, 25, 3, "Save"},        // 32
   {0, 450, 71, 14, 25, 3, "Quit"},        // 33
   {76, 402, 71, 14, 25, 3, "Add Vx"},     // 34
   {76, 418, 71, 14, 25, 3, "Edit Vx"},    // 35
   {76, 434, 71, 14, 25, 3, "Del Vx"},     // 36
   {152, 402, 71, 14, 25, 3, "Add Py"},    // 37
   {152, 418, 71, 14, 25, 3, "Rev Py"},    // 38
   {152, 434, 71, 14, 25, 3, "Del Py"},    // 39
   {228, 402, 71, 14, 25, 3, "Scale"},     // 40
   {228, 418, 71, 14, 25, 3, "Xlate"},     // 41
   {228, 434, 71, 14, 25, 3, "Rotate"},    // 42
   {360, 402, 71, 14, 25, 3, "Grid"},      // 43
   {360, 418, 71, 14, 25, 3, "SnapGrid"},  // 44
   {360, 434, 71, 14, 25, 3, "SnapVert"},  // 45
   {228, 450, 71, 14, 25, 3, "Mirror"},    // 46
   {228, 466, 71, 14, 25, 3, "Arc"},       // 47
   {152, 516, 71, 14, 15, 16, ""},   // 48 shade of the selected polygon
   {152, 532, 71, 14, 15, 16, ""},   // 49 gouraud of the selected polygon
   {152, 548, 71, 14, 15, 16, ""},   // 50 filling of the selected polygon
   {508, 385, 48, 12, 21, 22, ""},   // 51 window 2 texture view
   {680, 16, 104, 12, 26, 2, "Load List"},     // 52 (inside zone 1)
   {680, 64, 104, 12, 26, 2, "Load Texture"},  // 53 (inside zone 1)
   {680, 40, 104, 12, 26, 2, "Save List"},     // 54 (inside zone 1)
   {582, 521, 17, 12, 0, 1, ""},     // 55 perspective: turns to 0
   {152, 450, 71, 14, 25, 3, "Rev All"},   // 56
   {582, 536, 17, 12, 6, 6, ""},     // 57 full-screen perspective view
   {76, 516, 71, 12, 25, 3, "To All"},     // 58 shade to all (12 high, unlike its siblings)
   {76, 532, 71, 14, 25, 3, "To All"},     // 59 gouraud to all
   {76, 548, 71, 14, 25, 3, "To All"},     // 60 filling to all
   // The console's own properties of the selected polygon, drawn pressed while it has them.
   {0, 466, 71, 14, 25, 3, "SemiTran"},    // 61 semi-transparent
   {0, 482, 71, 14, 25, 3, "Unlit"},       // 62 unlit
   {0, 498, 71, 14, 25, 3, "2-Sided"},     // 63 two-sided
   {76, 466, 71, 14, 25, 3, "To All"},     // 64 semi-transparency to all
   {76, 482, 71, 14, 25, 3, "To All"},     // 65 unlit to all
   {76, 498, 71, 14, 25, 3, "To All"},     // 66 two-sided to all
   // The perspective view as the console draws it: below the full-screen
   // button, above the counts line (y 572).
   {582, 556, 17, 12, 48, 49, ""},   // 67 the console view, drawn pressed while on
};

static const Zone zonedefs[] = {
   {2, 2, 397, 384},      // 0 edit window 1
   {402, 2, 797, 384},    // 1 edit window 2, or the texture page display
   {480, 432, 531, 559},  // 2 colour sliders
   {600, 400, 799, 599},  // 3 perspective view
   {294, 517, 402, 562},  // 4 colour swatches
   {406, 516, 476, 562},  // 5 the textured polygon's page, depth and CLUT row lines
};

void CreateButton(int index, int x, int y, short w, short h, int imgoff, int imgon, const char *label)
{
   Button *b = &mybutton[index];
   b->x = x;
   b->y = y;
   b->w = w;
   b->h = h;
   b->imgoff = imgoff;
   b->imgon = imgon;
   strncpy(b->label, label, sizeof(b->label) - 1);
   b->label[sizeof(b->label) - 1] = 0;
}

void CreateZone(int index, int x1, int y1, int x2, int y2)
{
   myzone[index].x1 = x1;
   myzone[index].y1 = y1;
   myzone[index].x2 = x2;
   myzone[index].y2 = y2;
}

/* InitButtons: fills the button table; returns the number of buttons. */
int InitButtons(void)
{
   int n = sizeof(buttondefs) / sizeof(buttondefs[0]);
   for (int i = 0; i < n; i++) {
      const ButtonDef &d = buttondefs[i];
      CreateButton(i, d.x, d.y, d.w, d.h, d.imgoff, d.imgon, d.label);
   }
   return n;
}

/* InitZones: fills the zone table; returns the number of zones. */
int InitZones(void)
{
   int n = sizeof(zonedefs) / sizeof(zonedefs[0]);
   for (int i = 0; i < n; i++)
      CreateZone(i, zonedefs[i].x1, zonedefs[i].y1, zonedefs[i].x2, zonedefs[i].y2);
   return n;
}

/* DrawButton: straight to the screen; state -1 draws the pressed face and a yellow label. */
void DrawButton(int index, int state)
{
   const Button *b = &mybutton[index];
   int img = (state == -1) ? b->imgon : b->imgoff;
   scare_mouse();
   if (datafile)
      draw_sprite(screen, (BITMAP *)datafile[img].dat, b->x, b->y);
   if (b->label[0]) {
      int col = (state == -1) ? makecol(255, 255, 0) : 0;
      textout_centre_ex(screen, font, b->label, b->x + b->w / 2, b->y + 3, col, -1);
   }
   unscare_mouse();
}

/* getButton: the first of the first count buttons under the pointer, or -1.
   The hit area includes the right and bottom edges. */
int getButton(int count)
{
   int mx = mouse_x, my = mouse_y;
   for (int i = 0; i < count; i++) {
      const Button *b = &mybutton[i];
      if (mx >= b->x && mx <= b->x + b->w && my >= b->y && my <= b->y + b->h)
         return i;
   }
   return -1;
}

/* getZone: the first of the first count zones under the pointer, or -1. */
int getZone(int count)
{
   int mx = mouse_x, my = mouse_y;
   for (int i = 0; i < count; i++) {
      const Zone *z = &myzone[i];
      if (mx >= z->x1 && mx <= z->x2 && my >= z->y1 && my <= z->y2)
         return i;
   }
   return -1;
}
