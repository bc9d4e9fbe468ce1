// The 16 texture pages, their PlayStation VRAM placement, and texture loading.
#ifndef VYK_TEXTURES_H
#define VYK_TEXTURES_H

#include <limits.h>
#include <allegro.h>
#include "fit.h"

#define NUMTEXPAGES 16

struct TexturePage {
   char name[PATH_MAX];   // full path of the image file last loaded, "null" when none
   int vramx;       // VRAM x of the image, 0 .. 1023: anywhere in its console page (PageNumberOf)
   int vramy;       // VRAM y of the image, 0 .. 511
   int imagew;      // width in 16-bit VRAM units, as the TIM gives it
   int imageh;      // height in lines
   int clutx;       // VRAM x of the CLUT's first row, a multiple of 16 to be addressed
   int cluty;       // VRAM y of its first row; a TIM's further rows follow below it
   int mode;        // 8 (and 0) 4-bit, 9 8-bit, 2 15-bit direct
   int abr;         // semi-transparency mode 0..3
   int imported;    // 1: filled by the import of the model in the editor, and free again with it; 0 otherwise
};

extern TexturePage psxtex[NUMTEXPAGES];
extern BITMAP *tim[NUMTEXPAGES];   // 256 x 256 page bitmaps
extern BITMAP *tim_map;            // 384 x 24 thumbnail strip
extern int currtex;                // the current page, 0..15
extern int clut[256][3];           // the last TIM's CLUT: red, green, blue 0..248; black past its entries

void InitTexturePages(void);       // start-up placement numbers of the 16 pages and frame buffers, every texel clear, nothing kept
void StartPlacement(int page, TexturePage *t);   // the record of page as the editor starts: "null", its start-up place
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
   unsigned serial;             // another number after every change of the picture: the words made of it follow
};
extern PageSource pagesource[NUMTEXPAGES];
void ForgetPageSource(int page);   // nothing kept: the page saves from its bitmap and mask
void ClearPage(int page);          // the page black, every texel clear, nothing kept (its placement stays)
void PageChanged(int page);        // its picture was drawn anew (by a loader or an import): its console words with it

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

/* ----------------------------------------------------------------------
   Where a page lies in VRAM (layout.cpp). Its image lies at (vramx, vramy),
   anywhere in VRAM; the console page that addresses it is the 64 x 256
   one that position falls in (0 .. 31, 16 across and 2 down), and the
   page's texels count from the image's corner: on the console texel
   (u, v) of the page is (u, v) plus the image's offset in that console
   page. Its CLUT holds one row of 16 or 256 colours or, from a TIM, as
   many rows as the TIM gives, one below the other; a polygon chooses one.
   ---------------------------------------------------------------------- */
int VramPageNumber(int x, int y);           // the console page (0..31 inside VRAM) of a VRAM position
int PageSlot(int number);                   // the editor's slot 0..15 of a page number
int PageBits(int mode);                     // the texel depth of a page mode: 4 (modes 0 and 8), 8 (9) or 15 (2)
int PageTexelsPerWord(int mode);            // texels in one VRAM word: 4, 2 or 1
int PageTimMode(int mode);                  // the TIM mode of a page mode: 8, 9 or 2 (the dialog's 0 is 8)
// BlockU16: the little-endian word at b of a TIM block kept in memory.
static inline unsigned BlockU16(const unsigned char *b) { return b[0] | (b[1] << 8); }
int PageNumberOf(const TexturePage *t);     // the console page of its image's position
void PageOffset(const TexturePage *t, int *du, int *dv);   // texels from that console page's corner to the image's
int PageTSB(const TexturePage *t);          // the texture page word of a page, 16 bits
int PageCBA(const TexturePage *t);          // the CLUT word of its first CLUT row, 16 bits
int ClutWord(int x, int y);                 // the CLUT word of a CLUT row at (x, y)
int PageHoldsImage(int page);               // a name, or a texel drawn: slots without either count nowhere
VramRect PageImageArea(int page);           // the VRAM words its image takes; w = h = 0 when it holds none
VramRect PageClutArea(int page);            // the words of its CLUT rows; w = 0 when it has none (15-bit, no image)
int PageClutRows(int page);                 // the CLUT rows a polygon on it can choose: 1 or more
int PageTexelSize(int page, int *w, int *h);   // its image's size in texels; 0 when it holds none
int PageCrossesWindow(int page);            // its texels reach past the 256 x 256 of its console page
/* PageOwnPlacement: where loading the page's name alone puts it: a TIM's
   page at the TIM's own positions and mode, any other at the start-up
   placement of its slot; the rate 0. What a texture list must say beyond
   its names is what differs from this. */
