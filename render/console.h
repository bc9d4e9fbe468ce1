// The console view: the model drawn as the PlayStation's geometry engine (GTE) and drawing chip (GPU) draw it, from their fixed-point rules.
#ifndef VYK_CONSOLE_H
#define VYK_CONSOLE_H

#include <allegro.h>

/* ----------------------------------------------------------------------
   Geometry (gte.cpp): the GTE's number formats and its commands RTPS,
   AVSZ3/4, NCLIP and NCCS, bit for bit.
   ---------------------------------------------------------------------- */

// FLAG bits the commands set.
#define GTE_DIVIDE_OVERFLOW (1u << 17)   // the depth was H / 2 or nearer: projected at scale 2
#define GTE_SX_SATURATED    (1u << 14)   // the screen x was held to -1024 .. 1023
#define GTE_SY_SATURATED    (1u << 13)   // the screen y likewise

struct Gte {
   short rt[3][3];       // rotation, 1.3.12 (4096 = 1.0)
   int tr[3];            // translation, console units
   int ofx, ofy;         // screen offset, 16.16
   unsigned short h;     // projection distance, screen pixels
   short dqa;            // depth cue: IR0 = (n x dqa + dqb) >> 12
   int dqb;
   short zsf3, zsf4;     // scales of the average depths, 4096 = 1.0
   short llm[3][3];      // light directions, one light a row, 1.3.12
   short lcm[3][3];      // light colours, one light a column, 1.3.12
   int bk[3];            // background (ambient) colour, 4096 = 1.0: an 8-bit colour c is c << 4
};

struct GteVertex {       // what RTPS makes of one vertex
   int sx, sy;           // screen position, -1024 .. 1023
   unsigned sz;          // depth, 0 .. 65535
   int ir0;              // depth-cue factor, 0 .. 4096
   unsigned flag;        // the FLAG bits above that it set
};

void GteInit(Gte *g);    // the SDK's start values: no turn, H 320, ZSF3 0x155, ZSF4 0x100, no light
unsigned GteDivide(unsigned h, unsigned sz, unsigned *flag);   // H x 65536 / SZ as the GTE rounds it, 0 .. 0x1FFFF
void GteRtps(const Gte *g, const short v[3], GteVertex *out);
unsigned GteAvsz3(const Gte *g, unsigned sz1, unsigned sz2, unsigned sz3);   // the ordering table key, 0 .. 65535
unsigned GteAvsz4(const Gte *g, unsigned sz0, unsigned sz1, unsigned sz2, unsigned sz3);
long long GteNclip(int sx0, int sy0, int sx1, int sy1, int sx2, int sy2);   // above 0: clockwise on the screen
/* GteNccs: the colour of a surface of normal n (1.3.12) and colour rgbc
   (R | G << 8 | B << 16 | code << 24) in the light: its RGB2 word, the
   code byte kept. */
unsigned GteNccs(const Gte *g, const short n[3], unsigned rgbc);

/* ----------------------------------------------------------------------
   Drawing (gpu.cpp): the GPU's triangles and quads on a frame of 15-bit
   words (red bits 0-4, green 5-9, blue 10-14, bit 15 the mask bit), with
   textures and CLUTs read from VRAM.
   ---------------------------------------------------------------------- */

#define VRAMW 1024   // VRAM words a row
#define VRAMH 512    // and rows

struct Gpu {
   unsigned short *frame;           // frame[y * stride + x]
   int stride;
   int framew, frameh;              // the frame's size: nothing is written outside it
   const unsigned short *vram;      // VRAMW x VRAMH words, y * VRAMW + x; only read
   int areax0, areay0;              // drawing area, both corners inclusive (E3h, E4h)
   int areax1, areay1;
   int offx, offy;                  // drawing offset (E5h), signed 11-bit
   int drawmode;                    // bits 0-8 of E1h (page, rate, colours); a textured polygon's page word replaces them
   int dither;                      // E1h bit 9: non-zero dithers gouraud-shaded and texture-modulated polygons
   int twmaskx, twmasky;            // texture window (E2h), 8-texel units, 0 .. 31
   int twoffx, twoffy;
};

