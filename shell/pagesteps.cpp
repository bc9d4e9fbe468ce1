// Texture pages in undo steps: the pages a load or "New" freed and filled, kept with its step.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "shell.h"
#include "../model/model.h"
#include "../textures/textures.h"

// Keeps whole copies of texture pages so that a change to them can be undone, redone or abandoned.
// A caller takes a PageSet before touching the pages, then hands it to PageChanges, which keeps
// just the pages that differ, or to PutPagesBack, which restores them. Both take over the set, so
// the caller must not use it afterwards. Undo and redo are one operation: copy and live page trade
// places, and the set then holds the other state.
#define PAGETEXELS (256 * 256)

// One page as it stood: the step's other side of it once the step is made.
struct PageCopy {
   int page;
   TexturePage rec;
   BITMAP *bmp;                        // owned; swapped with tim[page]
   unsigned char mask[PAGETEXELS];
   PageSource src;                     // its blocks owned
};

// Only the first count slots are valid; with one slot per page, a set taken page by page cannot
// overflow.
struct PageSet {
   int count;
   PageCopy copy[NUMTEXPAGES];
};

static unsigned char *Duplicate(const unsigned char *b, long n)
{
   if (b == NULL || n <= 0)
      return NULL;
   unsigned char *d = (unsigned char *)malloc(n);
   if (d)
      memcpy(d, b, n);
   return d;
}

// A page copied whole: NULL bitmap when there was no memory for it.
static void CopyPage(PageCopy *c, int page)
{
   c->page = page;
   c->rec = psxtex[page];
   BITMAP *b = tim[page];
   c->bmp = b ? create_bitmap_ex(bitmap_color_depth(b), b->w, b->h) : NULL;
   if (c->bmp)
      blit(b, c->bmp, 0, 0, 0, 0, b->w, b->h);
   memcpy(c->mask, texmask[page], sizeof(c->mask));
   // The struct assignment also copies the live block pointers, so both must be replaced by
   // duplicates, or FreeCopy would free memory the live page still uses.
   c->src = pagesource[page];
   c->src.clutblock = Duplicate(pagesource[page].clutblock, pagesource[page].clutbytes);
   c->src.imageblock = Duplicate(pagesource[page].imageblock, pagesource[page].imagebytes);
   if (!c->src.clutblock)
      c->src.clutbytes = 0;
   if (!c->src.imageblock)
      c->src.imagebytes = 0;
}

static void FreeCopy(PageCopy *c)
{
   if (c->bmp)
      destroy_bitmap(c->bmp);
   free(c->src.clutblock);
   free(c->src.imageblock);
}

static int SameBytes(const unsigned char *a, long na, const unsigned char *b, long nb)
{
   // Two empty blocks of equal length match without their pointers being looked at.
   return na == nb && (na <= 0 || (a && b && memcmp(a, b, na) == 0) || (!a && !b));
}

static int SameSource(const PageSource *a, const PageSource *b)
{
   return a->w == b->w && a->h == b->h && a->timmode == b->timmode && a->timflags == b->timflags &&
          a->palette == b->palette && a->colours == b->colours && a->bits == b->bits && a->kind == b->kind &&
          memcmp(a->colour, b->colour, sizeof(a->colour)) == 0 && memcmp(a->index, b->index, sizeof(a->index)) == 0 &&
          SameBytes(a->clutblock, a->clutbytes, b->clutblock, b->clutbytes) &&
          SameBytes(a->imageblock, a->imagebytes, b->imageblock, b->imagebytes);
}

static int SameBitmap(BITMAP *a, BITMAP *b)
{
   if (!a || !b)
      return a == b;
   if (a->w != b->w || a->h != b->h || bitmap_color_depth(a) != bitmap_color_depth(b))
      return 0;
   // Bits are rounded up to whole bytes: a depth of 15 gives (15 + 7) / 8 = 2, so a row 256 wide
   // compares 512 bytes.
   int bytes = a->w * ((bitmap_color_depth(a) + 7) / 8);
   for (int y = 0; y < a->h; y++)
      if (memcmp(a->line[y], b->line[y], bytes) != 0)
         return 0;
   return 1;
}