void PageOwnPlacement(int page, TexturePage *own);
int SamePlacement(const TexturePage *a, const TexturePage *b);   // image, CLUT, depth and rate alike
int PictureUnits(int w, int mode);          // the 16-bit VRAM units a row of w pixels takes in a colour mode

/* The display's frame buffers: the part of VRAM the console draws into,
   which no image or CLUT may share. A buffer of no width or height is none. */
#define NUMFRAMEBUFFERS 2
extern VramRect framebuffers[NUMFRAMEBUFFERS];   // two 320 x 240 at (0, 0) and (0, 240) at start-up
void DefaultFrameBuffers(void);
int DefaultFrameBuffersSet(void);           // non-zero while they are the start-up ones

/* What the VRAM holds, item by item: every page's image and CLUT (of the
   pages that hold an image) and the frame buffers. */
enum { VRAM_IMAGE, VRAM_CLUT, VRAM_FRAME };
struct VramItem {
   int kind;          // VRAM_IMAGE, VRAM_CLUT, VRAM_FRAME
   int index;         // the page, or the frame buffer
   VramRect area;     // its words; an area past VRAM's right or bottom edge wraps round, as the console's transfers do
};
#define MAXVRAMITEMS (2 * NUMTEXPAGES + NUMFRAMEBUFFERS)
int VramItems(VramItem *items);             // all of them, images, CLUTs, then frame buffers; returns how many
void VramItemName(const VramItem *item, char *buf, int size);   // "page 3's image", "frame buffer 1"

/* The classic mistakes: two items over each other (identical CLUTs at one
   place are one CLUT shared, no mistake; two frame buffers may overlap),
   an image whose texels cross its console page's 256-texel window, an item
   running past VRAM's edge, a CLUT whose x its CLUT word cannot hold. */
enum { PROBLEM_OVERLAP, PROBLEM_WINDOW, PROBLEM_EDGE, PROBLEM_CLUTX };
struct VramProblem {
   int kind;          // PROBLEM_...
   VramItem a, b;     // the item, and for an overlap the other one
   VramRect where;    // the words concerned: the overlap, or the item
};
#define MAXVRAMPROBLEMS 64
int VramProblems(VramProblem *out, int max);   // the problems, at most max of them stored; returns how many there are
void VramProblemText(const VramProblem *p, char *buf, int size);   // "page 3's image over frame buffer 1"
int VramProblemsText(char *buf, int size);  // all of them on one line ("" for none); returns how many

/* PlacementClash: whether page's image or CLUT, placed as place says,
   would overlap another page's image or CLUT (an identical CLUT at the
   same place excepted), with frames set also a frame buffer, or its own
   CLUT its own image: 1 with the first such item in *with and in *what
   which of the two (VRAM_IMAGE, VRAM_CLUT) overlaps it; else 0. */
int PlacementClash(int page, const TexturePage *place, int frames, VramItem *with, int *what);
/* AreasClash, FreeAreas: the same for areas given (a TIM being read, not
   yet on its page), clutwords its CLUT's words (NULL: shared with none);
   FreeAreas moves the areas that clash, texels the image's texels a word. */
int AreasClash(int page, VramRect image, VramRect clut, const unsigned short *clutwords, int frames, VramItem *with,
               int *what);
int FreeAreas(int page, VramRect *image, VramRect *clut, int texels);
/* FreePlacement: place with the image and CLUT of page moved where they
   overlap nothing of another page nor a frame buffer (PlaceInVram): the
   image within one console page, the CLUT on a row of its own. What is
   free already stays. Returns 0, or -1 when VRAM has no room for it. */
int FreePlacement(int page, TexturePage *place);
/* FreeVramPlace: the first free place for a block of w x h words (with
   clut a CLUT, else an image of texels a word) outside every page's image
   and CLUT and the frame buffers. Returns 0 with *x, *y, or -1. */
int FreeVramPlace(int w, int h, int clut, int texels, int *x, int *y);

