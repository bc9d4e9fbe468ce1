// Pictures made ready for the console: scaled to a page, turned into 4-, 8- or 16-bit texels with their CLUTs, packed onto shared pages, and placed in VRAM.
#ifndef VYK_FIT_H
#define VYK_FIT_H

#define FITSIDE 256                 // a page holds at most this many texels a side
#define FITMAXPICTURE 8192          // the largest picture side taken, as the decoders have it
#define VRAMW 1024                  // the console's VRAM, in 16-bit words
#define VRAMH 512                   // and rows

/* DecodeRGBA: a picture file's bytes[0 .. size - 1], whatever kind its
   bytes say it is (PNG, JPG, TGA, BMP, GIF, PSD, PNM: what stb_image
   reads), as w x h pixels of 8-bit red, green, blue, alpha, row-major, top
   row first; at most FITMAXPICTURE a side, the one bound every picture
   meets. Returns the pixels (FreeRGBA frees them), or NULL with why in
   words for the status line (decode.cpp). ReadRGBA does the same for the
   file at path. */
unsigned char *DecodeRGBA(const unsigned char *bytes, long size, int *w, int *h, const char **why);
unsigned char *ReadRGBA(const char *path, int *w, int *h, const char **why);
void FreeRGBA(unsigned char *rgba);

extern const char *const notapicture;   // DecodeRGBA's why for bytes that are no picture it knows

/* ScaleRGBA: w x h pixels of 8-bit red, green, blue, alpha scaled to fw x
   fh into out, the colours weighed by their alpha (the same when the size
   is); 0, or -1 when memory runs out. */
int ScaleRGBA(const unsigned char *rgba, int w, int h, unsigned char *out, int fw, int fh);

/* FitSize: the size a w x h picture is scaled to so that the whole of it
   fits maxw x maxh: its shape kept, never enlarged, at least 1 x 1. */
void FitSize(int w, int h, int maxw, int maxh, int *fw, int *fh);

struct FittedPicture {
   int w, h;                                 // its size in texels, 1 .. FITSIDE each
   int bits;                                 // 4, 8 or 16
   int colours;                              // the CLUT's entries used, up to 16 or 256; 0 for 16 bits
   unsigned short clut[256];                 // console colours; [0] is 0x0000 whenever a texel is transparent
   unsigned char index[FITSIDE * FITSIDE];   // its CLUT entry per texel, w x h row-major (4 and 8 bits)
   unsigned short value[FITSIDE * FITSIDE];  // what the console shows of each texel, at every depth
};

/* FitPicture: a w x h picture (8-bit red, green, blue, alpha per pixel,
   row-major, top row first) scaled to fit maxw x maxh (FitSize) and made
   into the console's texels. A pixel with alpha below half is the
   transparent 0x0000; any other is opaque, a black among them 0x8000.
   bits is 4, 8 or 16, or 0 to choose: 4 when the picture has 16 colours
   or fewer (the transparent one counted), else 8. For 4 and 8 bits the
   CLUT holds the picture's own colours when they fit, the transparent one
   first; else the opaque pixels are quantised by libimagequant to 15 or 255
   colours after the transparent 0x0000 at entry 0, dithered when dither is
   set. Returns 0, or -1 when a size or bits is none of those or memory
   runs out (out then says nothing). */
int FitPicture(const unsigned char *rgba, int w, int h, int maxw, int maxh, int bits, int dither,
               FittedPicture *out);

/* ExactPalette: the console values values[0 .. n - 1] as at most entries
   colours in the order they first appear, an index per value; with
   keepzero the transparent 0x0000 is entry 0, whether any value is, and
   takes no other place. Returns the entries used, or -1 when there are
   more colours than entries (palette.cpp). */
int ExactPalette(const unsigned short *values, int n, int entries, int keepzero, unsigned short *colour,
                 unsigned char *index);

/* QuantisePixels: the opaque pixels (alpha 255) of a w x h picture of 8-bit
   red, green, blue, alpha quantised by libimagequant to at most colours
   console colours (STP 0, a black 0x8000) in clut[1 ..], clut[0] being the
   transparent 0x0000 that every other pixel gets as its index; dither
   from 0 (none) to 1 (full). Returns the entries used, 0 counted, or -1
   (palette.cpp). */
int QuantisePixels(const unsigned char *rgba, int w, int h, int colours, float dither, unsigned short *clut,
                   unsigned char *index);

/* Pictures packed together on shared pages (an atlas), each with its own
   CLUT: the pieces of one depth, as the console reads a page at one. */
struct AtlasPiece {
   int w, h;      // its size in texels (in)
   int page;      // the atlas page it went to, from 0 (out)
   int x, y;      // its top-left texel on that page (out)
};

/* PackAtlas: pieces[0 .. n - 1] packed onto as few side x side pages as it
   can, none over another, tallest first, in rows across each page. Returns
   the pages used, or -1 (nothing placed) when a piece is larger than a
   page or no size at all. */
int PackAtlas(AtlasPiece *pieces, int n, int side);

/* AtlasTexel: a texel of a picture as a page of its own would hold it
   (0 .. 255 across the whole picture, as the import gives them) moved to
   where piece p lies, in whole texels of its atlas page. */
void AtlasTexel(const AtlasPiece *p, const float in[2], float out[2]);

/* Blocks placed in VRAM: images and CLUTs, around the frame buffers. */
struct VramRect {
   int x, y, w, h;   // in words and rows
};

struct VramBlock {
   int w, h;         // its size in words and rows (in)
   int clut;         // non-zero: a CLUT, at an x of a multiple of 16 on any row (in)
   int texels;       // an image's texels a word: 4, 2 or 1 (in)
   int x, y;         // where it went, -1 when it found no room (out)
};

/* PlaceInVram: blocks[0 .. n - 1] placed in VRAM outside the rectangles
   keep[0 .. nkeep - 1] (the frame buffers) and outside each other. An
   image goes where the texture page it starts in reaches all of it (the
   page of VramPageNumber): its rows within the 256 from the page's top
   (row 0 or 256), its texels within the 256 from the page's left (a
   multiple of 64 words). Images go first, the largest
   first, each at the first place page by page, top to bottom and left to
   right within one; CLUTs then from the bottom row up. Returns the blocks
   that found no room. */
int PlaceInVram(VramBlock *blocks, int n, const VramRect *keep, int nkeep);

#endif
