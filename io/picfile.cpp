// The library's picture files through our own open files: its packfiles on them, and a bitmap saved through the safe writer.
#include <strings.h>
#include "picfile.h"
#include "fileio.h"

// Reports success without closing anything: the FILE stays its opener's, and SaveBitmapFile still
// needs it open for SafeCommit to check and close.
static int pf_close(void *f) { return 0; }
static int pf_getc(void *f) { return getc((FILE *)f); }
static int pf_ungetc(int c, void *f) { return ungetc(c, (FILE *)f); }
static long pf_read(void *p, long n, void *f) { return (long)fread(p, 1, n, (FILE *)f); }
static int pf_putc(int c, void *f) { return putc(c, (FILE *)f); }
static long pf_write(const void *p, long n, void *f) { return (long)fwrite(p, 1, n, (FILE *)f); }
static int pf_seek(void *f, int offset) { return fseek((FILE *)f, offset, SEEK_CUR); }
static int pf_eof(void *f) { return feof((FILE *)f); }
static int pf_error(void *f) { return ferror((FILE *)f); }

// Entries are matched by position, so their order must follow PACKFILE_VTABLE; static, since an
// open packfile keeps pointing to the table.
static const PACKFILE_VTABLE onfile = {pf_close, pf_getc, pf_ungetc, pf_read, pf_putc, pf_write, pf_seek, pf_eof, pf_error};

PACKFILE *PackOnFile(FILE *f)
{
   return pack_fopen_vtable(&onfile, f);
}

// The library's writer of the picture kind path names, or NULL.
static int (*Writer(const char *path))(PACKFILE *, BITMAP *, const RGB *)
{
   const char *ext = FileExtension(path);
   if (strcasecmp(ext, ".BMP") == 0)
      return save_bmp_pf;
   if (strcasecmp(ext, ".PCX") == 0)
      return save_pcx_pf;
   return NULL;
}

int BitmapFileKind(const char *path)
{
   return Writer(path) != NULL;
}

int SaveBitmapFile(const char *path, BITMAP *b, const RGB *pal)
{
   int (*save)(PACKFILE *, BITMAP *, const RGB *) = Writer(path);
   // Settled before SafeCreate, so an extension such as ".png" returns 1 with no temporary file
   // made.
   if (save == NULL)
      return 1;
   SafeFile s;
   if (SafeCreate(&s, path) == NULL)
      return 5;
   // Starts as failed, so when PackOnFile gives NULL, SafeCommit removes the temporary file
   // instead of renaming an empty one over the target.
   int failed = 1;
   PACKFILE *pf = PackOnFile(s.f);
   if (pf) {
      failed = save(pf, b, pal) != 0;
      // Closed even after a failed save, and before SafeCommit closes the FILE beneath it.
      if (pack_fclose(pf) != 0)
         failed = 1;
   }
   return SafeCommit(&s, failed);
}
