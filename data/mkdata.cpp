// Draws the button faces, font and cursor of vyk.dat as image files for the dat tool, and a contact sheet of a built vyk.dat.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>

// What a face shows besides its bevel.
enum Picture {
   PIC_NONE,        // plain bevel: the program writes the label over it
   PIC_TEXT,        // text in the 8 x 8 font
   PIC_SMALL,       // text in the 3 x 5 digit font (zoom factors)
   PIC_UP,          // turn about X, +1
   PIC_DOWN,        // turn about X, -1
   PIC_RIGHT,       // turn about Y, +1; also the "step" mark of the property buttons
   PIC_LEFT,        // turn about Y, -1
   PIC_NEARER,      // magnifier with +
   PIC_FARTHER,     // magnifier with -
   PIC_RESET,       // circular arrow: turns back to 0
   PIC_FULLSCREEN   // four corner brackets
};

struct Face {
   int normal, pressed;   // object indices; pressed -1 = the button shows one image in both states
   int w, h;              // pixels: the hit area (w + 1) x (h + 1) of the buttons that use it
   Picture pic;
   const char *text;
   const char *label;     // what the program writes over it, only for the contact sheet
};

// Sizes must match the buttons that use each face; the unit test keeps its own copy to catch drift.
// 15/16 serve both the 18 x 13 turn button and the 72 x 15 property buttons: they stay 18 x 13 because
// the property panel writes its white text from 20 pixels into those buttons and a wider face drawn
// later would cover it (and, on the turn button, would spill into the perspective view at x 600).
static const Face faces[] = {
   { 25,  3,  72, 15, PIC_NONE,       "",     "Load" },
   { 26,  2, 105, 13, PIC_NONE,       "",     "Load Texture" },
   { 23, 24,  33, 13, PIC_TEXT,       "X-Z",  "" },
   {  4,  5,  33, 13, PIC_TEXT,       "X-Y",  "" },
   { 19, 20,  33, 13, PIC_TEXT,       "Z-Y",  "" },
   { 21, 22,  49, 13, PIC_TEXT,       "TEX",  "" },
   { 35, 36,  18, 13, PIC_SMALL,      "0.2",  "" },
   { 33, 34,  18, 13, PIC_SMALL,      "0.25", "" },
   { 31, 32,  18, 13, PIC_SMALL,      "0.33", "" },
   { 29, 30,  18, 13, PIC_SMALL,      "0.5",  "" },
   { 27, 28,  18, 13, PIC_SMALL,      "1.0",  "" },
   { 37, 38,  18, 13, PIC_SMALL,      "x2",   "" },
   { 39, 40,  18, 13, PIC_SMALL,      "x3",   "" },
   { 41, 42,  18, 13, PIC_SMALL,      "x4",   "" },
   { 43, 44,  18, 13, PIC_SMALL,      "x5",   "" },
   {  9, 10,  18, 13, PIC_NEARER,     "",     "" },
   { 13, 14,  18, 13, PIC_FARTHER,    "",     "" },
   { 15, 16,  18, 13, PIC_RIGHT,      "",     "" },
   { 17, 18,  18, 13, PIC_LEFT,       "",     "" },
   {  7,  8,  18, 13, PIC_UP,         "",     "" },
   { 11, 12,  18, 13, PIC_DOWN,       "",     "" },
   {  0,  1,  18, 13, PIC_RESET,      "",     "" },
   {  6, -1,  18, 13, PIC_FULLSCREEN, "",     "" },
   { 48, 49,  18, 13, PIC_SMALL,      "PSX",  "" },
};
#define NUMFACES ((int)(sizeof(faces) / sizeof(faces[0])))

#define FONTOBJECT 45     // 0..44 and 48, 49 are the faces
#define SPAREOBJECT 46
#define CURSOROBJECT 47

