// Models read through the general model library (assimp) in a child process, and turned into the editor's model.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <assimp/cimport.h>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>
#include "assimp.h"
#include "../io/fileio.h"
#include "formats.h"
#include "mesh.h"
#include "picture.h"
#include "quads.h"
#include "simplify.h"
#include "split.h"
#include "../model/model.h"
#include "../textures/fit.h"
#include "../textures/textures.h"

// Under AddressSanitizer the address space is mostly shadow, so a limit on
// it would stop the child at once: there the watch on its resident memory
// is the only memory limit.
#if defined(__SANITIZE_ADDRESS__)
#define UNDERASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDERASAN 1
#endif
#endif

#define MAXNODEDEPTH 1024    // deeper node trees are broken files, not models
#define WATCHMS 50           // how often the editor looks at its child, ms

ImportStats importstats;
int importseconds = 20;
long importmaxpolys = 0;
int importquads = 1;
int importtexbits = 0;
int importtexside = FITSIDE;
int importdither = 1;
int (*importwatch)(const char *stage, int permille, double seconds) = NULL;
int (*importask)(void) = NULL;
long importmegabytes = 2048;
int (*importwork)(const char *path, int fd) = ImportWork;

/* ----------------------------------------------------------------------
   The reply: what the child sends, and the editor checks before using.
   Both are the same program, so the records travel as they are.
   ---------------------------------------------------------------------- */

/* A page of the console's texels the child made of the model's pictures:
   one picture or several packed together, each with its CLUT row. */
struct ImportPage {
   char name[PATH_MAX];              // the page name: its picture's path (the model's path and "*n" when embedded),
                                     // or for pictures packed together the model's path and "*pagen"
   int bits;                         // 4, 8 or 16
   int w, h;                         // the texels it uses from its corner, 1 .. FITSIDE
   int rows;                         // CLUT rows, one a picture on it, 1 .. MAXIMPORTPICTURES; 0 for 16 bits
   unsigned short clut[MAXIMPORTPICTURES * 256];   // row after row of 16 or 256 console colours
   unsigned char index[FITSIDE * FITSIDE];         // w x h, row-major: its CLUT entry (4 and 8 bits)
   unsigned short value[FITSIDE * FITSIDE];        // w x h: the console colour it shows, through its own row
};

struct ImportReply {
   int result;                       // 0, 6, 7 or 8
   ImportStats stats;
   int numverts, numpolys, numpages;
   Vertex vert[MAXVERTS];
   Poly poly[MAXPOLYS];              // a textured polygon's texture is its page's number, clutrow its picture's row
   ImportPage page[NUMTEXPAGES];     // only numpages of them are sent
};

// The bytes of a reply that are sent.
static size_t ReplySize(const ImportReply *r)
{
   return offsetof(ImportReply, page) + (size_t)r->numpages * sizeof(ImportPage);
}

/* ----------------------------------------------------------------------
   The child's side: the library's scene into a reply.
   ---------------------------------------------------------------------- */

// Seconds on a clock that only goes forward.
static double Now(void)
{
   struct timespec t;
   clock_gettime(CLOCK_MONOTONIC, &t);
   return t.tv_sec + t.tv_nsec / 1e9;
}

// The child's words for how far it is, through a pipe of their own.
struct ProgressNote {
   int stage;      // IMPORT_...
   int permille;   // how far through it, 0 .. 1000; -1 not known
};

static int progressfd = -1;   // the child's end of that pipe; -1 in the editor, where nobody listens

/* Progress: the child has done done of total steps of stage. Said when the
   stage or the tenth of a per cent changes; the pipe does not block, and a
   note it has no room for is dropped, as the next says more. */
static void Progress(int stage, long done, long total)
{
   static ProgressNote last = {-1, -2};
   if (progressfd < 0)
      return;
   ProgressNote n = {stage, total > 0 ? (int)(1000.0 * (done < total ? done : total) / total) : -1};
   if (n.stage == last.stage && n.permille == last.permille)
      return;
   last = n;
   ssize_t w = write(progressfd, &n, sizeof(n));
   (void)w;
}

static void SimplifyProgress(long done, long total) { Progress(IMPORT_SIMPLIFYING, done, total); }

const char *ImportStageName(int stage)
{
   static const char *const names[NUMIMPORTSTAGES] = {"Reading the model", "Converting the model",
                                                      "Fitting the textures",
                                                      "Joining triangles into quads", "Simplifying the model",
                                                      "Sending the model"};
   return stage >= 0 && stage < NUMIMPORTSTAGES ? names[stage] : names[0];
}

// A picture a material uses, as read, and where the fitting put it.
struct SourcePicture {
   char name[PATH_MAX];           // as its page is named
   std::vector<unsigned char> rgba;   // w x h pixels of 8-bit red, green, blue, alpha
   int w, h;
   int page;                      // the reply's page it went to, -1 none
   int row;                       // its CLUT row there
   AtlasPiece piece;              // its place on that page
};

struct Converter {
   const aiScene *scene;
   const char *model;          // the model's path, for embedded pictures' page names
   const char *dir;            // its folder with a trailing "/", for the pictures it names; NULL: none are read
   ImportReply *r;
   double axes[3][3];          // the file's axes to the editor's
   std::unordered_map<PlaceKey, int, PlaceHash> where;   // corner position to vertex number
   Mesh mesh;                    // the polygons, before they meet the model's limits
   std::vector<int> matpicture;  // per material: its picture in pictures, -1 none, -2 not looked up yet
   std::vector<SourcePicture> pictures;
   long facesdone, faces;        // faces converted, and the faces of every mesh (for the progress shown)
   int bad;                      // set, with a log line, by anything that makes the file unreadable
};

static int Broken(Converter *c, const char *why)
{
   if (!c->bad)
      fprintf(stderr, "%s Aborting load...\n", why);
   c->bad = 1;
   return 0;
}

/* SetAxes: the library gives right-handed, y-up coordinates, but keeps an
   FBX file's own axes in its metadata; those are turned to y up first. The
   editor's z then runs the other way, into the screen: a model's front
   (+z) faces the editor's camera, and a polygon's corners keep their order,
   since both views see x to the right and y up. */
static void SetAxes(Converter *c)
{
   double file[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
   const aiMetadata *m = c->scene->mMetaData;
   int32_t up, upsign, front, frontsign, coord, coordsign;
   if (m && m->Get("UpAxis", up) && m->Get("UpAxisSign", upsign) && m->Get("FrontAxis", front) &&
       m->Get("FrontAxisSign", frontsign) && m->Get("CoordAxis", coord) && m->Get("CoordAxisSign", coordsign)) {
      int axis[3] = {coord, up, front}, sign[3] = {coordsign, upsign, frontsign};
      int valid = 1, used = 0;
      for (int i = 0; i < 3; i++) {
         if (axis[i] < 0 || axis[i] > 2 || (sign[i] != 1 && sign[i] != -1) || (used & (1 << axis[i])))
            valid = 0;
         else
            used |= 1 << axis[i];
      }
      if (valid) {
         memset(file, 0, sizeof(file));
         for (int i = 0; i < 3; i++)
            file[i][axis[i]] = sign[i];
      }
   }
   for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++)
         c->axes[i][j] = (i == 2 ? -1.0 : 1.0) * file[i][j];
}