/* ----------------------------------------------------------------------
   The console's VRAM (vram.cpp): 1024 x 512 words, y * 1024 + x, as the
   pages fill it: each page that holds an image writes its image words at
   its image's place and its CLUT rows at theirs, a TIM's own words as it
   was read, any other picture made into words of its page's mode (a
   palette of 16 or 256 colours for 4- and 8-bit). What pages share, the
   later page holds, as the console would after loading them in order;
   what lies past an edge wraps round.
   ---------------------------------------------------------------------- */
const unsigned short *Vram(void);           // the VRAM as the pages now fill it, made again when one changed
void BuildVram(unsigned short *vram);       // a copy of it, VRAMW x VRAMH words
unsigned VramSerial(void);                  // another number whenever the VRAM was made again

/* PageWords: the words page's image and CLUT are in VRAM, w x h image
   words and cw x ch CLUT words (cw 0 for 15-bit), row-major; image NULL
   when it holds none. Valid until the page changes. */
struct PageWordsOf {
   int w, h;
   const unsigned short *image;
   int cw, ch;
   const unsigned short *clut;
};
void PageWords(int page, PageWordsOf *out);

/* FillPageFromTim: page filled from a TIM's blocks (mode 8, 9 or 2, the
   blocks its own from now on), drawn through the first CLUT row, placed
   where the blocks say (tim.cpp). */
void FillPageFromTim(int page, int mode, unsigned long flags, unsigned char *clutblock, long clutbytes,
                     unsigned char *imageblock, long imagebytes);

/* PutPageImage: a picture made elsewhere (an import fitted to the console)
   into page as a TIM of it would load: bits 4 or 8 with w x h indices and
   rows CLUT rows of colours console colours each (row after row), or 15
   with w x h console values (colour NULL), the image at (x, y) and the CLUT
   rows at (clutx, cluty) and below; named name. For 4 and 8 bits values,
   when given, is what each texel shows (through the row its part of the
   page is drawn with), and the page view draws that. Returns 0, or -1 (the
   page as it was) for a size, depth or place VRAM cannot hold, or no memory. */
int PutPageImage(int page, const char *name, int bits, int w, int h, const unsigned char *index,
                 const unsigned short *values, const unsigned short *colour, int colours, int rows, int x, int y,
                 int clutx, int cluty);

/* ----------------------------------------------------------------------
   A textured polygon as the console addresses it (polywords.cpp). It lies
   on a slot (its texture, 0..15) with texels of that slot's image counted
   from the image's corner, and the CLUT row it chose of the image
   (clutrow, held to the rows there are): its words, the page word (TSB)
   and CLUT word (CBA), are the slot's, worked out from where its image
   lies. A polygon read from a file whose words name no image the slots
   hold keeps those words (texwords), and its texels are those of the
   console page the words name, as the file gave them.
   ---------------------------------------------------------------------- */
struct Poly;
int PolyTSB(const Poly *p);                 // the page word it is drawn and saved with
int PolyCBA(const Poly *p);                 // the CLUT word
int PolyClutRow(const Poly *p);             // the CLUT row of its slot it is drawn with
void PolyUVOffset(const Poly *p, int *du, int *dv);   // its texels to the console page's: the image's offset, or 0
/* BindPolyWords: a polygon keeping a file's words (texwords) put onto the
   slot whose image and CLUT row give exactly those words, its texels moved
   to that image's, when one does (among several in one console page, the
   one all its texels lie on); 1 when it was. BindAllWords does it to every
   polygon: after a load, and whenever pages change. */
int BindPolyWords(Poly *p);
int BindAllWords(void);
/* KeepWordsOn: the textured polygons on page (-1: on any) whose image is
   about to go keep the words and console texels it gave them, so that
   what they address does not change with the pages; BindAllWords puts
   them onto an image that gives those words again. Returns how many. */
int KeepWordsOn(int page);
/* The panel's steps of the selected polygon, each returning 1 when it
   changed: StepPolyPage onto the next slot that holds an image, in the
   order of their console pages (a polygon keeping words, the next console
   page when no slot holds one); StepPolyMode reads it at the next depth
   (keeping words, unless the slot's image is at that depth); StepPolyClut
   its next CLUT row. */
int StepPolyPage(Poly *p);
int StepPolyMode(Poly *p);
int StepPolyClut(Poly *p);