// 3 x 5 glyphs, one string of 5 rows a glyph, '#' = ink; 8 x 8 text is too wide for "0.33" or "PSX" on an
// 18-pixel face, and taller 3-wide digits turn boxy and harder to tell apart.
struct SmallGlyph { char c; int w; const char *rows; };
static const SmallGlyph smallglyphs[] = {
   { '0', 3, "###" "#.#" "#.#" "#.#" "###" },
   { '1', 3, ".#." "##." ".#." ".#." "###" },
   { '2', 3, "##." "..#" ".#." "#.." "###" },
   { '3', 3, "##." "..#" ".#." "..#" "##." },
   { '4', 3, "#.#" "#.#" "###" "..#" "..#" },
   { '5', 3, "###" "#.." "##." "..#" "##." },
   { '.', 1, "." "." "." "." "#" },
   { 'x', 3, "..." "#.#" ".#." "#.#" "..." },
   { 'P', 3, "##." "#.#" "##." "#.." "#.." },
   { 'S', 3, ".##" "#.." ".#." "..#" "##." },
   { 'X', 3, "#.#" "#.#" ".#." "#.#" "#.#" },
};
#define SMALLH 5

// Colours, as r, g, b that RGB565 holds exactly so nothing shifts in the 24 -> 16 bit grab.
static int colface, colfacedark, collight, colhilite, colshade, colblack, colyellow, colwhite, colmask;

static void InitColours(void)
{
   colface = makecol(192, 192, 192);      // normal face
   colfacedark = makecol(40, 48, 88);     // pressed face: dark, so the yellow pressed label reads
   collight = makecol(255, 255, 255);
   colhilite = makecol(224, 224, 224);
   colshade = makecol(128, 128, 128);
   colblack = makecol(0, 0, 0);
   colyellow = makecol(255, 255, 0);      // pressed ink, the colour the program uses for pressed labels
   colwhite = makecol(255, 255, 255);
   colmask = MASK_COLOR_16;
}

// Raised (normal) or sunken (pressed) two-pixel bevel over the whole face.
static void DrawBevel(BITMAP *b, int pressed)
{
   int x2 = b->w - 1, y2 = b->h - 1;
   rectfill(b, 0, 0, x2, y2, pressed ? colfacedark : colface);
   int outtl = pressed ? colblack : collight, outbr = pressed ? collight : makecol(64, 64, 64);
   int intl = pressed ? makecol(16, 20, 40) : colhilite, inbr = pressed ? makecol(96, 104, 152) : colshade;
   hline(b, 0, 0, x2, outtl);
   vline(b, 0, 0, y2, outtl);
   hline(b, 1, y2, x2, outbr);
   vline(b, x2, 1, y2, outbr);
   hline(b, 1, 1, x2 - 1, intl);
   vline(b, 1, 1, y2 - 1, intl);
   hline(b, 2, y2 - 1, x2 - 1, inbr);
   vline(b, x2 - 1, 2, y2 - 1, inbr);
}

static const SmallGlyph *FindSmall(char c)
{
   for (unsigned i = 0; i < sizeof(smallglyphs) / sizeof(smallglyphs[0]); i++)
      if (smallglyphs[i].c == c)
         return &smallglyphs[i];
   return NULL;
}

// Small text centred on the face; the pressed face moves its ink one pixel down-right like a pushed key.
static void DrawSmallText(BITMAP *b, const char *s, int ink, int shift)
{
   int width = 0;
   for (const char *p = s; *p; p++) {
      const SmallGlyph *g = FindSmall(*p);
      if (g)
         width += g->w + 1;
   }
   int x = (b->w - width + 1) / 2 + shift, y = (b->h - SMALLH) / 2 + shift;
   for (const char *p = s; *p; p++) {
      const SmallGlyph *g = FindSmall(*p);
      if (!g)
         continue;
      for (int r = 0; r < SMALLH; r++)
         for (int c = 0; c < g->w; c++)
            if (g->rows[r * g->w + c] == '#')
               putpixel(b, x + c, y + r, ink);
      x += g->w + 1;
   }
}