/* Place: where a mesh vertex lands in the editor, the node transform in
   the library's own float arithmetic (so corners two meshes share stay one
   place, as the library's own tools find them) and then the axes, which only
   move and turn signs. 0 when it is no finite float there. */
static int Place(const Converter *c, const aiMatrix4x4 &m, const aiVector3D &v, float out[3])
{
   aiVector3D w = m * v;
   double p[3] = {w.x, w.y, w.z};
   for (int i = 0; i < 3; i++) {
      out[i] = (float)(c->axes[i][0] * p[0] + c->axes[i][1] * p[1] + c->axes[i][2] * p[2]);
      if (!isfinite(out[i]))
         return 0;
   }
   return 1;
}

// The material's base colour (glTF's, FBX's PBR) or else its diffuse colour, in 0 .. 1; grey without one.
static int MaterialColour(Converter *c, unsigned mat, float rgb[3])
{
   rgb[0] = rgb[1] = rgb[2] = 0.5f;
   if (mat >= c->scene->mNumMaterials || c->scene->mMaterials == NULL || c->scene->mMaterials[mat] == NULL)
      return 1;
   aiColor4D col;
   const aiMaterial *m = c->scene->mMaterials[mat];
   if (aiGetMaterialColor(m, AI_MATKEY_BASE_COLOR, &col) != AI_SUCCESS &&
       aiGetMaterialColor(m, AI_MATKEY_COLOR_DIFFUSE, &col) != AI_SUCCESS)
      return 1;
   float v[3] = {col.r, col.g, col.b};
   for (int i = 0; i < 3; i++) {
      if (!isfinite(v[i]))
         return Broken(c, "Material colour is no number!");
      rgb[i] = v[i] < 0.0f ? 0.0f : v[i] > 1.0f ? 1.0f : v[i];
   }
   return 1;
}

static const char *ShortName(const char *path)
{
   const char *s = path;
   for (const char *p = path; *p; p++)
      if (*p == '/' || *p == '\\')
         s = p + 1;
   return s;
}

// The embedded picture a material names ("*1", or by its file name), or -1.
static int EmbeddedPicture(const aiScene *s, const char *name)
{
   if (s->mTextures == NULL)
      return -1;
   if (name[0] == '*') {
      char *end;
      long i = strtol(name + 1, &end, 10);
      return *end == '\0' && i >= 0 && i < (long)s->mNumTextures && s->mTextures[i] ? (int)i : -1;
   }
   for (unsigned i = 0; i < s->mNumTextures; i++)
      if (s->mTextures[i] && s->mTextures[i]->mFilename.length > 0 &&
          strcmp(ShortName(s->mTextures[i]->mFilename.C_Str()), ShortName(name)) == 0)
         return (int)i;
   return -1;
}

// TakePixels: a decoded picture into p, or the reason it is none logged; 0 or -1.
static int TakePixels(SourcePicture *p, unsigned char *rgba, int w, int h, const char *why)
{
   if (rgba == NULL) {
      fprintf(stderr, "Texture %s: %s\n", p->name, why);
      return -1;
   }
   p->w = w;
   p->h = h;
   p->rgba.assign(rgba, rgba + 4 * (size_t)w * h);
   FreeRGBA(rgba);
   return 0;
}

// An embedded picture: stored as a file (PNG, JPG) when its height is 0, else as texels.
static int DecodeEmbedded(const aiTexture *t, SourcePicture *p)
{
   const char *why = "Picture without its pixels!";
   if (t->pcData == NULL)
      return TakePixels(p, NULL, 0, 0, why);
   if (t->mHeight == 0) {
      int w, h;
      unsigned char *rgba = DecodeRGBA((const unsigned char *)t->pcData, (long)t->mWidth, &w, &h, &why);
      return TakePixels(p, rgba, w, h, why);
   }
   if (t->mWidth > FITMAXPICTURE || t->mHeight > FITMAXPICTURE)
      return TakePixels(p, NULL, 0, 0, "Picture too large!");
   p->w = (int)t->mWidth;
   p->h = (int)t->mHeight;
   p->rgba.resize(4 * (size_t)p->w * p->h);
   for (size_t i = 0; i < (size_t)p->w * p->h; i++) {
      const aiTexel &x = t->pcData[i];
      unsigned char px[4] = {x.r, x.g, x.b, x.a};
      memcpy(&p->rgba[4 * i], px, 4);
   }
   return 0;
}

/* LoadNamedPicture: a picture the model names by path, beside the model
   (tools write "\" on Windows, and absolute paths of the machine they ran
   on: then the bare name beside the model is tried). */
static int LoadNamedPicture(const Converter *c, const char *name, SourcePicture *p)
{
   char *found = p->name;
   // A name of this system may hold "\" itself: it is tried as it is first.
   FILE *f = NULL;
   if (name[0] == '/')
      snprintf(found, PATH_MAX, "%s", name);
   if (name[0] != '/' && snprintf(found, PATH_MAX, "%s%s", c->dir, strncmp(name, "./", 2) == 0 ? name + 2 : name) >= PATH_MAX)
      found[0] = '\0';
   if (found[0] && strchr(name, '\\'))
      f = OpenRead(found);
   char clean[PATH_MAX];
   snprintf(clean, sizeof(clean), "%s", name);
   for (char *p = clean; *p; p++)
      if (*p == '\\')
         *p = '/';
   const char *rel = strncmp(clean, "./", 2) == 0 ? clean + 2 : clean;
   if (f == NULL && clean[0] == '/')
      snprintf(found, PATH_MAX, "%s", clean);
   else if (f == NULL && snprintf(found, PATH_MAX, "%s%s", c->dir, rel) >= PATH_MAX)
      return -1;
   if (f == NULL)
      f = OpenRead(found);
   if (f == NULL && snprintf(found, PATH_MAX, "%s%s", c->dir, ShortName(clean)) < PATH_MAX)
      f = OpenRead(found);
   if (f == NULL) {
      fprintf(stderr, "Texture %s not found.\n", name);
      return -1;
   }
   fclose(f);
   int w, h;
   const char *why;
   unsigned char *rgba = ReadRGBA(found, &w, &h, &why);
   return TakePixels(p, rgba, w, h, why);
}

/* MaterialPicture: the picture of material mat's base colour (or diffuse)
   texture, decoded the first time it is asked for; -1 when it has none
   that can be read, or the model has MAXIMPORTPICTURES already. */