// Whether the page is still as the copy has it.
static int Unchanged(const PageCopy *c)
{
   int p = c->page;
   return memcmp(&c->rec, &psxtex[p], sizeof(TexturePage)) == 0 && memcmp(c->mask, texmask[p], sizeof(c->mask)) == 0 &&
          SameBitmap(c->bmp, tim[p]) && SameSource(&c->src, &pagesource[p]);
}

// The copy and the live page exchanged: undo and redo alike.
static void SwapPage(PageCopy *c)
{
   int p = c->page;
   // Only pointers change hands; if either bitmap is missing, both stay put, so a live page never
   // loses its bitmap here.
   if (c->bmp && tim[p]) {
      BITMAP *b = tim[p];
      tim[p] = c->bmp;
      c->bmp = b;
   }
   TexturePage t = psxtex[p];
   psxtex[p] = c->rec;
   c->rec = t;
   // Ownership of the blocks moves with the struct, so each block still has exactly one owner.
   PageSource s = pagesource[p];
   pagesource[p] = c->src;
   c->src = s;
   // The masks trade through a small buffer; 65536 / 4096 is exactly 16 rounds, so the last one
   // ends at the mask's end.
   unsigned char m[4096];
   for (int at = 0; at < PAGETEXELS; at += (int)sizeof(m)) {
      memcpy(m, texmask[p] + at, sizeof(m));
      memcpy(texmask[p] + at, c->mask + at, sizeof(m));
      memcpy(c->mask + at, m, sizeof(m));
   }
   DrawThumb(p);
}

static void SwapPages(void *data)
{
   PageSet *s = (PageSet *)data;
   for (int i = 0; i < s->count; i++)
      SwapPage(&s->copy[i]);
}

static void DropPages(void *data)
{
   PageSet *s = (PageSet *)data;
   for (int i = 0; i < s->count; i++)
      FreeCopy(&s->copy[i]);
   free(s);
}

PageSet *CopyPages(int importedonly)
{
   PageSet *s = (PageSet *)calloc(1, sizeof(PageSet));
   if (s == NULL)
      return NULL;
   for (int i = 0; i < NUMTEXPAGES; i++)
      if (!importedonly || psxtex[i].imported)
         CopyPage(&s->copy[s->count++], i);
   return s;
}

PageSet *CopyPagesOf(int page)
{
   PageSet *s = (PageSet *)calloc(1, sizeof(PageSet));
   // A page out of range leaves the set empty, which PageChanges frees and reports as no change.
   if (s != NULL && page >= 0 && page < NUMTEXPAGES)
      CopyPage(&s->copy[s->count++], page);
   return s;
}

void FreeImportedPages(void)
{
   for (int i = 0; i < NUMTEXPAGES; i++)
      if (psxtex[i].imported) {
         fprintf(stderr, "Texture page %d freed: the model its import filled it for is gone.\n", i);
         ClearPage(i);
         strcpy(psxtex[i].name, "null");
         DrawThumb(i);
      }
}

UndoExtra PageChanges(PageSet *before)
{
   UndoExtra none = {NULL, NULL, NULL};
   if (before == NULL)
      return none;
   int kept = 0;
   for (int i = 0; i < before->count; i++) {
      // Changed copies close up towards the front: if the middle one of three is unchanged, slot 2
      // moves to slot 1 and count becomes 2. The old slot still holds the same pointers, but
      // DropPages stops at count and frees them once.
      if (Unchanged(&before->copy[i]))
         FreeCopy(&before->copy[i]);
      else
         before->copy[kept++] = before->copy[i];
   }
   before->count = kept;
   if (kept == 0) {
      free(before);
      return none;
   }
   return UndoExtra{before, SwapPages, DropPages};
}

void PutPagesBack(PageSet *before)
{
   if (before == NULL)
      return;
   // After a swap the copy holds the abandoned state, which DropPages then frees.
   for (int i = 0; i < before->count; i++)
      if (!Unchanged(&before->copy[i]))
         SwapPage(&before->copy[i]);
   DropPages(before);
}

UndoExtra FreeModelPages(void)
{
   // The copy must come first, while the pages are still marked imported and filled. Without
   // memory for it the pages are freed all the same, with nothing to undo them.
   PageSet *before = CopyPages(1);
   FreeImportedPages();
   return PageChanges(before);
}