// Filled arrow head pointing dx, dy: apex two pixels from the face centre, base 9 pixels wide.
static void DrawArrow(BITMAP *b, int dx, int dy, int ink, int shift)
{
   int cx = b->w / 2 + shift, cy = b->h / 2 + shift;
   for (int i = 0; i < 5; i++) {
      if (dy)
         hline(b, cx - i, cy + dy * (2 - i), cx + i, ink);
      else
         vline(b, cx + dx * (2 - i), cy - i, cy + i, ink);
   }
}

static void DrawMagnifier(BITMAP *b, int plus, int ink, int shift)
{
   int cx = b->w / 2 - 2 + shift, cy = b->h / 2 - 1 + shift;
   circle(b, cx, cy, 4, ink);
   hline(b, cx - 2, cy, cx + 2, ink);
   if (plus)
      vline(b, cx, cy - 2, cy + 2, ink);
   for (int i = 0; i < 3; i++) {   // handle, two pixels thick
      putpixel(b, cx + 4 + i, cy + 3 + i, ink);
      putpixel(b, cx + 3 + i, cy + 3 + i, ink);
      putpixel(b, cx + 4 + i, cy + 4 + i, ink);
   }
}

// Circular arrow, "turn back", as pixel art: '#' = ink; arc() at this radius comes out as a blob.
static const char *resetart[] = {
   "..##......",
   ".#.....#..",
   "#.....###.",
   "#....#####",
   "#......#..",
   "#......#..",
   ".#....#...",
   "..####....",
};

static void DrawReset(BITMAP *b, int ink, int shift)
{
   int rows = sizeof(resetart) / sizeof(resetart[0]), cols = strlen(resetart[0]);
   int x0 = (b->w - cols) / 2 + shift, y0 = (b->h - rows) / 2 + shift;
   for (int r = 0; r < rows; r++)
      for (int c = 0; c < cols; c++)
         if (resetart[r][c] == '#')
            putpixel(b, x0 + c, y0 + r, ink);
}

static void DrawFullScreen(BITMAP *b, int ink)
{
   int x1 = 3, y1 = 2, x2 = b->w - 4, y2 = b->h - 3;
   int corner[4][4] = { { x1, y1, 1, 1 }, { x2, y1, -1, 1 }, { x1, y2, 1, -1 }, { x2, y2, -1, -1 } };
   for (int i = 0; i < 4; i++) {
      int x = corner[i][0], y = corner[i][1], sx = corner[i][2], sy = corner[i][3];
      line(b, x, y, x + 3 * sx, y, ink);
      line(b, x, y, x, y + 2 * sy, ink);
   }
   rect(b, x1 + 3, y1 + 2, x2 - 3, y2 - 2, ink);
}

static BITMAP *DrawFace(const Face *f, int pressed)
{
   BITMAP *b = create_bitmap(f->w, f->h);
   DrawBevel(b, pressed);
   int ink = pressed ? colyellow : colblack;
   int shift = pressed ? 1 : 0;
   switch (f->pic) {
   case PIC_NONE:
      break;
   case PIC_TEXT:
      textout_centre_ex(b, font, f->text, b->w / 2 + shift, (b->h - 7) / 2 + shift, ink, -1);
      break;
   case PIC_SMALL:
      DrawSmallText(b, f->text, ink, shift);
      break;
   case PIC_UP:      DrawArrow(b, 0, -1, ink, shift); break;
   case PIC_DOWN:    DrawArrow(b, 0, 1, ink, shift); break;
   case PIC_RIGHT:   DrawArrow(b, 1, 0, ink, shift); break;
   case PIC_LEFT:    DrawArrow(b, -1, 0, ink, shift); break;
   case PIC_NEARER:  DrawMagnifier(b, 1, ink, shift); break;
   case PIC_FARTHER: DrawMagnifier(b, 0, ink, shift); break;
   case PIC_RESET:   DrawReset(b, ink, shift); break;
   case PIC_FULLSCREEN: DrawFullScreen(b, ink); break;
   }
   return b;
}