static int MaterialPicture(Converter *c, unsigned mat)
{
   if (mat >= c->matpicture.size())
      return -1;
   if (c->matpicture[mat] != -2)
      return c->matpicture[mat];
   c->matpicture[mat] = -1;
   const aiMaterial *m = c->scene->mMaterials ? c->scene->mMaterials[mat] : NULL;
   aiString path;
   if (m == NULL || (aiGetMaterialTexture(m, aiTextureType_BASE_COLOR, 0, &path, NULL, NULL, NULL, NULL, NULL, NULL) !=
                        AI_SUCCESS &&
                     aiGetMaterialTexture(m, aiTextureType_DIFFUSE, 0, &path, NULL, NULL, NULL, NULL, NULL, NULL) !=
                        AI_SUCCESS))
      return -1;
   int embedded = EmbeddedPicture(c->scene, path.C_Str());
   char name[PATH_MAX];
   if (embedded >= 0)
      snprintf(name, sizeof(name), "%s*%d", c->model, embedded);
   else
      snprintf(name, sizeof(name), "%s", path.C_Str());
   // Materials that share a picture share its page.
   for (size_t i = 0; i < c->pictures.size(); i++)
      if (strcmp(c->pictures[i].name, name) == 0)
         return c->matpicture[mat] = (int)i;
   if (c->pictures.size() == MAXIMPORTPICTURES) {
      fprintf(stderr, "Texture %s: the model has %d pictures already.\n", path.C_Str(), MAXIMPORTPICTURES);
      return -1;
   }
   SourcePicture p;
   p.page = -1;
   p.row = 0;
   int got = -1;
   if (embedded >= 0) {
      snprintf(p.name, sizeof(p.name), "%s", name);
      got = DecodeEmbedded(c->scene->mTextures[embedded], &p);
   } else if (c->dir) {
      got = LoadNamedPicture(c, path.C_Str(), &p);
   }
   if (got != 0)
      return -1;
   // Two names of one file ("a.png", "./a.png") are one picture.
   for (size_t i = 0; i < c->pictures.size(); i++)
      if (strcmp(c->pictures[i].name, p.name) == 0)
         return c->matpicture[mat] = (int)i;
   fprintf(stderr, "Texture %s of %d x %d pixels for material %u.\n", p.name, p.w, p.h, mat);
   c->pictures.push_back(std::move(p));
   return c->matpicture[mat] = (int)c->pictures.size() - 1;
}

/* FitPictures: every picture fitted to the console (FitPicture), then
   those of one depth packed together onto as few pages as hold them, as
   the console reads a page at one depth; each picture on a page is one of
   its CLUT rows. Pages past the slots there are leave their pictures'
   polygons in their colours. */
static void FitPictures(Converter *c)
{
   ImportReply *r = c->r;
   int n = (int)c->pictures.size();
   std::vector<FittedPicture> fitted(n);
   std::vector<int> ok(n, 0);
   for (int i = 0; i < n; i++) {
      SourcePicture *p = &c->pictures[i];
      Progress(IMPORT_FITTING, i, n);
      ok[i] = FitPicture(p->rgba.data(), p->w, p->h, importtexside, importtexside, importtexbits, importdither,
                         &fitted[i]) == 0;
      if (ok[i])
         fprintf(stderr, "Texture %s fitted to %d x %d texels at %d bits, %d colours.\n", p->name, fitted[i].w,
                 fitted[i].h, fitted[i].bits, fitted[i].colours);
      else
         fprintf(stderr, "Texture %s could not be fitted: its polygons keep their colour.\n", p->name);
   }
   static const int depths[] = {4, 8, 16};
   for (int bits : depths) {
      std::vector<int> of;
      std::vector<AtlasPiece> pieces;
      for (int i = 0; i < n; i++)
         if (ok[i] && fitted[i].bits == bits) {
            of.push_back(i);
            pieces.push_back(AtlasPiece{fitted[i].w, fitted[i].h, 0, 0, 0});
         }
      if (of.empty())
         continue;
      int pages = PackAtlas(pieces.data(), (int)pieces.size(), FITSIDE);
      int first = r->numpages;
      for (int k = 0; k < pages; k++) {
         if (r->numpages == NUMTEXPAGES)
            break;
         ImportPage *pg = &r->page[r->numpages++];
         memset(pg, 0, sizeof(*pg));
         pg->bits = bits;
         pg->w = pg->h = 1;
      }
      r->stats.fitpages += pages;
      int entries = bits == 16 ? 0 : 1 << bits;
      std::vector<int> onpage(pages, 0);
      for (size_t j = 0; j < of.size(); j++) {
         SourcePicture *p = &c->pictures[of[j]];
         const FittedPicture *f = &fitted[of[j]];
         const AtlasPiece *a = &pieces[j];
         if (first + a->page >= r->numpages) {
            fprintf(stderr, "Texture %s found no page: its polygons keep their colour.\n", p->name);
            continue;
         }
         ImportPage *pg = &r->page[first + a->page];
         p->page = first + a->page;
         p->piece = *a;
         p->row = bits == 16 ? 0 : pg->rows++;
         // A page of one picture is named by it; one of several by the model.
         if (onpage[a->page]++ == 0)
            snprintf(pg->name, sizeof(pg->name), "%s", p->name);
         else
            snprintf(pg->name, sizeof(pg->name), "%s*page%d", c->model, p->page);
         pg->w = a->x + a->w > pg->w ? a->x + a->w : pg->w;
         pg->h = a->y + a->h > pg->h ? a->y + a->h : pg->h;
         for (int i = 0; i < entries; i++)
            pg->clut[entries * p->row + i] = f->clut[i];
         for (int y = 0; y < f->h; y++)
            for (int x = 0; x < f->w; x++) {
               int to = FITSIDE * (a->y + y) + a->x + x;
               pg->index[to] = f->index[f->w * y + x];
               pg->value[to] = f->value[f->w * y + x];
            }
      }
   }
   // The texels of a page, w x h row-major from here on, as PutPageImage takes them.
   for (int k = 0; k < r->numpages; k++) {
      ImportPage *pg = &r->page[k];
      for (int y = 0; y < pg->h; y++) {
         memmove(pg->index + pg->w * y, pg->index + FITSIDE * y, pg->w);
         memmove(pg->value + pg->w * y, pg->value + FITSIDE * y, pg->w * sizeof(pg->value[0]));
      }
   }
   r->stats.pictures = n;
}

/* TexelsOf: corner k's texture vertex on the page, in whole texels. A
   picture repeats in the tools, so the face is moved by whole pictures to
   start on the page (shift), and what still lies beyond it is held at the
   edge: the page is not repeated on the console. The library's v runs up
   the picture, the page's down. Returns 1 when the corner was held. */
static int TexelsOf(const aiVector3D &uv, const double shift[2], float out[2])
{
   double st[2] = {uv.x - shift[0], 1.0 - uv.y - shift[1]};
   int held = 0;
   for (int i = 0; i < 2; i++) {
      double t = st[i] < 0.0 ? 0.0 : st[i] > 1.0 ? 1.0 : st[i];
      held |= t != st[i];
      out[i] = (float)floor(t * 255.0 + 0.5);
   }
   return held;
}

// VertexOf: the vertex number of a corner position, a new vertex for a new place.
static int VertexOf(Converter *c, const float p[3])
{
   auto at = c->where.emplace(KeyOf(p), (int)c->where.size());
   if (at.second && at.first->second < MAXVERTS)
      c->r->vert[at.first->second] = {p[0], p[1], p[2], 0.5f, 0.5f, 0.5f};
   return at.first->second;
}

