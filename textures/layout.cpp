// Where the pages lie in VRAM: their images and CLUTs as areas of words, the frame buffers, and what overlaps what.
#include <stdio.h>
#include <string.h>
#include "textures.h"

VramRect framebuffers[NUMFRAMEBUFFERS] = {{0, 0, 320, 240}, {0, 240, 320, 240}};

static const VramRect startframes[NUMFRAMEBUFFERS] = {{0, 0, 320, 240}, {0, 240, 320, 240}};

void DefaultFrameBuffers(void)
{
   memcpy(framebuffers, startframes, sizeof(framebuffers));
}

int DefaultFrameBuffersSet(void)
{
   return memcmp(framebuffers, startframes, sizeof(framebuffers)) == 0;
}


// Whether the page's picture has a texel drawn; kept by the picture's number, as a scan is 64K bytes.
static int HasTexels(int page)
{
   static unsigned seen[NUMTEXPAGES];
   static int drawn[NUMTEXPAGES];
   static int known[NUMTEXPAGES];
   unsigned serial = pagesource[page].serial;
   if (!known[page] || seen[page] != serial) {
      const unsigned char *m = texmask[page];
      int any = 0;
      for (int i = 0; i < 256 * 256 && !any; i++)
         any = !(m[i] & TEXEL_CLEAR);
      drawn[page] = any;
      seen[page] = serial;
      known[page] = 1;
   }
   return drawn[page];
}

int PageHoldsImage(int page)
{
   if (page < 0 || page >= NUMTEXPAGES || !tim[page])
      return 0;
   return strcmp(psxtex[page].name, "null") != 0 || HasTexels(page);
}


/* KeptBlockSize: the width and height a kept TIM block gives, its height
   held to the words the block holds. 0 when there is no such block. */
static int KeptBlockSize(const unsigned char *block, long bytes, int *w, int *h)
{
   if (!block || bytes < 12)
      return 0;
   *w = (int)BlockU16(block + 8);
   *h = (int)BlockU16(block + 10);
   long words = (bytes - 12) / 2;
   if (*w > 0 && (long)*w * *h > words)
      *h = (int)(words / *w);
   return 1;
}

/* AreasOf: the words page's image and CLUT take when placed as t says: a
   TIM's blocks at their own size while the page keeps the TIM's mode, any
   other picture as the mode makes it (a CLUT of one row of 16 or 256). */
static void AreasOf(int page, const TexturePage *t, VramRect *image, VramRect *clut)
{
   *image = VramRect{t->vramx, t->vramy, 0, 0};
   *clut = VramRect{t->clutx, t->cluty, 0, 0};
   if (!PageHoldsImage(page))
      return;
   const PageSource *s = &pagesource[page];
   int mode = PageTimMode(t->mode), w, h;
   if (s->timmode == mode && KeptBlockSize(s->imageblock, s->imagebytes, &w, &h)) {
      image->w = w;
      image->h = h;
   } else {
      int per = PageTexelsPerWord(mode);
      image->w = (s->w + per - 1) / per;
      image->h = s->h;
   }
   if (mode == 2)
      return;
   if (s->timmode == mode && KeptBlockSize(s->clutblock, s->clutbytes, &w, &h) && w > 0 && h > 0) {
      clut->w = w;
      clut->h = h;
   } else {
      clut->w = mode == 9 ? 256 : 16;
      clut->h = 1;
   }
}

VramRect PageImageArea(int page)
{
   VramRect image, clut;
   AreasOf(page, &psxtex[page], &image, &clut);
   return image;
}

VramRect PageClutArea(int page)
{
   VramRect image, clut;
   AreasOf(page, &psxtex[page], &image, &clut);
   return clut;
}

int PageClutRows(int page)
{
   VramRect c = PageClutArea(page);
   return c.w > 0 && c.h > 1 ? c.h : 1;
}

int PageTexelSize(int page, int *w, int *h)
{
   VramRect a = PageImageArea(page);
   *w = a.w * PageTexelsPerWord(psxtex[page].mode);
   *h = a.h;
   return a.w > 0 && a.h > 0;
}

int PageCrossesWindow(int page)
{
   int w, h, du, dv;
   if (!PageTexelSize(page, &w, &h))
      return 0;
   PageOffset(&psxtex[page], &du, &dv);
   return du + w > 256 || dv + h > 256;
}

