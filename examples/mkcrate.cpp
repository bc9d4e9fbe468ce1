// mkcrate: draws the textured sample, a wooden crate: its model, its 4-bit TIM texture and the texture list that loads it.
#include <stdio.h>
#include <string>
#include "io/fileio.h"

// The texture: 256 x 256 pixels of 16 colours, four 128 x 128 pictures.
#define SIZE 256
static unsigned char pic[SIZE][SIZE];   // colour index per pixel, [y][x]

// The 16 colours as the console has them: red, green, blue, 5 bits each.
static const int colours[16][3] = {
   {4, 2, 1},                                                                // 0 seams
   {27, 19, 11}, {25, 17, 9}, {23, 15, 8}, {21, 13, 7}, {18, 11, 5}, {15, 9, 4},   // 1..6 planks, light to dark
   {11, 6, 3},                                                               // 7 frame
   {18, 18, 20}, {28, 28, 30},                                               // 8, 9 nail, its light
   {28, 4, 3}, {29, 28, 24}, {2, 2, 2}, {18, 2, 2}, {30, 26, 6}, {6, 10, 24}, // 10..15 label (13 unused)
};

// Where VRAM holds it: clear of the two 320 x 240 frame buffers a game draws into, on console page 10, its CLUT below.
#define IMAGEX 640
#define IMAGEY 0
#define CLUTX 640
#define CLUTY 256

// A small integer hash: the wood grain is the same on every machine.
static unsigned Noise(unsigned x, unsigned y)
{
   unsigned h = x * 374761393u + y * 668265263u;
   h = (h ^ (h >> 13)) * 1274126177u;
   return h ^ (h >> 16);
}

static void Fill(int x0, int y0, int x1, int y1, int c)
{
   for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
         pic[y][x] = (unsigned char)c;
}

/* Planks across a 128 x 128 picture at (qx, qy): horizontal ones run along x.
   The grain follows the plank, with knots of darker wood. */
static void Planks(int qx, int qy, int horizontal)
{
   for (int y = 0; y < 128; y++)
      for (int x = 0; x < 128; x++) {
         int along = horizontal ? x : y, across = horizontal ? y : x;
         int plank = across / 32, in = across % 32;
         int shade = 2 + (int)((Noise(plank * 977 + in / 3, along / 11 + plank * 5) >> 7) % 3);
         if (Noise(along / 6, plank) % 23 == 0 && in > 8 && in < 24)
            shade = 5;
         pic[qy + y][qx + x] = (unsigned char)(in == 0 || in == 31 ? 0 : shade);
      }
}

static void Nail(int x, int y)
{
   Fill(x - 2, y - 2, x + 2, y + 2, 8);
   Fill(x - 1, y - 1, x, y, 9);
}

// The dark frame round a picture, a nail in each corner.
static void Frame(int qx, int qy)
{
   Fill(qx, qy, qx + 127, qy + 11, 7);
   Fill(qx, qy + 116, qx + 127, qy + 127, 7);
   Fill(qx, qy, qx + 11, qy + 127, 7);
   Fill(qx + 116, qy, qx + 127, qy + 127, 7);
   Nail(qx + 6, qy + 6);
   Nail(qx + 121, qy + 6);
   Nail(qx + 6, qy + 121);
   Nail(qx + 121, qy + 121);
}

// A diagonal brace across the frame's inside, rising to the right or to the left.
static void Brace(int qx, int qy, int rising)
{
   for (int y = 12; y < 116; y++)
      for (int x = 12; x < 116; x++) {
         int d = rising ? x - (127 - y) : x - y;
         if (d >= -9 && d <= 9)
            pic[qy + y][qx + x] = (unsigned char)(d == -9 || d == 9 ? 0 : 6);
      }
}

// The shipping label: a card with an arrow for "this side up" and two stripes.
static void Label(int qx, int qy)
{
   Fill(qx + 24, qy + 24, qx + 103, qy + 103, 11);
   for (int y = 0; y < 28; y++)   // the arrow head, pointing up
      Fill(qx + 64 - y, qy + 32 + y, qx + 64 + y, qy + 32 + y, 10);
   Fill(qx + 56, qy + 60, qx + 72, qy + 84, 10);
   Fill(qx + 32, qy + 90, qx + 95, qy + 93, 15);
   Fill(qx + 32, qy + 96, qx + 79, qy + 98, 14);
   Fill(qx + 24, qy + 24, qx + 103, qy + 25, 12);
   Fill(qx + 24, qy + 102, qx + 103, qy + 103, 12);
   Fill(qx + 24, qy + 24, qx + 25, qy + 103, 12);
   Fill(qx + 102, qy + 24, qx + 103, qy + 103, 12);
}

static void Draw(void)
{
   Planks(0, 0, 1);     // the lid
   Frame(0, 0);
   Planks(128, 0, 0);   // a side, brace rising to the right
   Frame(128, 0);
   Brace(128, 0, 1);
   Planks(0, 128, 0);   // the other side, rising to the left
   Frame(0, 128);
   Brace(0, 128, 0);
   Planks(128, 128, 1);   // the ends, with the label
   Frame(128, 128);
   Label(128, 128);
}