// What every face of one placed mesh shares.
struct Placing {
   const aiMesh *mesh;
   aiMatrix4x4 m;              // the node transforms down to it
   int mirror;                 // the transform mirrors: corners turn round, so faces keep facing out
   float colour[3];            // its material's colour
   int picture;                // its material's picture in the reply, -1 none (or no texture vertices)
};

/* AddFace: face f of a placed mesh, its pieces appended as polygons. */
static void AddFace(Converter *c, const Placing *pl, const aiFace &f)
{
   const aiMesh *mesh = pl->mesh;
   const aiMatrix4x4 &m = pl->m;
   int mirror = pl->mirror;
   ImportStats *st = &c->r->stats;
   unsigned n = f.mNumIndices;
   if (n < 3) {
      st->dropped++;
      return;
   }
   if (f.mIndices == NULL) {
      Broken(c, "Face without corners!");
      return;
   }
   // Corners at the place of the one before them add nothing.
   std::vector<unsigned> idx;
   std::vector<float> pos;
   for (unsigned k = 0; k < n; k++) {
      unsigned i = f.mIndices[mirror ? n - 1 - k : k];
      if (i >= mesh->mNumVertices) {
         Broken(c, "Face corner outside its mesh!");
         return;
      }
      float p[3];
      if (!Place(c, m, mesh->mVertices[i], p)) {
         Broken(c, "Vertex is no number!");
         return;
      }
      if (!pos.empty() && KeyOf(p) == KeyOf(&pos[pos.size() - 3]))
         continue;
      idx.push_back(i);
      pos.insert(pos.end(), p, p + 3);
   }
   while (idx.size() > 1 && KeyOf(&pos[0]) == KeyOf(&pos[pos.size() - 3])) {
      idx.pop_back();
      pos.resize(pos.size() - 3);
   }
   int kept = (int)idx.size();
   if (kept < 3) {
      st->dropped++;
      return;
   }

   const float *colour = pl->colour;
   const aiVector3D *uv = mesh->mTextureCoords[0];
   int picture = pl->picture;
   const aiColor4D *vc = mesh->mColors[0];
   double shift[2] = {0.0, 0.0};
   if (picture >= 0) {
      shift[0] = shift[1] = INFINITY;
      for (int k = 0; k < kept; k++) {
         double s = uv[idx[k]].x, t = 1.0 - uv[idx[k]].y;
         if (!isfinite(s) || !isfinite(t)) {
            Broken(c, "Texture vertex is no number!");
            return;
         }
         shift[0] = fmin(shift[0], floor(s));
         shift[1] = fmin(shift[1], floor(t));
      }
   }
   if (vc)
      for (int k = 0; k < kept; k++) {
         const aiColor4D &v = vc[idx[k]];
         if (!isfinite(v.r) || !isfinite(v.g) || !isfinite(v.b)) {
            Broken(c, "Vertex colour is no number!");
            return;
         }
      }

   std::vector<SplitPiece> pieces;
   SplitPolygon((const float(*)[3])pos.data(), kept, &pieces);
   // A face that runs through one place twice gives pieces that do too:
   // their corners at one place are one corner, and without three left
   // the piece has no area.
   for (size_t i = 0; i < pieces.size();) {
      SplitPiece &piece = pieces[i];
      int n = 0;
      for (int k = 0; k < piece.numcorners; k++)
         if (n == 0 || !(KeyOf(&pos[3 * piece.corner[k]]) == KeyOf(&pos[3 * piece.corner[n - 1]])))
            piece.corner[n++] = piece.corner[k];
      while (n > 1 && KeyOf(&pos[3 * piece.corner[0]]) == KeyOf(&pos[3 * piece.corner[n - 1]]))
         n--;
      piece.numcorners = n;
      if (n < 3) {
         st->dropped++;
         pieces.erase(pieces.begin() + i);
      } else
         i++;
   }
   if (pieces.size() > 1) {
      st->split++;
      st->pieces += (long)pieces.size();
   }
   int look = MeshLookOf(&c->mesh, picture, colour);
   for (const SplitPiece &piece : pieces) {
      st->polys++;
      int corner[MAXPOLYVERTS];
      for (int k = 0; k < piece.numcorners; k++) {
         unsigned i = idx[piece.corner[k]];
         MeshCorner mc;
         memcpy(mc.pos, &pos[3 * piece.corner[k]], sizeof(mc.pos));
         mc.tex[0] = mc.tex[1] = 0.0f;
         if (picture >= 0 && TexelsOf(uv[i], shift, mc.tex))
            st->clamped++;
         if (vc) {
            const aiColor4D &col = vc[i];
            float rgb[3] = {col.r, col.g, col.b};
            for (int j = 0; j < 3; j++)
               mc.rgb[j] = rgb[j] < 0.0f ? 0.0f : rgb[j] > 1.0f ? 1.0f : rgb[j];
         } else
            memcpy(mc.rgb, colour, sizeof(mc.rgb));
         mc.look = look;
         corner[k] = MeshCornerOf(&c->mesh, mc);
      }
      MeshAddPoly(&c->mesh, corner, piece.numcorners);
   }
}

/* EmitMesh: the mesh's polygons into the reply, which they fit: vertices
   numbered by place in the order the polygons first reach them. */
static void EmitMesh(Converter *c)
{
   const Mesh *m = &c->mesh;
   ImportReply *r = c->r;
   for (size_t i = 0; i < m->poly.size(); i++) {
      const MeshPoly &mp = m->poly[i];
      const MeshLook &look = m->look[MeshPolyLook(m, (int)i)];
      const SourcePicture *pic = look.picture >= 0 && c->pictures[look.picture].page >= 0 ? &c->pictures[look.picture]
                                                                                          : NULL;
      Poly *p = &r->poly[r->numpolys++];
      memset(p, 0, sizeof(*p));
      p->numverts = (short)mp.n;
      p->shade = 1;
      p->filling = pic ? 2 : 0;
      p->texture = (short)(pic ? pic->page : 0);
      p->clutrow = (short)(pic ? pic->row : 0);
      memcpy(p->colour, look.colour, sizeof(p->colour));
      int graded = 0;
      for (int k = 0; k < MAXPOLYVERTS; k++) {
         // Unused slots repeat the last corner, as the .3DO reader leaves them.
         const MeshCorner &mc = m->corner[m->index[mp.first + (k < mp.n ? k : mp.n - 1)]];
         p->vidx[k] = (short)VertexOf(c, mc.pos);
         p->nidx[k] = -1;
         memcpy(p->vcolour[k], mc.rgb, sizeof(p->vcolour[k]));
         memcpy(p->texvert[k], mc.tex, sizeof(p->texvert[k]));
         for (int j = 0; j < 3; j++)
            graded |= mc.rgb[j] != look.colour[j];
      }
      // Vertex colours that are all the material's own are one colour.
      if (!pic && graded)
         p->filling = 1;
   }
   r->numverts = (int)c->where.size();
}