void PageOwnPlacement(int page, TexturePage *own)
{
   *own = psxtex[page];
   const PageSource *s = &pagesource[page];
   own->abr = 0;
   if (s->timmode && s->imageblock && s->imagebytes >= 12) {
      own->vramx = (int)BlockU16(s->imageblock + 4);
      own->vramy = (int)BlockU16(s->imageblock + 6);
      own->mode = s->timmode;
      own->clutx = 0;
      own->cluty = 480;
      if (s->clutblock && s->clutbytes >= 12) {
         own->clutx = (int)BlockU16(s->clutblock + 4);
         own->cluty = (int)BlockU16(s->clutblock + 6);
      }
      return;
   }
   TexturePage start;
   StartPlacement(page, &start);
   own->vramx = start.vramx;
   own->vramy = start.vramy;
   own->clutx = start.clutx;
   own->cluty = start.cluty;
   own->mode = start.mode;
}

int SamePlacement(const TexturePage *a, const TexturePage *b)
{
   return a->vramx == b->vramx && a->vramy == b->vramy && a->clutx == b->clutx && a->cluty == b->cluty &&
          PageBits(a->mode) == PageBits(b->mode) && a->abr == b->abr;
}

int VramItems(VramItem *items)
{
   int n = 0;
   for (int page = 0; page < NUMTEXPAGES; page++) {
      if (!PageHoldsImage(page))
         continue;
      VramRect image, clut;
      AreasOf(page, &psxtex[page], &image, &clut);
      items[n++] = VramItem{VRAM_IMAGE, page, image};
      if (clut.w > 0 && clut.h > 0)
         items[n++] = VramItem{VRAM_CLUT, page, clut};
   }
   for (int i = 0; i < NUMFRAMEBUFFERS; i++)
      if (framebuffers[i].w > 0 && framebuffers[i].h > 0)
         items[n++] = VramItem{VRAM_FRAME, i, framebuffers[i]};
   return n;
}

void VramItemName(const VramItem *item, char *buf, int size)
{
   if (item->kind == VRAM_FRAME)
      snprintf(buf, size, "frame buffer %d", item->index + 1);
   else
      snprintf(buf, size, "page %d's %s", item->index, item->kind == VRAM_IMAGE ? "image" : "CLUT");
}

/* Parts: an area as the rectangles inside VRAM it covers, wrapping round
   the right and bottom edges as the console's transfers do. Returns how
   many (0 for an empty area). */
static int Parts(VramRect a, VramRect part[4])
{
   if (a.w <= 0 || a.h <= 0)
      return 0;
   int w = a.w < VRAMW ? a.w : VRAMW, h = a.h < VRAMH ? a.h : VRAMH;
   int x = ((a.x % VRAMW) + VRAMW) % VRAMW, y = ((a.y % VRAMH) + VRAMH) % VRAMH;
   int xs[2][2] = {{x, x + w < VRAMW ? w : VRAMW - x}, {0, x + w - VRAMW}};
   int ys[2][2] = {{y, y + h < VRAMH ? h : VRAMH - y}, {0, y + h - VRAMH}};
   int n = 0;
   for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++)
         if (xs[i][1] > 0 && ys[j][1] > 0)
            part[n++] = VramRect{xs[i][0], ys[j][0], xs[i][1], ys[j][1]};
   return n;
}

// Whether two areas share a word; where, the first shared rectangle.
static int Overlap(VramRect a, VramRect b, VramRect *where)
{
   VramRect pa[4], pb[4];
   int na = Parts(a, pa), nb = Parts(b, pb);
   for (int i = 0; i < na; i++)
      for (int j = 0; j < nb; j++) {
         int x0 = pa[i].x > pb[j].x ? pa[i].x : pb[j].x, y0 = pa[i].y > pb[j].y ? pa[i].y : pb[j].y;
         int x1 = pa[i].x + pa[i].w < pb[j].x + pb[j].w ? pa[i].x + pa[i].w : pb[j].x + pb[j].w;
         int y1 = pa[i].y + pa[i].h < pb[j].y + pb[j].h ? pa[i].y + pa[i].h : pb[j].y + pb[j].h;
         if (x0 < x1 && y0 < y1) {
            *where = VramRect{x0, y0, x1 - x0, y1 - y0};
            return 1;
         }
      }
   return 0;
}