// Each file goes through the safe writer, as the editor's own saves do.
static SafeFile out;

static FILE *Begin(const std::string &path)
{
   return SafeCreate(&out, path.c_str());
}

static int End(void)
{
   return SafeCommit(&out, 0) == 0 ? 0 : -1;
}

// The TIM: 4-bit with its CLUT, the image 64 VRAM units (256 pixels) wide.
static int WriteTim(const std::string &path)
{
   FILE *f = Begin(path);
   if (!f)
      return -1;
   WriteU32(f, 0x10);
   WriteU32(f, 8);
   WriteU32(f, 12 + 16 * 2);
   WriteU16(f, CLUTX);
   WriteU16(f, CLUTY);
   WriteU16(f, 16);
   WriteU16(f, 1);
   for (int i = 0; i < 16; i++)
      WriteU16(f, colours[i][0] | colours[i][1] << 5 | colours[i][2] << 10);
   WriteU32(f, 12 + SIZE * SIZE / 2);
   WriteU16(f, IMAGEX);
   WriteU16(f, IMAGEY);
   WriteU16(f, SIZE / 4);
   WriteU16(f, SIZE);
   for (int y = 0; y < SIZE; y++)
      for (int x = 0; x < SIZE; x += 2)
         WriteU8(f, pic[y][x] | pic[y][x + 1] << 4);   // the left pixel in the low four bits
   return End();
}

// The cube's corners, 4 units a side.
static const int corners[8][3] = {
   {-2, -2, -2}, {2, -2, -2}, {2, 2, -2}, {-2, 2, -2},
   {-2, -2, 2}, {2, -2, 2}, {2, 2, 2}, {-2, 2, 2},
};

/* The faces, corners numbered from 1 as the file has them: bottom left,
   bottom right, top right, top left as seen from outside (x to the right when
   looking along z), the counter-clockwise turn that the perspective view
   draws as facing it. Each shows one of the four pictures, named by its
   top-left corner on the page. */
static const struct { int v[4]; int u, w; } faces[6] = {
   {{1, 2, 3, 4}, 128, 128},   // front (-z): the label
   {{6, 5, 8, 7}, 128, 128},   // back: the label
   {{2, 6, 7, 3}, 128, 0},     // right (+x)
   {{5, 1, 4, 8}, 0, 128},     // left
   {{4, 3, 7, 8}, 0, 0},       // top: the lid
   {{2, 1, 5, 6}, 0, 0},       // bottom
};

static int WriteModel(const std::string &path)
{
   FILE *f = Begin(path);
   if (!f)
      return -1;
   fprintf(f, "! A wooden crate: six quads textured from page 0, drawn by examples/mkcrate.cpp\r\n");
   fprintf(f, "! Load its texture with the list beside it: vyk crate.3DO crate.LST\r\n");
   for (int i = 0; i < 8; i++)
      fprintf(f, "vert %d.000 %d.000 %d.000\r\n", corners[i][0], corners[i][1], corners[i][2]);
   for (int i = 0; i < 6; i++) {
      const int *v = faces[i].v;
      fprintf(f, "poly 4 %d %d %d %d none\r\n", v[0], v[1], v[2], v[3]);
      fprintf(f, "filling 2\r\n");
      fprintf(f, "colour 0 0.500 0.500 0.500\r\n");
      fprintf(f, "texture 0\r\n");
      // Corners bottom left, bottom right, top right, top left; v grows down the page.
      int u0 = faces[i].u, v0 = faces[i].w, u1 = u0 + 127, v1 = v0 + 127;
      fprintf(f, "texvert 0 %d.0 %d.0\r\n", u0, v1);
      fprintf(f, "texvert 1 %d.0 %d.0\r\n", u1, v1);
      fprintf(f, "texvert 2 %d.0 %d.0\r\n", u1, v0);
      fprintf(f, "texvert 3 %d.0 %d.0\r\n", u0, v0);
   }
   fprintf(f, "end\r\n");
   return End();
}

// The list: the TIM on page 0, found beside the list.
static int WriteList(const std::string &path)
{
   FILE *f = Begin(path);
   if (!f)
      return -1;
   fprintf(f, "crate.TIM\r\n");
   for (int i = 1; i < 16; i++)
      fprintf(f, "null\r\n");
   return End();
}

int main(int argc, char **argv)
{
   if (argc != 2) {
      fprintf(stderr, "usage: mkcrate FOLDER\nwrites crate.3DO, crate.TIM and crate.LST into FOLDER\n");
      return 64;
   }
   std::string dir = std::string(argv[1]) + "/";
   Draw();
   if (WriteTim(dir + "crate.TIM") != 0 || WriteModel(dir + "crate.3DO") != 0 || WriteList(dir + "crate.LST") != 0) {
      fprintf(stderr, "mkcrate: cannot write into %s\n", argv[1]);
      return 1;
   }
   return 0;
}