// PlaceNode: every mesh of node and its children, with their transforms.
static void PlaceNode(Converter *c, const aiNode *node, const aiMatrix4x4 &parent, int depth)
{
   if (node == NULL || c->bad)
      return;
   if (depth > MAXNODEDEPTH) {
      Broken(c, "Node tree too deep!");
      return;
   }
   aiMatrix4x4 m = parent * node->mTransformation;
   double det = (double)m.a1 * ((double)m.b2 * m.c3 - (double)m.b3 * m.c2) -
                (double)m.a2 * ((double)m.b1 * m.c3 - (double)m.b3 * m.c1) +
                (double)m.a3 * ((double)m.b1 * m.c2 - (double)m.b2 * m.c1);
   for (unsigned i = 0; i < node->mNumMeshes && !c->bad && node->mMeshes; i++) {
      unsigned mi = node->mMeshes[i];
      if (mi >= c->scene->mNumMeshes || c->scene->mMeshes == NULL || c->scene->mMeshes[mi] == NULL) {
         Broken(c, "Node names a mesh the file does not hold!");
         return;
      }
      const aiMesh *mesh = c->scene->mMeshes[mi];
      if ((mesh->mNumVertices > 0 && mesh->mVertices == NULL) || (mesh->mNumFaces > 0 && mesh->mFaces == NULL)) {
         Broken(c, "Mesh without its vertices or faces!");
         return;
      }
      c->r->stats.placed++;
      Placing pl;
      pl.mesh = mesh;
      pl.m = m;
      pl.mirror = det < 0.0;
      if (!MaterialColour(c, mesh->mMaterialIndex, pl.colour))
         return;
      pl.picture = mesh->mTextureCoords[0] ? MaterialPicture(c, mesh->mMaterialIndex) : -1;
      for (unsigned f = 0; f < mesh->mNumFaces && !c->bad; f++) {
         AddFace(c, &pl, mesh->mFaces[f]);
         Progress(IMPORT_CONVERTING, ++c->facesdone, c->faces);
      }
   }
   for (unsigned i = 0; i < node->mNumChildren && !c->bad && node->mChildren; i++)
      PlaceNode(c, node->mChildren[i], m, depth + 1);
}

// CountScene: what the library read, for the log and the converter's "info".
static void CountScene(const aiScene *s, ImportStats *st)
{
   st->meshes = (int)s->mNumMeshes;
   st->materials = (int)s->mNumMaterials;
   st->textures = (int)s->mNumTextures;
   for (unsigned i = 0; i < s->mNumMeshes && s->mMeshes; i++) {
      const aiMesh *m = s->mMeshes[i];
      for (unsigned f = 0; m && m->mFaces && f < m->mNumFaces; f++) {
         unsigned n = m->mFaces[f].mNumIndices;
         st->faces[n < CORNERKINDS ? n : CORNERKINDS - 1]++;
      }
   }
   fprintf(stderr, "Library read %d meshes, %d materials, %d embedded textures.\n", st->meshes, st->materials,
           st->textures);
}

/* ConvertScene: the scene into reply r: 0 done, 6 or 7 too many vertices or
   polygons (their counts in the stats), 8 a broken scene. */
static int ConvertScene(const aiScene *s, const char *model, const char *dir, ImportReply *r)
{
   Converter c;
   c.scene = s;
   c.model = model;
   c.dir = dir;
   c.r = r;
   c.bad = 0;
   c.matpicture.assign(s->mNumMaterials, -2);
   SetAxes(&c);
   r->stats.walked = 1;
   CountScene(s, &r->stats);
   c.facesdone = 0;
   c.faces = 0;
   for (int n = 0; n < CORNERKINDS; n++)
      c.faces += r->stats.faces[n];
   aiMatrix4x4 identity;
   PlaceNode(&c, s->mRootNode, identity, 0);
   if (c.bad)
      return 8;
   // The texels as the console will have them, before triangles are joined
   // or simplified by them: a small picture has fewer texels than 0 .. 255.
   FitPictures(&c);
   for (MeshCorner &mc : c.mesh.corner) {
      int pic = c.mesh.look[mc.look].picture;
      if (pic >= 0 && c.pictures[pic].page >= 0)
         AtlasTexel(&c.pictures[pic].piece, mc.tex, mc.tex);
      else
         mc.tex[0] = mc.tex[1] = 0.0f;
   }
   ImportStats *st = &r->stats;
   st->verts = MeshPositions(&c.mesh);
   fprintf(stderr, "%ld vertices and %ld polygons; %ld faces split into %ld polygons, %ld dropped.\n", st->verts,
           st->polys, st->split, st->pieces, st->dropped);
   if (importquads) {
      Progress(IMPORT_QUADS, 0, 0);
      st->joined = RebuildQuads(&c.mesh);
      fprintf(stderr, "%ld pairs of triangles joined into quads.\n", st->joined);
   }
   long polys = st->polys - st->joined, limit = importmaxpolys > 0 ? importmaxpolys : MAXPOLYS;
   if (polys > limit || st->verts > MAXVERTS) {
      SimplifyNote note;
      double start = Now();
      int done = SimplifyMesh(&c.mesh, importmaxpolys > 0 ? importmaxpolys : SIMPLIFYTARGET, SIMPLIFYTARGET,
                              importquads, &note, SimplifyProgress);
      st->simplified = note.how;
      st->simplepolys = note.polys;
      st->simpleverts = note.verts;
      st->error = note.error;
      if (done != 0) {
         // Refused by the count the simplifier left over its limit.
         fprintf(stderr, "Simplified only to %ld polygons at %ld places.\n", note.polys, note.verts);
         return note.polys <= limit && (note.verts > MAXVERTS || st->verts > MAXVERTS) ? 6 : 7;
      }
      fprintf(stderr, "Simplified from %ld polygons and %ld vertices to %ld and %ld in %.3f s, error %g of its size.\n",
              polys, st->verts, note.polys, note.verts, Now() - start, note.error);
   }
   Progress(IMPORT_SENDING, 0, 0);
   EmitMesh(&c);

   // Kept in its own units: the views fit the model.
   return 0;
}

// The library's reading of a file, without its own polygon splitting.
static const aiScene *ReadScene(const char *path, const unsigned char *data, size_t size, const char *hint)
{
   // The library asserts on an empty buffer instead of refusing it.
   if (path == NULL && size == 0) {
      fprintf(stderr, "Model file is empty! Aborting load...\n");
      return NULL;
   }
   aiPropertyStore *props = aiCreatePropertyStore();
   // Bones are no part of the model to be drawn.
   aiSetImportPropertyInteger(props, AI_CONFIG_IMPORT_NO_SKELETON_MESHES, 1);
   const aiScene *s = path ? aiImportFileExWithProperties(path, 0, NULL, props)
                           : aiImportFileFromMemoryWithProperties((const char *)data, (unsigned)size, 0, hint ? hint : "", props);
   aiReleasePropertyStore(props);
   if (s == NULL || s->mRootNode == NULL) {
      fprintf(stderr, "Model library cannot read the file: %s Aborting load...\n", aiGetErrorString());
      if (s)
         aiReleaseImport(s);
      return NULL;
   }
   return s;
}