static int SameArea(VramRect a, VramRect b)
{
   return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Whether the CLUT words of two pages are the same: then one CLUT at one place serves both.
static int SameClutWords(int a, int b)
{
   PageWordsOf wa, wb;
   PageWords(a, &wa);
   PageWords(b, &wb);
   return wa.cw == wb.cw && wa.ch == wb.ch && wa.clut && wb.clut &&
          memcmp(wa.clut, wb.clut, sizeof(unsigned short) * wa.cw * wa.ch) == 0;
}

// Whether two items overlapping is no mistake: frame buffers among themselves, one CLUT shared.
static int MayShare(const VramItem *a, const VramItem *b)
{
   if (a->kind == VRAM_FRAME && b->kind == VRAM_FRAME)
      return 1;
   return a->kind == VRAM_CLUT && b->kind == VRAM_CLUT && SameArea(a->area, b->area) &&
          SameClutWords(a->index, b->index);
}

static int PastEdge(VramRect a)
{
   return a.x + a.w > VRAMW || a.y + a.h > VRAMH;
}

int VramProblems(VramProblem *out, int max)
{
   VramItem items[MAXVRAMITEMS];
   int n = VramItems(items), count = 0;
   auto add = [&](int kind, const VramItem &a, const VramItem &b, VramRect where) {
      if (count < max)
         out[count] = VramProblem{kind, a, b, where};
      count++;
   };
   for (int i = 0; i < n; i++) {
      const VramItem &a = items[i];
      if (a.kind == VRAM_IMAGE && PageCrossesWindow(a.index))
         add(PROBLEM_WINDOW, a, a, a.area);
      if (a.kind != VRAM_FRAME && PastEdge(a.area))
         add(PROBLEM_EDGE, a, a, a.area);
      if (a.kind == VRAM_CLUT && a.area.x % 16 != 0)
         add(PROBLEM_CLUTX, a, a, a.area);
      for (int j = i + 1; j < n; j++) {
         VramRect where;
         if (Overlap(a.area, items[j].area, &where) && !MayShare(&a, &items[j]))
            add(PROBLEM_OVERLAP, a, items[j], where);
      }
   }
   return count;
}

void VramProblemText(const VramProblem *p, char *buf, int size)
{
   char a[32], b[32];
   VramItemName(&p->a, a, sizeof(a));
   VramItemName(&p->b, b, sizeof(b));
   switch (p->kind) {
   case PROBLEM_OVERLAP:
      snprintf(buf, size, "%s over %s", a, b);
      break;
   case PROBLEM_WINDOW:
      snprintf(buf, size, "%s crosses its texture page", a);
      break;
   case PROBLEM_EDGE:
      snprintf(buf, size, "%s runs off VRAM", a);
      break;
   default:
      snprintf(buf, size, "%s at x %d: not a multiple of 16", a, p->a.area.x);
      break;
   }
}

int VramProblemsText(char *buf, int size)
{
   VramProblem p[MAXVRAMPROBLEMS];
   int n = VramProblems(p, MAXVRAMPROBLEMS);
   buf[0] = '\0';
   int used = 0;
   for (int i = 0; i < n && i < MAXVRAMPROBLEMS && used < size - 1; i++) {
      char one[80];
      VramProblemText(&p[i], one, sizeof(one));
      used += snprintf(buf + used, size - used, "%s%s", i ? "; " : "", one);
   }
   return n;
}

// Whether the CLUT of another page at the same place holds the same words as clutwords.
static int SharesClut(const VramItem *t, VramRect clut, const unsigned short *clutwords)
{
   if (t->kind != VRAM_CLUT || !clutwords || !SameArea(t->area, clut))
      return 0;
   PageWordsOf w;
   PageWords(t->index, &w);
   return w.clut && w.cw == clut.w && w.ch == clut.h &&
          memcmp(w.clut, clutwords, sizeof(unsigned short) * clut.w * clut.h) == 0;
}

int AreasClash(int page, VramRect image, VramRect clut, const unsigned short *clutwords, int frames, VramItem *with,
               int *what)
{
   VramItem items[MAXVRAMITEMS];
   int n = VramItems(items);
   VramRect where;
   if (Overlap(image, clut, &where)) {
      *with = VramItem{VRAM_IMAGE, page, image};
      *what = VRAM_CLUT;
      return 1;
   }
   for (int i = 0; i < n; i++) {
      const VramItem &t = items[i];
      if (t.kind == VRAM_FRAME ? !frames : t.index == page)
         continue;
      int overimage = Overlap(image, t.area, &where);
      if (overimage || (Overlap(clut, t.area, &where) && !SharesClut(&t, clut, clutwords))) {
         *with = t;
         *what = overimage ? VRAM_IMAGE : VRAM_CLUT;
         return 1;
      }
   }
   return 0;
}

// The page's CLUT words as they would be at place's depth: its own now, or none known at another.
static const unsigned short *ClutWordsAt(int page, const TexturePage *place)
{
   if (PageBits(place->mode) != PageBits(psxtex[page].mode))
      return NULL;
   PageWordsOf w;
   PageWords(page, &w);
   return w.clut;
}

int PlacementClash(int page, const TexturePage *place, int frames, VramItem *with, int *what)
{
   VramRect image, clut;
   AreasOf(page, place, &image, &clut);
   return AreasClash(page, image, clut, ClutWordsAt(page, place), frames, with, what);
}

/* Taken: every part of the other pages' images and CLUTs and of the frame
   buffers, and of the areas given (the page's own that stay), as the
   rectangles PlaceInVram must keep clear. Returns how many. */
static int Taken(int page, const VramRect *stay, int nstay, VramRect *taken, int max)
{
   VramItem items[MAXVRAMITEMS];
   int n = VramItems(items), k = 0;
   for (int i = 0; i < n + nstay; i++) {
      if (i < n && items[i].kind != VRAM_FRAME && items[i].index == page)
         continue;
      VramRect part[4];
      int np = Parts(i < n ? items[i].area : stay[i - n], part);
      for (int j = 0; j < np && k < max; j++)
         taken[k++] = part[j];
   }
   return k;
}

int FreeAreas(int page, VramRect *image, VramRect *clut, int texels)
{
   VramItem with;
   int what;
   VramRect none = {0, 0, 0, 0}, where;
   // Which of the two must move: each tried alone against the rest.
   int moveimage = AreasClash(page, *image, none, NULL, 1, &with, &what);
   int moveclut = clut->w > 0 && AreasClash(page, none, *clut, NULL, 1, &with, &what);
   if (!moveimage && !moveclut) {
      if (!Overlap(*image, *clut, &where))
         return 0;
      moveclut = 1;
   }
   VramRect stay[2] = {};
   int nstay = 0;
   if (!moveimage)
      stay[nstay++] = *image;
   if (!moveclut && clut->w > 0)
      stay[nstay++] = *clut;
   VramRect taken[4 * (MAXVRAMITEMS + 2)];
   int nt = Taken(page, stay, nstay, taken, (int)(sizeof(taken) / sizeof(taken[0])));
   VramBlock b[2];
   int nb = 0;
   if (moveimage)
      b[nb++] = VramBlock{image->w, image->h, 0, texels, -1, -1};
   if (moveclut)
      b[nb++] = VramBlock{clut->w, clut->h, 1, 1, -1, -1};
   if (PlaceInVram(b, nb, taken, nt) != 0)
      return -1;
   nb = 0;
   if (moveimage) {
      image->x = b[nb].x;
      image->y = b[nb++].y;
   }
   if (moveclut) {
      clut->x = b[nb].x;
      clut->y = b[nb].y;
   }
   return 0;
}

int FreePlacement(int page, TexturePage *place)
{
   VramRect image, clut;
   AreasOf(page, place, &image, &clut);
   if (FreeAreas(page, &image, &clut, PageTexelsPerWord(place->mode)) != 0)
      return -1;
   place->vramx = image.x;
   place->vramy = image.y;
   place->clutx = clut.x;
   place->cluty = clut.y;
   return 0;
}

int FreeVramPlace(int w, int h, int clut, int texels, int *x, int *y)
{
   VramRect taken[4 * MAXVRAMITEMS];
   int nt = Taken(-1, NULL, 0, taken, (int)(sizeof(taken) / sizeof(taken[0])));
   VramBlock b = {w, h, clut, texels, -1, -1};
   if (PlaceInVram(&b, 1, taken, nt) != 0)
      return -1;
   *x = b.x;
   *y = b.y;
   return 0;
}