struct GpuVertex {
   int x, y;                        // signed 11-bit: bits above are ignored
   int r, g, b;                     // colour, 0 .. 255
   int u, v;                        // texel, 0 .. 255
};

// A polygon's command bits.
#define GPU_GOURAUD   1   // colours interpolated; else the first vertex's everywhere
#define GPU_TEXTURED  2   // textured through tsb and cba
#define GPU_RAW       4   // texels drawn as stored, not modulated (with GPU_TEXTURED)
#define GPU_SEMITRANS 8   // blended at the rate of the page word (textured) or of drawmode

/* GpuReset: g draws into frame (w x h words a row) and reads textures from
   vram: the drawing area the whole frame, no offset, no texture window,
   draw mode 0, dither off. */
void GpuReset(Gpu *g, unsigned short *frame, int w, int h, const unsigned short *vram);
void GpuTriangle(Gpu *g, int flags, int tsb, int cba, const GpuVertex *v0, const GpuVertex *v1, const GpuVertex *v2);
// GpuQuad: the quad v[0] .. v[3] in the console's "Z" order, as triangles (v0, v1, v2) and (v1, v2, v3).
void GpuQuad(Gpu *g, int flags, int tsb, int cba, const GpuVertex v[4]);

/* ----------------------------------------------------------------------
   The view (consoleview.cpp): the model, the perspective view's camera and
   a VRAM drawn as a game would draw them, shown on a 16-bit bitmap.
   ---------------------------------------------------------------------- */

struct ConsoleSettings {
   int width, height;        // console resolution: 256, 320, 368, 512 or 640 x 240 or 480
   int h;                    // projection distance H; 0: the perspective view's field of view across the width
   int nearlimit;            // depth in console units: a polygon with a corner nearer is dropped; 0: H / 2
   int light[3];             // towards the light, in the view (x right, y down, z away from the eye), 4096 = 1.0
   int lightcolour[3];       // 0 .. 255
   int ambient[3];           // 0 .. 255
   int dither;               // non-zero: the 4 x 4 dither on gouraud-shaded and texture-modulated polygons
};

// What the last frame did with the model's packets.
struct ConsoleStats {
   int packets;              // packets the polygons became
   int nearer;               // dropped: a corner nearer than the limit
   int farther;              // dropped: beyond the ordering table
   int culled;               // facing away
   int drawn;                // sent to the GPU
};
extern ConsoleStats consolestats;

void ConsoleDefaults(ConsoleSettings *s);   // 320 x 240, H and the limit from the view, a light at the eye, dither on
const char *ConsoleSettingsFault(const ConsoleSettings *s);   // NULL when s can be drawn with, else what is wrong
int ConsoleResolution(int width, int height);   // non-zero for one of the console's display modes
int ConsoleH(const ConsoleSettings *s);         // the projection distance s draws with

/* DrawConsoleView: one frame of the model (mymodel) through the perspective
   view's camera (mycamera, myinst, perspzoom) at s's resolution, texels
   from vram (VRAMW x VRAMH words, only read), shown on target: magnified by
   whole pixels, as near the television's 4:3 as whole pixels go, when
   target has room; else scaled down to fit a 4:3 picture; centred, the rest
   black. The frame is drawn into buffers made once. Every polygon's centre
   on target goes into polycentroid (NaN for one with no packet on the
   screen: dropped as too near or beyond the ordering table, or never a
   packet), as the perspective view leaves them for picking. Returns the
   packets drawn, or -1 (target untouched) when s cannot be drawn with. */
int DrawConsoleView(const ConsoleSettings *s, const unsigned short *vram, BITMAP *target);

/* ----------------------------------------------------------------------
   In the editor (persp.cpp): which of the two views the perspective view
   draws, windowed and full screen, and the console view's settings.
   ---------------------------------------------------------------------- */

extern int consoleview;                   // 0 the editor's own view, -1 the console view
extern ConsoleSettings consolesettings;   // the console view's: ConsoleDefaults until the user sets them
/* consolevram: the VRAM the console view reads (VRAMW x VRAMH words), as
   the shell holds it; filled at start-up. NULL, or NULL returned, draws the
   view black with a line saying so. */
extern const unsigned short *(*consolevram)(void);

#endif