/* ReadNamedScene: the library's reading of the file at path. The library
   finds the files a model names in the folder its name gives, which it
   takes to end at the last "\\" as well as at the last "/": a model whose
   own name holds a "\\" is read from memory in its own folder (this is the
   child's own process), where the names it holds are found as they are. */
static const aiScene *ReadNamedScene(const char *path, const char *dir)
{
   const char *slash = strrchr(path, '/');
   if (strchr(slash ? slash + 1 : path, '\\') == NULL)
      return ReadScene(path, NULL, 0, NULL);
   FILE *f = OpenRead(path);
   std::vector<unsigned char> bytes;
   int c;
   while (f && (c = getc(f)) != EOF)
      bytes.push_back((unsigned char)c);
   if (f)
      fclose(f);
   if (dir[0] && chdir(dir) != 0) {
      fprintf(stderr, "Model file's folder %s cannot be entered. Aborting load...\n", dir);
      return NULL;
   }
   const char *ext = FileExtension(path);
   return ReadScene(NULL, bytes.data(), bytes.size(), ext[0] ? ext + 1 : NULL);
}

// Import: a file by path, or from memory (path NULL: no textures beside it are read), into r.
static void Import(const char *path, const unsigned char *data, size_t size, const char *hint, ImportReply *r)
{
   memset(r, 0, offsetof(ImportReply, vert));
   r->result = 8;
   char dir[PATH_MAX] = "";
   if (path) {
      const char *slash = strrchr(path, '/');
      snprintf(dir, sizeof(dir), "%.*s", slash ? (int)(slash - path) + 1 : 0, path);
   }
   const aiScene *s = path ? ReadNamedScene(path, dir) : ReadScene(NULL, data, size, hint);
   if (s == NULL)
      return;
   r->result = ConvertScene(s, path ? path : "", path ? dir : NULL, r);
   aiReleaseImport(s);
}

// WriteAll: the whole of bytes to fd; 0, or -1 when the editor stopped listening.
static int WriteAll(int fd, const void *bytes, size_t size)
{
   const char *b = (const char *)bytes;
   while (size > 0) {
      ssize_t n = write(fd, b, size);
      if (n < 0 && errno == EINTR)
         continue;
      if (n <= 0)
         return -1;
      b += n;
      size -= (size_t)n;
   }
   return 0;
}

int ImportWork(const char *path, int fd)
{
   ImportReply *r = (ImportReply *)calloc(1, sizeof(ImportReply));
   if (r == NULL)
      return 1;
   Import(path, NULL, 0, NULL, r);
   int status = WriteAll(fd, r, ReplySize(r)) == 0 ? 0 : 1;
   free(r);
   return status;
}

void ImportBytes(const unsigned char *data, size_t size, const char *hint, std::string *reply)
{
   ImportReply *r = (ImportReply *)calloc(1, sizeof(ImportReply));
   reply->clear();
   if (r == NULL)
      return;
   Import(NULL, data, size, hint, r);
   reply->assign((const char *)r, ReplySize(r));
   free(r);
}

/* ----------------------------------------------------------------------
   The editor's side: the child, its limits, its reply.
   ---------------------------------------------------------------------- */

static long PagesOf(pid_t pid, int field)
{
   char name[64];
   snprintf(name, sizeof(name), "/proc/%d/statm", (int)pid);
   FILE *f = fopen(name, "r");
   long v[2] = {0, 0};
   if (f) {
      if (fscanf(f, "%ld %ld", &v[0], &v[1]) != 2)
         v[0] = v[1] = 0;
      fclose(f);
   }
   return v[field];
}

static long MegabytesOfPages(long pages) { return pages * (sysconf(_SC_PAGESIZE) / 1024) / 1024; }

// The child's own limits, set before it reads anything.
static void LimitChild(void)
{
   // It must die the library's way, not run the editor's handlers (which talk to the screen).
   static const int fatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM, SIGXCPU, SIGTERM, SIGINT,
                               SIGQUIT, SIGHUP, SIGPIPE};
   for (int s : fatal)
      signal(s, SIG_DFL);
   // The editor holds back its ending signals for a thread of its own; the child takes them as they come.
   sigset_t all;
   sigemptyset(&all);
   sigprocmask(SIG_SETMASK, &all, NULL);
   prctl(PR_SET_PDEATHSIG, SIGKILL);
   struct rlimit none = {0, 0};
   setrlimit(RLIMIT_CORE, &none);
   struct rlimit cpu = {(rlim_t)importseconds, (rlim_t)importseconds + 1};
   setrlimit(RLIMIT_CPU, &cpu);
   alarm((unsigned)importseconds + 2);
#ifndef UNDERASAN
   long have = MegabytesOfPages(PagesOf(getpid(), 0));
   struct rlimit mem;
   mem.rlim_cur = mem.rlim_max = (rlim_t)(have + importmegabytes) << 20;
   setrlimit(RLIMIT_AS, &mem);
#endif
}

/* RunChild: importwork for path in a child process, its reply into buf (up
   to size bytes), with importwatch told how far it is. Returns the bytes it
   sent, -1 (logged) when it could not be started, crashed, failed, sent too
   much or passed its limits, or -2 when the watcher stopped it. */