// Green crosshair on the mask colour, centred on (8, 8) where the edit views expect the cursor
// point; green, so it stands out from the white outlines it usually sits on.
static BITMAP *DrawCursor(void)
{
   BITMAP *b = create_bitmap(16, 16);
   int green = makecol(0, 255, 64);
   clear_to_color(b, colmask);
   vline(b, 8, 1, 5, green);
   vline(b, 8, 11, 15, green);
   hline(b, 1, 8, 5, green);
   hline(b, 11, 8, 15, green);
   return b;
}

/* The font's ranges: ASCII, and Latin-1 with Latin Extended-A, so file
   names of most European languages show as the desktop has them. The
   library's own 8 x 8 font has every glyph of these but the no-break space
   (U+00A0), which is drawn blank. */
static const struct {
   int first, last;
   const char *file;   // the sheet's name, beside the grabber's script O45.txt
} fontranges[] = {
   {0x20, 0x7E, "O45a.pcx"},
   {0xA0, 0x17F, "O45b.pcx"},
};
#define NUMFONTRANGES ((int)(sizeof(fontranges) / sizeof(fontranges[0])))

// The library's own 8 x 8 glyphs first..last laid out for the font grabber: 8-bit, cells of ink 1 on 0
// boxed by colour 255, 16 cells a row. Two ink colours only, so the grabber makes a mono font that
// takes the colour textout asks for.
static BITMAP *DrawFontSheet(PALETTE pal, int first, int last)
{
   const int cols = 16, rows = (last - first + 1 + cols - 1) / cols;
   BITMAP *b = create_bitmap_ex(8, cols * 9 + 1, rows * 9 + 1);
   clear_to_color(b, 255);
   for (int c = first; c <= last; c++) {
      int x = 1 + ((c - first) % cols) * 9, y = 1 + ((c - first) / cols) * 9;
      char s[8];
      s[usetc(s, c)] = 0;
      rectfill(b, x, y, x + 7, y + 7, 0);
      if (c != 0xA0)
         textout_ex(b, font, s, x, y, 1, -1);
   }
   for (int i = 0; i < PAL_SIZE; i++)
      pal[i].r = pal[i].g = pal[i].b = 0;
   pal[1].r = pal[1].g = pal[1].b = 63;
   pal[255].r = pal[255].g = 63;
   return b;
}

static int Save(const char *dir, int index, const char *ext, BITMAP *b, PALETTE pal)
{
   char path[1024];
   snprintf(path, sizeof(path), "%s/O%02d.%s", dir, index, ext);
   if (save_bitmap(path, b, pal) != 0) {
      fprintf(stderr, "mkdata: cannot write %s\n", path);
      return 1;
   }
   return 0;
}

// Writes O00.bmp .. O49.bmp (O45.txt and its sheets for the font); object names sort into their positions.
static int WriteObjects(const char *dir)
{
   PALETTE pal;
   get_palette(pal);
   int errors = 0;
   for (int i = 0; i < NUMFACES; i++) {
      const Face *f = &faces[i];
      BITMAP *b = DrawFace(f, 0);
      errors += Save(dir, f->normal, "bmp", b, pal);
      destroy_bitmap(b);
      if (f->pressed >= 0) {
         b = DrawFace(f, 1);
         errors += Save(dir, f->pressed, "bmp", b, pal);
         destroy_bitmap(b);
      }
   }
   BITMAP *b = DrawCursor();
   errors += Save(dir, CURSOROBJECT, "bmp", b, pal);
   errors += Save(dir, SPAREOBJECT, "bmp", b, pal);   // nothing reads 46; a copy keeps the positions
   destroy_bitmap(b);
   // The font: a sheet a range, and the script that tells the grabber which is which.
   char script[1024];
   snprintf(script, sizeof(script), "%s/O%02d.txt", dir, FONTOBJECT);
   FILE *f = fopen(script, "w");
   if (f == NULL) {
      fprintf(stderr, "mkdata: cannot write %s\n", script);
      return errors + 1;
   }
   for (int i = 0; i < NUMFONTRANGES; i++) {
      PALETTE fontpal;
      char path[1024];
      snprintf(path, sizeof(path), "%s/%s", dir, fontranges[i].file);
      b = DrawFontSheet(fontpal, fontranges[i].first, fontranges[i].last);
      if (save_bitmap(path, b, fontpal) != 0) {
         fprintf(stderr, "mkdata: cannot write %s\n", path);
         errors++;
      }
      destroy_bitmap(b);
      fprintf(f, "%s 0x%X 0x%X\n", fontranges[i].file, fontranges[i].first, fontranges[i].last);
   }
   if (fclose(f) != 0)
      errors++;
   return errors;
}