/* PolyTexture: what the views texture a polygon with: its slot's page and
   mask when it is drawn through the slot's first CLUT row, else a picture
   of its texels through its own CLUT row or, keeping a file's words, of
   the console page they name as VRAM holds it, made when first asked and
   kept while nothing changes. The texels count as its texture vertices do.
   NULL bitmap when there is no memory: the slot's page then. */
void PolyTexture(const Poly *p, BITMAP **bmp, const unsigned char **mask);

/* Loading images into pages (images.cpp). LoadTexture picks the loader by the
   extension of the file name (".TIM", ".BMP", ".PCX" in any case); the path
   is used and left as given, and the page's name becomes its full path.
   Returns 0 loaded, 1 extension not recognised, 5 the file cannot be read
   (missing, no regular file, damaged, cut short, or a name too long for the
   page), and for a TIM also 8 not a TIM, 6 colour mode not supported, 10
   not loaded as the user answered (asktimplace). A failed load leaves the
   page as it was. */
int LoadTexture(const char *path, int page);

/* texwhy: why the last image load failed, in words for the status line
   ("BMP header kind not supported!"); LoadTexture empties it first and every
   failure fills it. */
extern char texwhy[80];

/* LoadTIM: a PlayStation TIM into page, at the VRAM positions its blocks
   give (inside VRAM, or it is refused with 5), with every CLUT row it has.
   Result codes as LoadTexture, and 10 when the question below was answered
   so (tim.cpp). */
int LoadTIM(const char *path, int page);

/* OpenPicture: the picture file at path opened for page, its full path
   (PATH_MAX bytes) into name; 0, or 5 with the reason logged (kind names
   the file: "TIM", "Texture") and in texwhy (tim.cpp). */
struct ByteIn;
int OpenPicture(const char *path, int page, const char *kind, char *name, ByteIn *in);

/* asktimplace: the question asked of a TIM, once it has been read whole,
   when its image or CLUT where the TIM puts them would cover another
   page's image or CLUT: page the page it loads into, covered what it would
   cover ("page 5's image"), own where the TIM puts it, free a placement
   where it covers nothing (NULL when VRAM has no room for it). Returns
   TIMPLACE_OWN, TIMPLACE_FREE or TIMPLACE_NOT (not loaded: 10). The shell
   asks the user; NULL (a program without one, and while a list loads,
   whose placement comes after) loads it where the TIM says. */
enum { TIMPLACE_OWN, TIMPLACE_FREE, TIMPLACE_NOT };
extern int (*asktimplace)(int page, const char *covered, const TexturePage *own, const TexturePage *free);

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


/* PagePalette: the console values of a page's w x h texels (row-major) as
   entries (16 or 256) palette colours and an index per texel: colour 0 is
   0x0000, the transparent texels' index; the others are the values
   themselves when they fit, else quantised with libimagequant (STP 0)
   (palette.cpp). Returns the palette entries used. */
int PagePalette(const unsigned short *values, int w, int h, int entries, unsigned short *colour,
                unsigned char *index);

/* Texture lists (texlist.cpp): one image name a line, a page a line in page
   order, "null" for a page without image; then, where the user placed a
   page otherwise than its file alone puts it, a line "page N image X Y
   clut X Y bits B rate R", and "framebuffers" with the two buffers' x, y,
   width and height when they are not the start-up ones. Relative names
   (also DOS ones, with backslashes or a drive letter) are found from the
   list's own folder. LoadTextureList returns 0, or 5 when the list cannot
   be read (nothing changed then); listmissed then counts the names it
   could not load. SaveTextureList returns 0, or 5 when the list cannot be
   written (the old list then stays as it was). */
extern int listmissed;
int LoadTextureList(const char *path);
int SaveTextureList(const char *path);

/* The pages an import filled, saved beside the model: ImportedPageFiles
   gives, for a model saved at model (ship.TMD), the TIM of each such page
   that holds a picture (tims[i], "ship_p3.TIM", "" for the others; the
   extension in the case of the model's) and the list beside them (list,
   "ship.LST"), and returns how many TIMs there are. SaveImportedPages
   writes them, each through the safe writer in its page's own mode and
   placement, and the list naming them as they lie beside it (with the
   placement lines the list needs); each page is named by its TIM from
   then on. Returns 0 (also with none to write), or 5 (why in texwhy). */
int ImportedPageFiles(const char *model, char tims[NUMTEXPAGES][PATH_MAX], char *list, int size);
int SaveImportedPages(const char *model);

#endif