static long RunChild(const char *path, unsigned char *buf, size_t size)
{
   int fds[2], notes[2];
   if (pipe(fds) != 0) {
      fprintf(stderr, "No pipe for the model library's reader! Aborting load...\n");
      return -1;
   }
   if (pipe(notes) != 0) {
      close(fds[0]);
      close(fds[1]);
      fprintf(stderr, "No pipe for the model library's reader! Aborting load...\n");
      return -1;
   }
   fcntl(notes[0], F_SETFL, O_NONBLOCK);
   fcntl(notes[1], F_SETFL, O_NONBLOCK);
   fflush(stdout);
   fflush(stderr);
   long rss = MegabytesOfPages(PagesOf(getpid(), 1));
   pid_t pid = fork();
   if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      close(notes[0]);
      close(notes[1]);
      fprintf(stderr, "No process for the model library's reader! Aborting load...\n");
      return -1;
   }
   if (pid == 0) {
      close(fds[0]);
      close(notes[0]);
      progressfd = notes[1];
      LimitChild();
      // _exit: the editor's exit handlers are not the child's to run.
      _exit(importwork(path, fds[1]));
   }
   close(fds[1]);
   close(notes[1]);

   double start = Now(), deadline = start + importseconds;
   ProgressNote at = {IMPORT_READING, -1};
   size_t got = 0;
   const char *why = NULL;
   for (;;) {
      struct pollfd p[2] = {{fds[0], POLLIN, 0}, {notes[0], POLLIN, 0}};
      int ready = poll(p, notes[0] >= 0 ? 2 : 1, WATCHMS);
      if (ready > 0 && notes[0] >= 0 && p[1].revents) {
         // Only the latest note matters.
         ProgressNote n;
         ssize_t k;
         while ((k = read(notes[0], &n, sizeof(n))) == (ssize_t)sizeof(n))
            if (n.stage >= 0 && n.stage < NUMIMPORTSTAGES && n.permille >= -1 && n.permille <= 1000)
               at = n;
         if (k == 0 || (k < 0 && errno != EAGAIN && errno != EINTR) || k > 0) {
            close(notes[0]);
            notes[0] = -1;
         }
      }
      if (ready > 0 && p[0].revents) {
         unsigned char spill;
         ssize_t n = got < size ? read(fds[0], buf + got, size - got) : read(fds[0], &spill, 1);
         if (n == 0)
            break;
         if (n > 0 && got == size) {
            why = "sent more than a reply";
            break;
         }
         if (n > 0)
            got += (size_t)n;
         else if (errno != EINTR && errno != EAGAIN) {
            why = "could not be heard";
            break;
         }
      }
      if (importwatch && importwatch(ImportStageName(at.stage), at.permille, Now() - start)) {
         why = "was stopped";
         break;
      }
      if (Now() > deadline) {
         why = "took too long";
         break;
      }
      if (MegabytesOfPages(PagesOf(pid, 1)) > rss + importmegabytes) {
         why = "took too much memory";
         break;
      }
   }
   close(fds[0]);
   if (notes[0] >= 0)
      close(notes[0]);

   int status = 0;
   while (!why) {
      pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid)
         break;
      if (w < 0 && errno != EINTR) {
         why = "was lost";
         break;
      }
      if (Now() > deadline)
         why = "took too long";
      else
         usleep(1000 * WATCHMS / 5);
   }
   if (why) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
         ;
      if (strcmp(why, "was stopped") == 0) {
         fprintf(stderr, "Model library's reader stopped by the user.\n");
         return -2;
      }
      fprintf(stderr, "Model library's reader %s (limits %d s, %ld MB)! Aborting load...\n", why, importseconds,
              importmegabytes);
      if (strcmp(why, "took too long") == 0)
         snprintf(loadwhy, sizeof(loadwhy), "Cannot load 3D model - the model library took over %d s!", importseconds);
      else if (strcmp(why, "took too much memory") == 0)
         snprintf(loadwhy, sizeof(loadwhy), "Cannot load 3D model - the model library took over %ld MB!",
                  importmegabytes);
      return -1;
   }
   if (WIFSIGNALED(status)) {
      fprintf(stderr, "Model library's reader crashed (signal %d)! Aborting load...\n", WTERMSIG(status));
      // Out of processor time, the child's own limit sends it SIGXCPU; its alarm, SIGALRM.
      if (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGALRM)
         snprintf(loadwhy, sizeof(loadwhy), "Cannot load 3D model - the model library took over %d s!", importseconds);
      else
         snprintf(loadwhy, sizeof(loadwhy), "Cannot load 3D model - the model library crashed on it!");
      return -1;
   }
   if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "Model library's reader failed! Aborting load...\n");
      return -1;
   }
   return (long)got;
}

static int Finite(const float *v, int n)
{
   for (int i = 0; i < n; i++)
      if (!isfinite(v[i]))
         return 0;
   return 1;
}

static int Within(const float *v, int n, float lo, float hi)
{
   for (int i = 0; i < n; i++)
      if (!(v[i] >= lo && v[i] <= hi))
         return 0;
   return 1;
}

// ReplyHolds: whether every count, index and number of a reply is one the model can take.
static int ReplyHolds(const ImportReply *r)
{
   if (r->numverts < 0 || r->numverts > MAXVERTS || r->numpolys < 0 || r->numpolys > MAXPOLYS)
      return 0;
   for (int i = 0; i < r->numverts; i++)
      if (!Finite(&r->vert[i].x, 6))
         return 0;
   for (int i = 0; i < r->numpolys; i++) {
      const Poly *p = &r->poly[i];
      if (p->numverts < 3 || p->numverts > MAXPOLYVERTS || p->filling < 0 || p->filling > 2)
         return 0;
      if (p->filling == 2 && (p->texture < 0 || p->texture >= r->numpages || p->clutrow < 0 ||
                              p->clutrow >= (r->page[p->texture].rows > 0 ? r->page[p->texture].rows : 1)))
         return 0;
      for (int k = 0; k < MAXPOLYVERTS; k++)
         if (p->vidx[k] < 0 || p->vidx[k] >= r->numverts || !Within(p->vcolour[k], 3, 0.0f, 1.0f) ||
             !Within(p->texvert[k], 2, 0.0f, 255.0f))
            return 0;
      if (!Within(p->colour, 3, 0.0f, 1.0f))
         return 0;
   }
   for (int i = 0; i < r->numpages; i++) {
      const ImportPage *pg = &r->page[i];
      if (memchr(pg->name, '\0', sizeof(pg->name)) == NULL || (pg->bits != 4 && pg->bits != 8 && pg->bits != 16) ||
          pg->w < 1 || pg->w > FITSIDE || pg->h < 1 || pg->h > FITSIDE ||
          (pg->bits == 16 ? pg->rows != 0 : pg->rows < 1 || pg->rows > MAXIMPORTPICTURES))
         return 0;
      for (int k = 0; pg->bits != 16 && k < pg->w * pg->h; k++)
         if (pg->index[k] >= 1 << pg->bits)
            return 0;
   }
   return 1;
}

// PageFor: the page of picture name: the one that has it already, else the first free one; -1 when none is free.
static int PageFor(const char *name)
{
   for (int i = 0; i < NUMTEXPAGES; i++)
      if (strcmp(psxtex[i].name, name) == 0)
         return i;
   for (int i = 0; i < NUMTEXPAGES; i++)
      if (strcmp(psxtex[i].name, "null") == 0)
         return i;
   return -1;
}

/* ImportWarnings: what the user is told after the load's own message:
   texture pages that found no free slot or no room in VRAM (their polygons
   keep their colour) and texture corners held to the page's edge. */
static void ImportWarnings(int nopage, int noroom)
{
   char pages[63] = "", corners[63] = "";   // both and "; " fit the load warning whole
   if (nopage > 0)
      snprintf(pages, sizeof(pages), "%d texture page%s found no free slot", nopage, nopage > 1 ? "s" : "");
   else if (noroom > 0)
      snprintf(pages, sizeof(pages), "%d texture page%s found no room in VRAM", noroom, noroom > 1 ? "s" : "");
   if (importstats.clamped > 0)
      snprintf(corners, sizeof(corners), "%ld texture corner%s outside the page: clamped", importstats.clamped,
               importstats.clamped > 1 ? "s" : "");
   snprintf(loadwarn, sizeof(loadwarn), "%s%s%s", pages, pages[0] && corners[0] ? "; " : "", corners);
   if (loadwarn[0])
      fprintf(stderr, "%s.\n", loadwarn);
}

/* FillPage: the child's page into slot page, its image and its CLUT rows
   where VRAM is free of every other page and the frame buffers. Nothing of
   what the slot held before stays. Returns 0, or -1 (the slot empty) when
   VRAM has no room for them. */
