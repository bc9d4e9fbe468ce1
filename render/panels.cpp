// The colour panel and the polygon property panel.
#include "render.h"
#include "../textures/textures.h"

/* BarTop: the bitmap row where the bar of value c starts; 1.0 reaches row 10,
   0.0 leaves rows 138 and 139. Far values are held well off the 200 rows of
   bmpRGB (the bar is clipped there anyway), so the float never overflows an int. */
static int BarTop(float c)
{
   float row = 138.0f - 128.0f * c;
   if (!(row > -1000.0f))
      return -1000;
   if (row > 1000.0f)
      return 1000;
   return (int)row;
}

/* DrawRGB: the edit colour as three bars and a swatch in bmpRGB, copied to the
   colour panel at (480, 428). A negative value draws from row 139 down, so
   only that row reaches the screen. */
void DrawRGB(void)
{
   clear_to_color(bmpRGB, 0);
   rectfill(bmpRGB, 1, BarTop(editcol[0]), 10, 139, makecol(255, 0, 0));
   rectfill(bmpRGB, 21, BarTop(editcol[1]), 30, 139, makecol(0, 255, 0));
   rectfill(bmpRGB, 41, BarTop(editcol[2]), 50, 139, makecol(0, 0, 255));
   rectfill(bmpRGB, 61, 11, 90, 138, ColourOf(editcol));
   rect(bmpRGB, 0, 10, 11, 139, 0xFFFF);
   rect(bmpRGB, 20, 10, 31, 139, 0xFFFF);
   rect(bmpRGB, 40, 10, 51, 139, 0xFFFF);
   rect(bmpRGB, 60, 10, 91, 139, 0xFFFF);
   scare_mouse();
   blit(bmpRGB, screen, 0, 8, 480, 428, 92, 132);
   unscare_mouse();
}

static const char *fillingtext[3] = {"solid", "colour grad", "texture"};   // by filling 0, 1, 2

/* DrawPolyPanel: the selected polygon's properties, its colour and its six
   corner colours, straight onto the screen. With no polygon selected the
   panel is empty: the heading, every corner number grey, no property lines
   and black swatches, so nothing of a polygon no longer selected stays on
   show. */
void DrawPolyPanel(void)
{
   const Poly *p = (polyselected >= 0 && polyselected < mymodel.numpolys && polyselected < MAXPOLYS)
                      ? &mymodel.poly[polyselected] : NULL;
   int corners = p ? p->numverts : 0;

   scare_mouse();
   rectfill(screen, 172, 516, 271, 561, 0);
   // The final "P" stands over the polygon colour swatch.
   textout_ex(screen, font, "Poly Props        P", 152, 502, 0xFFE0, -1);
   for (int k = 1; k <= MAXPOLYVERTS; k++)
      textprintf_ex(screen, font, 296 + 16 * k, 502, k <= corners ? 0xFFE0 : 0x630C, -1, "%d", k);
   if (p) {
      // These lines sit on the three property buttons.
      textout_ex(screen, font, p->shade == 1 ? "shade" : "no shade", 172, 518, 0xFFFF, -1);
      textout_ex(screen, font, p->gouraud == 0 ? "flat" : "gouraud", 172, 534, 0xFFFF, -1);
      if (p->filling >= 0 && p->filling <= 2)
         textout_ex(screen, font, fillingtext[p->filling], 172, 550, 0xFFFF, -1);
   }
   // A textured polygon's console words: its page, depth and CLUT row, each a click to step.
   rectfill(screen, 406, 516, 476, 561, 0);
   if (p && p->filling == 2) {
      int tsb = PolyTSB(p), colour = (tsb >> 7) & 3;
      textprintf_ex(screen, font, 406, 518, 0xFFFF, -1, "page %d", tsb & 31);
      textout_ex(screen, font, colour == 0 ? "4-bit" : colour == 1 ? "8-bit" : "16-bit", 406, 534, 0xFFFF, -1);
      if (colour == 2)
         textout_ex(screen, font, "no CLUT", 406, 550, 0x630C, -1);
      else if (p->texwords)
         textprintf_ex(screen, font, 406, 550, 0xFFFF, -1, "CLUT y%d", (PolyCBA(p) >> 6) & 511);
      else
         textprintf_ex(screen, font, 406, 550, 0xFFFF, -1, "CLUT %d/%d", PolyClutRow(p) + 1,
                       PageClutRows(p->texture & (NUMTEXPAGES - 1)));
   }
   for (int i = 0; i <= MAXPOLYVERTS; i++) {
      int x = 293 + 16 * i;
      rect(screen, x, 516, x + 12, 561, 0xFFFF);
      int c = !p ? 0 : ColourOf(i == 0 ? p->colour : p->vcolour[i - 1]);
      rectfill(screen, x + 1, 517, x + 11, 560, c);
   }
   unscare_mouse();
}
