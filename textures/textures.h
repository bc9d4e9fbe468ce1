// The 16 texture pages, their PlayStation VRAM placement, and texture loading.
#ifndef VYK_TEXTURES_H
#define VYK_TEXTURES_H

#include <limits.h>
#include <allegro.h>

#define NUMTEXPAGES 16

struct TexturePage {
   char name[PATH_MAX];   // full path of the image file last loaded, "null" when none
   int vramx;       // VRAM x of the image
   int vramy;       // VRAM y of the image
   int imagew;      // width in 16-bit VRAM units, as the TIM gives it
   int imageh;      // height in lines
   int clutx;       // VRAM x of the CLUT
   int cluty;       // VRAM y of the CLUT
   int mode;        // 8 (and 0) 4-bit, 9 8-bit, 2 15-bit direct
   int abr;         // semi-transparency mode 0..3
   int imported;    // 1: filled by the import of the model in the editor, and free again with it; 0 otherwise
};

extern TexturePage psxtex[NUMTEXPAGES];
extern BITMAP *tim[NUMTEXPAGES];   // 256 x 256 page bitmaps
extern BITMAP *tim_map;            // 384 x 24 thumbnail strip
extern int currtex;                // the current page, 0..15
extern int clut[256][3];           // the last TIM's CLUT: red, green, blue 0..248; black past its entries

void InitTexturePages(void);       // start-up placement numbers of the 16 pages, every texel clear, nothing kept
const char *TexturePagesFault(void);   // NULL when the pages are sound, else what is wrong

/* The console's own view of every texel, beside the page bitmap, whose
   16-bit screen format cannot hold it: per texel of each page (row-major,
   y * 256 + x) TEXEL_STP when the texel's STP bit (bit 15) is set, which in
   a semi-transparent polygon makes it blend (the others are drawn opaque),
   and TEXEL_CLEAR when it is the console's 0x0000, which is never drawn. A
   TIM gives them as its file holds them; in a BMP or PCX black is clear and
   a colour too dark for 15 bits has the STP bit, as in the TIM it is saved
   as; a page with nothing loaded is all clear. With the page bitmap they
   give each texel's console value exactly (TexelValue). */
#define TEXEL_STP   1
#define TEXEL_CLEAR 2
extern unsigned char texmask[NUMTEXPAGES][256 * 256];
int TexelValue(int page, int x, int y);   // the console's 16-bit value of a texel, 0 outside the page
unsigned char TexelBits(unsigned v);      // the mask bits of a texel's console value

/* What a page was loaded from, kept so that saving it as a TIM gives what
   was loaded: a TIM's own blocks (every CLUT entry and the whole image),
   or a palette picture's palette in its order. */
struct PageSource {
   int w, h;                    // the picture's size in the page, in pixels: 256 x 256 for a page never loaded
   int timmode;                 // the TIM's mode, 8, 9 or 2; 0 when the page holds no TIM's blocks
   unsigned long timflags;      // the TIM's flags word as the file gives it
   unsigned char *clutblock;    // the CLUT block as read, its 12-byte header included; NULL when the TIM has none
   long clutbytes;
   unsigned char *imageblock;   // the image block, its header included, as long as the image needs (or its length)
   long imagebytes;
   int palette;                 // non-zero: an 8-bit BMP or PCX, whose palette and indices follow
   int bits;                    // a BMP's or PCX's bits per pixel as its file has them; 0 for any other page
   const char *kind;            // and its kind, "BMP" or "PCX"; NULL for any other page
   int colours;                 // entries in its palette
   unsigned short colour[256];  // the palette as console values, in the picture's order
   unsigned char index[256 * 256];   // its palette index per pixel, row-major, w x h of them
};
extern PageSource pagesource[NUMTEXPAGES];
void ForgetPageSource(int page);   // nothing kept: the page saves from its bitmap and mask
void ClearPage(int page);          // the page black, every texel clear, nothing kept (its placement stays)

/* Pack555, Unpack555: a console colour's three 5-bit channels, red lowest
   (bit 15, the STP bit, apart): packed from 8-bit channels (their top five
   bits), and unpacked each widened to 8 bits (times 8), as the console's
   tools show them. */