static int FillPage(int page, const ImportPage *pg)
{
   ClearPage(page);
   // Empty, the slot's own old areas are in nobody's way.
   strcpy(psxtex[page].name, "null");
   int bits = pg->bits == 16 ? 15 : pg->bits, texels = pg->bits == 4 ? 4 : pg->bits == 8 ? 2 : 1;
   int entries = bits == 15 ? 0 : 1 << bits;
   VramRect image = {0, 0, (pg->w + texels - 1) / texels, pg->h};
   VramRect clut = {0, 0, entries, pg->rows};
   if (FreeAreas(page, &image, &clut, texels) != 0 ||
       PutPageImage(page, pg->name, bits, pg->w, pg->h, pg->index, pg->value, bits == 15 ? NULL : pg->clut,
                    entries, pg->rows, image.x, image.y, clut.x, clut.y) != 0)
      return -1;
   fprintf(stderr, "Texture page %d at VRAM (%d, %d), %d x %d texels at %d bits", page, image.x, image.y, pg->w,
           pg->h, bits);
   if (entries)
      fprintf(stderr, ", %d CLUT row%s at (%d, %d)", pg->rows, pg->rows > 1 ? "s" : "", clut.x, clut.y);
   fprintf(stderr, ".\n");
   return 0;
}

int TakeReply(const unsigned char *bytes, size_t size, const char *path)
{
   ImportReply *r = (ImportReply *)calloc(1, sizeof(ImportReply));
   if (r == NULL)
      return 8;
   memcpy(r, bytes, size < sizeof(ImportReply) ? size : sizeof(ImportReply));
   int result = 8;
   if (size < offsetof(ImportReply, page) || r->numpages < 0 || r->numpages > NUMTEXPAGES ||
       size != ReplySize(r)) {
      fprintf(stderr, "Model library's reader sent %lu bytes, no reply! Aborting load...\n", (unsigned long)size);
   } else {
      importstats = r->stats;
      importstats.walked = 1;
      importstats.pages = 0;
      result = r->result;
      if (result == 6 || result == 7) {
         fprintf(stderr, "Error - too many %s! Exiting...\n", result == 6 ? "verts" : "polys");
         long count = result == 6 ? r->stats.verts : r->stats.polys;
         int limit = result == 6 ? MAXVERTS : importmaxpolys > 0 ? (int)importmaxpolys : MAXPOLYS;
         if (r->stats.simplified)
            snprintf(loadnote, sizeof(loadnote), " (%ld, simplified to %ld, at most %d)", count,
                     result == 6 ? r->stats.simpleverts : r->stats.simplepolys, limit);
         else if (importmaxpolys <= 0)
            NoteTooBig(r->stats.verts, r->stats.polys);
         else
            snprintf(loadnote, sizeof(loadnote), " (%ld, at most %d)", count, limit);
      } else if (result != 0) {
         result = 8;
      } else if (!ReplyHolds(r)) {
         fprintf(stderr, "Model library's reader sent a reply the model cannot hold! Aborting load...\n");
         result = 8;
      } else if (r->stats.simplified && importask && !importask()) {
         fprintf(stderr, "Simplification declined: the model stays as it was.\n");
         if (r->stats.polys - r->stats.joined > MAXPOLYS)
            snprintf(loadnote, sizeof(loadnote), " (%ld polygons, at most %d)", r->stats.polys, MAXPOLYS);
         else
            snprintf(loadnote, sizeof(loadnote), " (%ld vertices, at most %d)", r->stats.verts, MAXVERTS);
         free(r);
         return 10;
      }
   }
   if (result != 0) {
      free(r);
      ResetModel();
      return result;
   }

   int page[NUMTEXPAGES];
   int first = -1, nopage = 0, noroom = 0;
   for (int i = 0; i < r->numpages; i++) {
      page[i] = PageFor(r->page[i].name);
      if (page[i] < 0) {
         fprintf(stderr, "No free texture page for %s: its polygons keep their colour.\n", r->page[i].name);
         nopage++;
         continue;
      }
      if (FillPage(page[i], &r->page[i]) != 0) {
         fprintf(stderr, "No room in VRAM for %s: its polygons keep their colour.\n", r->page[i].name);
         page[i] = -1;
         noroom++;
         continue;
      }
      // The page is the model's: free again once the model is gone.
      psxtex[page[i]].imported = 1;
      fprintf(stderr, "Texture %s loaded into page %d.\n", r->page[i].name, page[i]);
      importstats.pages++;
      if (first < 0)
         first = page[i];
   }
   memcpy(mymodel.vert, r->vert, sizeof(Vertex) * r->numverts);
   for (int i = 0; i < r->numpolys; i++) {
      Poly *p = &mymodel.poly[i];
      *p = r->poly[i];
      if (p->filling == 2) {
         if (page[p->texture] < 0)
            p->filling = 0;
         else
            p->texture = (short)page[p->texture];
      }
   }
   mymodel.numverts = (short)r->numverts;
   mymodel.numpolys = (short)r->numpolys;
   mymodel.numnorms = 0;
   // The texture view shows what the model brought.
   if (first >= 0)
      currtex = first;
   ImportWarnings(nopage, noroom);
   fprintf(stderr, "%d verts and %d polys loaded from %s.\n", r->numverts, r->numpolys, path);
   free(r);
   return 0;
}

int LoadAssimp(char *path)
{
   fprintf(stderr, "Opening model file %s\n", path);
   FILE *f = OpenRead(path);
   if (f == NULL) {
      fprintf(stderr, "Model file open failed.\n");
      return 5;
   }
   fclose(f);
   memset(&importstats, 0, sizeof(importstats));
   unsigned char *buf = (unsigned char *)malloc(sizeof(ImportReply));
   if (buf == NULL) {
      fprintf(stderr, "No memory for the model! Aborting load...\n");
      ResetModel();
      return 8;
   }
   // Through a link, the files a model names lie beside the file it names.
   char real[PATH_MAX];
   struct stat st;
   const char *file = lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && realpath(path, real) ? real : path;
   long got = RunChild(file, buf, sizeof(ImportReply));
   int r = got == -2 ? 10 : got < 0 ? 8 : TakeReply(buf, (size_t)got, path);
   if (got == -1)
      ResetModel();
   free(buf);
   return r;
}

int AssimpReadsExtension(const char *ext)
{
   return ext[0] != '\0' && aiIsExtensionSupported(ext) == AI_TRUE;
}

void AssimpExtensions(char *list, int size)
{
   aiString all;
   aiGetExtensionList(&all);
   int used = 0;
   list[0] = '\0';
   // "*.3ds;*.obj;..." becomes "3DS;OBJ;...;"; a name with a second dot ("mesh.xml") is no extension of ours.
   for (const char *e = all.C_Str(); *e;) {
      const char *end = strchr(e, ';');
      int len = end ? (int)(end - e) : (int)strlen(e);
      if (len > 2 && e[0] == '*' && e[1] == '.' && memchr(e + 2, '.', len - 2) == NULL && used + len - 1 < size) {
         for (int i = 2; i < len; i++)
            list[used++] = (char)toupper((unsigned char)e[i]);
         list[used++] = ';';
         list[used] = '\0';
      }
      e += end ? len + 1 : len;
   }
}