// Every face of a built datafile as the program draws it (sprite on black, label in the state's
// colour), normal beside pressed, then the font and cursor; scaled 3x for looking at.
static int WriteSheet(const char *datpath, const char *out)
{
   DATAFILE *d = load_datafile(datpath);
   if (!d) {
      fprintf(stderr, "mkdata: cannot load %s\n", datpath);
      return 1;
   }
   FONT *f = (FONT *)d[FONTOBJECT].dat;
   BITMAP *s = create_bitmap(330, NUMFACES * 18 + 80);
   clear_to_color(s, makecol(0, 0, 0));
   int y = 4;
   for (int i = 0; i < NUMFACES; i++) {
      const Face *fc = &faces[i];
      textprintf_ex(s, f, 2, y + 3, colwhite, -1, "%2d/%2d", fc->normal, fc->pressed);
      for (int st = 0; st < 2; st++) {
         int idx = st ? fc->pressed : fc->normal;
         if (idx < 0)
            continue;
         int x = 48 + st * 124;
         draw_sprite(s, (BITMAP *)d[idx].dat, x, y);
         if (fc->label[0])
            textout_centre_ex(s, f, fc->label, x + (fc->w - 1) / 2, y + 3, st ? colyellow : colblack, -1);
         if (fc->pic == PIC_RIGHT)   // as on a property button: the panel's white text at 20 pixels in
            textout_ex(s, f, "shade", x + 20, y + 2, colwhite, -1);
      }
      y += 18;
   }
   textout_ex(s, f, "Ready. Model loaded OK - 8 vertices", 2, y + 2, colwhite, -1);
   textout_ex(s, f, "!\"#$%&'()*+,-./0123456789:;<=>?@", 2, y + 14, colyellow, -1);
   textout_ex(s, f, "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`", 2, y + 24, makecol(0, 255, 0), -1);
   textout_ex(s, f, "abcdefghijklmnopqrstuvwxyz{|}~", 2, y + 34, makecol(255, 128, 0), -1);
   textout_ex(s, f, u8"Würfel Łódź Åæø Český őß ¿¡", 2, y + 44, makecol(0, 255, 255), -1);
   hline(s, 290, y + 20, 327, makecol(99, 99, 99));   // a grid line near the cursor
   draw_sprite(s, (BITMAP *)d[CURSOROBJECT].dat, 300, y + 2);
   BITMAP *big = create_bitmap(s->w * 3, s->h * 3);
   stretch_blit(s, big, 0, 0, s->w, s->h, 0, 0, big->w, big->h);
   PALETTE pal;
   get_palette(pal);
   int r = save_bitmap(out, big, pal) != 0;
   if (r)
      fprintf(stderr, "mkdata: cannot write %s\n", out);
   return r;
}

int main(int argc, char **argv)
{
   if (argc != 2 && !(argc == 4 && strcmp(argv[1], "-sheet") == 0)) {
      fprintf(stderr, "usage: mkdata <output dir>\n       mkdata -sheet <vyk.dat> <sheet.bmp>\n");
      return 2;
   }
   install_allegro(SYSTEM_NONE, &errno, atexit);
   // Without a display the library packs 16-bit colours BGR; the editor's screen is RGB565.
   _rgb_r_shift_16 = 11;
   _rgb_g_shift_16 = 5;
   _rgb_b_shift_16 = 0;
   set_color_depth(16);
   set_color_conversion(COLORCONV_TOTAL);
   InitColours();
   if (argc == 4)
      return WriteSheet(argv[2], argv[3]);
   return WriteObjects(argv[1]) ? 1 : 0;
}