static inline unsigned Pack555(int r, int g, int b)
{
   return (unsigned)((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
}
static inline void Unpack555(unsigned v, int rgb[3])
{
   rgb[0] = (int)(v & 31) << 3;
   rgb[1] = (int)((v >> 5) & 31) << 3;
   rgb[2] = (int)((v >> 10) & 31) << 3;
}

/* ConsoleColour: a colour of 8-bit channels as the console's 16-bit value:
   black is the transparent 0x0000, any other colour keeps the STP bit 0,
   and one too dark for 15 bits is the opaque black 0x8000. */
unsigned ConsoleColour(int r, int g, int b);
// OpaqueColour: the same for a colour that must show, a black too: black is the opaque 0x8000.
unsigned OpaqueColour(int r, int g, int b);

// Placement rules, shared by the TIM reader and the TMD writer.
int VramPageNumber(int x, int y);           // the texture page (0..31 inside VRAM) of a VRAM position
int PageSlot(int number);                   // the editor's slot 0..15 of a page number
int PageTSB(const TexturePage *t);          // the texture page word of a page, 16 bits
int PageCBA(const TexturePage *t);          // the CLUT word of a page, 16 bits
int PictureUnits(int w, int mode);          // the 16-bit VRAM units a row of w pixels takes in a colour mode

/* PolyTSB, PolyCBA: the words a textured polygon is drawn and saved with:
   those a file gave it while it keeps them (its texwords), else its page's.
   The semi-transparency rate of a textured polygon is bits 5-6 of its TSB;
   an untextured one has the rate of its page (psxtex[texture].abr), since
   a file does not say which the console would use. */
struct Poly;
int PolyTSB(const Poly *p);
int PolyCBA(const Poly *p);


/* Loading images into pages (images.cpp). LoadTexture picks the loader by the
   extension of the file name (".TIM", ".BMP", ".PCX" in any case); the path
   is used and left as given, and the page's name becomes its full path.
   Returns 0 loaded, 1 extension not recognised, 5 the file cannot be read
   (missing, no regular file, damaged, cut short, or a name too long for the
   page), and for a TIM also 8 not a TIM, 6 colour mode not supported. A
   failed load leaves the page as it was. */
int LoadTexture(const char *path, int page);

/* texwhy: why the last image load failed, in words for the status line
   ("BMP header kind not supported!"); LoadTexture empties it first and every
   failure fills it. */
extern char texwhy[80];

/* LoadTIM: a PlayStation TIM into page, or, when the placement question is
   answered so, into the slot of the image's own VRAM position, which then
   becomes the current page. Result codes as LoadTexture (tim.cpp). */
int LoadTIM(const char *path, int page);

/* asktimslot: the placement question, asked of every TIM once it has been
   read whole: number is the console page of its VRAM position, slot the
   editor's slot of that page (-1 when the position lies outside VRAM, which
   has none: the TIM then loads into page whatever the answer), page the
   page it was asked to load into. Non-zero loads it into slot. The shell
   asks the user; NULL (a program without one) loads into page. */
extern int (*asktimslot)(int number, int slot, int page);

/* SavePageImage: the 256 x 256 page as a BMP or PCX picture, or as a TIM
   (SaveTIM with the page's own placement), by the extension, through the
   safe writer. Returns 0, 1 for another extension, 5 when the file cannot
   be written (the old file then stays as it was). */
int SavePageImage(const char *path, int page);

/* SaveTIM: page as a TIM in the mode of place (the page's own record when
   NULL), with its VRAM and CLUT placement. A page loaded from a TIM of that
   mode gives back the file's blocks unchanged but for the placement; a
   palette picture keeps its palette's order; anything else becomes the
   console's colours of its texels, through a palette of at most 16 or 256
   entries for 4- and 8-bit with the transparent 0x0000 at index 0 (tim.cpp).
   Returns 0, or 5 when the file cannot be written (the old file then stays
   as it was) or the page does not exist. */
int SaveTIM(const char *path, int page, const TexturePage *place);

/* PageIndexed: the page's picture (w x h of its source) as entries (16 or
   256) palette colours and an index per texel, row-major, as a 4- or 8-bit
   TIM saves it: a palette picture keeps its palette's order where its
   indices fit, anything else goes through PagePalette. Returns 0, or -1
   when the palette could not be made (tim.cpp). */
int PageIndexed(int page, int entries, unsigned short *colour, unsigned char *index);

/* BuildVram: the console's VRAM (1024 x 512 words, y * 1024 + x) as the 16
   pages would fill it: every page that holds a picture written at its
   placement in its colour mode, 4- and 8-bit ones as indices with their
   CLUT at the page's CLUT position, a TIM's own blocks as they were read;
   what pages share, the later page holds. Positions wrap at the VRAM's
   edges. Everything else is 0 (vram.cpp). */
void BuildVram(unsigned short *vram);

/* PagePalette: the console values of a page's w x h texels (row-major) as
   entries (16 or 256) palette colours and an index per texel: colour 0 is
   0x0000, the transparent texels' index; the others are the values
   themselves when they fit, else quantised with libimagequant (STP 0)
   (palette.cpp). Returns the palette entries used. */
int PagePalette(const unsigned short *values, int w, int h, int entries, unsigned short *colour,
                unsigned char *index);

/* Texture lists (texlist.cpp): one image name a line, a page a line in page
   order, "null" for a page without image. Relative names (also DOS ones, with
   backslashes or a drive letter) are found from the list's own folder.
   LoadTextureList returns 0, or 5 when the list cannot be read; listmissed
   then counts the names it could not load. SaveTextureList returns 0, or 5
   when the list cannot be written (the old list then stays as it was). */
extern int listmissed;
int LoadTextureList(const char *path);
int SaveTextureList(const char *path);

#endif
