// The polygon code of the z-buffered rasteriser that runs per polygon, per edge and per row: edges, rows and the scanners.
// No include guard: zbpolyunit.h builds it once for each instruction set it runs on, in the
// namespace ZB_POLY with the filler kinds of ZB_SCAN, one translation unit for the scanners of
// each target depth (ZB_UNIT_DEPTH, with its filler kinds) and one for the edges and the
// polygon's set-up (ZB_UNIT_DEPTH 0), so that no one file takes minutes to compile.

namespace zb {
namespace ZB_POLY {

// One scanline step of an edge's interpolants.
static ZB_INLINE void step_edge(PolySpan *d, int flags)
{
   if (flags & ZF_GCOL)
      d->col = wadd(d->col, d->dcol);
   if (flags & ZF_GRGB) {
      d->r = wadd(d->r, d->dr);
      d->g = wadd(d->g, d->dg);
      d->b = wadd(d->b, d->db);
   }
   if (flags & ZF_AFFINE) {
      d->u = wadd(d->u, d->du);
      d->v = wadd(d->v, d->dv);
   }
   if (flags & ZF_DEPTH)
      d->z += d->dz;
   if (flags & ZF_PERSP) {
      d->fu += d->dfu;
      d->fv += d->dfv;
   }
}

// Channels of a vertex colour: the library's split for the target depth, or
// bits 16-23, 8-15 and 0-7.
static inline void split_colour(int c, int flags, int depth, int *r, int *g, int *b)
{
   if (flags & ZF_SPLIT) {
      switch (depth) {
         case 15: *r = getr15(c); *g = getg15(c); *b = getb15(c); return;
         case 16: *r = getr16(c); *g = getg16(c); *b = getb16(c); return;
         case 24: *r = getr24(c); *g = getg24(c); *b = getb24(c); return;
         case 32: *r = getr32(c); *g = getg32(c); *b = getb32(c); return;
         default: *r = getr_depth(depth, c); *g = getg_depth(depth, c); *b = getb_depth(depth, c); return;
      }
   }
   *r = (c >> 16) & 0xFF;
   *g = (c >> 8) & 0xFF;
   *b = c & 0xFF;
}

// What an edge needs of one vertex, worked out once per vertex rather than
// once for each of its two edges (the values are the same either way).
struct VertexData {
   int row;              // scanline: nearest integer, halves going down
   int r, g, b;          // colour channels for ZF_GRGB
   float z, fu, fv;      // 1/z, and u/z, v/z scaled by 65536
};

// Scanline of a vertex: trunc(y + 0.5), toward zero as the conversions of
// the fixed-point x are. Rows far outside any bitmap (and NaN) are held at
// +-2^29, where the edge arithmetic on them cannot overflow.
#define ROWLIMIT 536870912.0
static inline int vertex_row(const V3D_f *v)
{
   // Below 2^22 the sum is exact in single precision too.
   if (fabsf(v->y) < 4194304.0f)
      return ftrunc(v->y + 0.5f);
   double y = 0.5 + (double)v->y;
   if (!(y > -ROWLIMIT))
      y = -ROWLIMIT;
   else if (y > ROWLIMIT)
      y = ROWLIMIT;
   return dtrunc(y);
}
static inline int vertex_row(const V3D *v) { return (v->y >> 16) + ((v->y >> 15) & 1); }

static inline float vertex_u(const V3D_f *v) { return v->u + 0.5f; }
static inline float vertex_v(const V3D_f *v) { return v->v + 0.5f; }
static inline float vertex_u(const V3D *v) { return (float)fixtof(wadd(v->u, 0x8000)); }
static inline float vertex_v(const V3D *v) { return (float)fixtof(wadd(v->v, 0x8000)); }
static inline float vertex_z(const V3D_f *v) { return v->z; }
static inline float vertex_z(const V3D *v) { return (float)fixtof(v->z); }

// Everything but the row; z: 1/z worked out already, or NULL.
template <class V>
static ZB_INLINE void vertex_values(VertexData *d, const V *v, int flags, int depth, const float *z = NULL)
{
   if (flags & ZF_GRGB)
      split_colour(v->c, flags, depth, &d->r, &d->g, &d->b);
   if (flags & ZF_DEPTH) {
      d->z = z ? *z : 1.0f / vertex_z(v);
      if (flags & ZF_PERSP) {
         d->fu = d->z * vertex_u(v) * 65536.0f;
         d->fv = d->z * vertex_v(v) * 65536.0f;
      }
   }
}

// One field of a triangle's or a quad's corners in four lanes, a triangle's
// lane 3 its third corner again.
template <int N>
static ZB_INLINE __m128 corner_lanes(V3D_f *vtx[], float V3D_f::*f)
{
   return _mm_setr_ps(vtx[0]->*f, vtx[1]->*f, vtx[2]->*f, vtx[N - 1]->*f);
}

// The least and the greatest of four lanes, none of them not a number.
static inline float lane_min(__m128 a)
{
   a = _mm_min_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
   return _mm_cvtss_f32(_mm_min_ss(a, _mm_movehl_ps(a, a)));
}
static inline float lane_max(__m128 a)
{
   a = _mm_max_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
   return _mm_cvtss_f32(_mm_max_ss(a, _mm_movehl_ps(a, a)));
}

template <class V>
static ZB_INLINE void vertex_data(VertexData *d, const V *v, int flags, int depth)
{
   d->row = vertex_row(v);
   vertex_values(d, v, flags, depth);
}

// A corner's x in pixels, for how wide its polygon is.
static inline float column(const V3D_f *v) { return v->x; }
static inline float column(const V3D *v) { return v->x / 65536.0f; }

// x of an edge at its upper vertex p, 14.18, and with it the step of x per
// scanline. The float forms work in double: differences of screen
// coordinates are then exact, as they were in the extended precision this
// algorithm was designed for.
static inline int top_x(const V3D_f *p) { return dtrunc((double)p->x * 262144.0 + 131072.0 - 1); }
static inline int top_x(const V3D *p) { return wadd(wmul(p->x, 4), (1 << 17) - 1); }

static inline void edge_x(PolyEdge *e, const V3D_f *p, const V3D_f *q, int h)
{
   e->dx = dtrunc(((double)q->x - (double)p->x) * 262144.0 / h);
   e->x = top_x(p);
}

static inline void edge_x(PolyEdge *e, const V3D *p, const V3D *q, int h)
{
   e->dx = wmul(wsub(q->x, p->x), 4) / h;
   e->x = top_x(p);
}

// The library's float-to-fixed conversion (to nearest, saturating beyond
// +-32767), without its error-number side effect.
static inline fixed to_fixed(double x)
{
   if (x > 32767.0)
      return 0x7FFFFFFF;
   if (x < -32767.0)
      return -0x7FFFFFFF;
   // The half takes the sign of x without a branch, as the signs of u and
   // v differences are a coin toss; +-0 round to 0 either way.
   return (fixed)(x * 65536.0 + copysign(0.5, x));
}

static inline void edge_uv(PolySpan *d, const V3D_f *p, const V3D_f *q, int h)
{
   d->u = to_fixed(p->u);
   d->v = to_fixed(p->v);
   d->du = to_fixed(q->u - p->u) / h;
   d->dv = to_fixed(q->v - p->v) / h;
}

static inline void edge_uv(PolySpan *d, const V3D *p, const V3D *q, int h)
{
   d->u = p->u;
   d->v = p->v;
   d->du = wsub(q->u, p->u) / h;
   d->dv = wsub(q->v, p->v) / h;
}

// Whether the edges from a vertex can only reach columns cl .. cr - 1: an
// edge's x stays between its ends' (its step is rounded toward zero), and
// the column of x is within half a pixel of it. Far enough from 8192 that
// x in 14.18 cannot wrap; false for a NaN.
static inline bool in_columns(const V3D_f *v, float cl, float cr) { return v->x >= cl && v->x + 1.0f <= cr && v->x < 8000.0f; }
static inline bool in_columns(const V3D *v, float fcl, float fcr)
{
   int cl = (int)fcl, cr = (int)fcr;
   return v->x >= cl * 65536LL && v->x + 65536LL <= cr * 65536LL && v->x < 8000 * 65536;
}

// Edge from vertex a to vertex b, P the upper and Q the lower (a is P
// unless b lies strictly higher).
template <class V>
static ZB_INLINE void fill_edge(PolyEdge *e, const V *a, const V *b, const VertexData *da, const VertexData *db, int flags)
{
   const V *p = a, *q = b;
   const VertexData *dp = da, *dq = db;
   if (b->y < a->y) {
      p = b; q = a;
      dp = db; dq = da;
   }
   e->top = dp->row;
   e->bottom = dq->row - 1;
   int h = e->bottom - e->top + 1;
   edge_x(e, p, q, h);
   e->w = 0;
   PolySpan *d = &e->dat;
   if (flags & ZF_GCOL) {
      d->col = wmul(p->c, 65536);
      d->dcol = wmul(wsub(q->c, p->c), 65536) / h;
   }
   if (flags & ZF_GRGB) {
      d->r = dp->r << 16;
      d->g = dp->g << 16;
      d->b = dp->b << 16;
      d->dr = ((dq->r - dp->r) * 65536) / h;
      d->dg = ((dq->g - dp->g) * 65536) / h;
      d->db = ((dq->b - dp->b) * 65536) / h;
   }
   if (flags & ZF_AFFINE)
      edge_uv(d, p, q, h);
   if (flags & ZF_DEPTH) {
      d->z = dp->z;
      d->dz = (dq->z - dp->z) / h;
      if (flags & ZF_PERSP) {
         d->fu = dp->fu;
         d->fv = dp->fv;
         d->dfu = (dq->fu - dp->fu) / h;
         d->dfv = (dq->fv - dp->fv) / h;
      }
   }
}

// One interpolant, and with steps its step, from one span record to another.
template <class T>
static ZB_INLINE void take(T *v, T *d, T fromv, T fromd, bool steps)
{
   *v = fromv;
   if (steps)
      *d = fromd;
}

// The interpolants that flags name from one span record to another.
static ZB_INLINE void copy_interpolants(PolySpan *to, const PolySpan *from, int flags, bool steps)
{
   if (flags & ZF_GCOL)
      take(&to->col, &to->dcol, from->col, from->dcol, steps);
   if (flags & ZF_GRGB) {
      take(&to->r, &to->dr, from->r, from->dr, steps);
      take(&to->g, &to->dg, from->g, from->dg, steps);
      take(&to->b, &to->db, from->b, from->db, steps);
   }
   if (flags & ZF_AFFINE) {
      take(&to->u, &to->du, from->u, from->du, steps);
      take(&to->v, &to->dv, from->v, from->dv, steps);
   }
   if (flags & ZF_DEPTH)
      take(&to->z, &to->dz, from->z, from->dz, steps);
   if (flags & ZF_PERSP) {
      take(&to->fu, &to->dfu, from->fu, from->dfu, steps);
      take(&to->fv, &to->dfv, from->fv, from->dfv, steps);
   }
}

// An active edge's x and interpolants while rows are drawn, held apart from
// its record so that they stay in registers; only what FLAGS names is used.
template <int FLAGS>
struct Walk {
   int x, dx;
   PolySpan d;
   ZB_INLINE void load(const PolyEdge *e)
   {
      x = e->x;
      dx = e->dx;
      copy_interpolants(&d, &e->dat, FLAGS, true);
   }
   // Back into the record: the values that stepping changes.
   ZB_INLINE void save(PolyEdge *e) const
   {
      e->x = x;
      copy_interpolants(&e->dat, &d, FLAGS, false);
   }
   ZB_INLINE void step()
   {
      x = wadd(x, dx);
      step_edge(&d, FLAGS);
   }
};

// Span set-up and drawing between left edge e1 and right edge e2 on row y,
// with the filler kind K inlined (A for a span of constant depth of a
// perspective type). CLIP: spans may reach past the clip columns; ANYBMP:
// the target may be a bitmap whose rows go through the bank switcher.
template <int FLAGS, class K, class A, class D, bool CLIP, bool ANYBMP>
static ZB_INLINE void draw_span(const Target &t, int y, const Walk<FLAGS> &e1, const Walk<FLAGS> &e2, PolySpan *info, K &k, A &alt)
{
   int x1 = e1.x >> 18;
   int x2 = e2.x >> 18;
   int w = x2 - x1;
   if (w <= 0 || (CLIP && (x2 <= t.cl || x1 >= t.cr)))
      return;
   if (!(FLAGS & ZF_FLAT) && (FLAGS & ZF_GCOL)) {
      info->col = e1.d.col;
      info->dcol = wsub(e2.d.col, e1.d.col) / w;
   }
   if (FLAGS & ZF_GRGB) {
      info->r = e1.d.r;
      info->g = e1.d.g;
      info->b = e1.d.b;
      info->dr = wsub(e2.d.r, e1.d.r) / w;
      info->dg = wsub(e2.d.g, e1.d.g) / w;
      info->db = wsub(e2.d.b, e1.d.b) / w;
   }
   if (FLAGS & ZF_AFFINE) {
      // + 0x8000: sample texel centres
      info->u = wadd(e1.d.u, 0x8000);
      info->v = wadd(e1.d.v, 0x8000);
      info->du = wsub(e2.d.u, e1.d.u) / w;
      info->dv = wsub(e2.d.v, e1.d.v) / w;
   }
   if (FLAGS & ZF_DEPTH) {
      info->z = e1.d.z;
      info->dz = (e2.d.z - e1.d.z) / w;
      if (FLAGS & ZF_PERSP) {
         info->fu = e1.d.fu;
         info->fv = e1.d.fv;
         info->dfu = (e2.d.fu - e1.d.fu) / w;
         info->dfv = (e2.d.fv - e1.d.fv) / w;
      }
   }
   if (CLIP && x1 < t.cl) {
      int gap = t.cl - x1;
      x1 = t.cl;
      w -= gap;
      clip_segment(info, gap, FLAGS);
   }
   if (CLIP && x1 + w > t.cr)
      w = t.cr - x1;
   float *zl = (float *)t.zbuf->line[y] + x1;
   uintptr_t addr = (!ANYBMP || t.memory ? (uintptr_t)t.bmp->line[y] : bmp_write_line(t.bmp, y)) + (uintptr_t)(x1 * D::BYTES);
   int room = t.roomright - x1;
   if ((FLAGS & ZF_ALT) && info->dz == 0.0f) {
      // Constant depth: u/z is linear, so the affine filler does the same work
      // without a division per pixel.
      float z = info->z;
      info->u = ftrunc(info->fu / z);
      info->v = ftrunc(info->fv / z);
      info->du = ftrunc(info->dfu / z);
      info->dv = ftrunc(info->dfv / z);
      ZB_SCAN::span<A, D>(alt, zl, room, addr, w, info);
   }
   else
      ZB_SCAN::span<K, D>(k, zl, room, addr, w, info);
}

// The same, out of line, for the edge-list loop that few polygons take.
template <int FLAGS, class K, class A, class D>
static __attribute__((noinline)) void draw_span_between(const Target &t, int y, const PolyEdge *e1, const PolyEdge *e2,
                                                       PolySpan *info)
{
   Walk<FLAGS> a, b;
   a.load(e1);
   b.load(e2);
   K k(info);
   A alt(info);
   draw_span<FLAGS, K, A, D, true, true>(t, y, a, b, info, k, alt);
}

// The key that orders edges as they join the active list: x at mid-scanline.
static inline int edge_key(const PolyEdge *e) { return wadd(e->x, wadd(e->dx, e->w) / 2); }

// Rows of a polygon of which exactly two edges cover every row (every
// triangle, every polygon whose rows go down one side and up the other), on
// a memory bitmap. The same edges take part in the same order as in the
// edge list loop of scan_polygon: where edges end, the next ones in the
// inactive order take their place, before an edge of equal key. But the
// rows from one such change to the next run with both edges in locals, and
// which edge is left is chosen without a branch, as that is a coin toss.
template <int FLAGS, class K, class A, class D, bool CLIP>
static ZB_INLINE void walk_pairs(const Target &t, PolyEdge *inactive, int y, int ybottom, PolySpan *info, K &k, A &alt)
{
   PolyEdge *n1 = inactive, *n2 = n1->next;
   inactive = n2->next;
   bool first2 = edge_key(n2) <= edge_key(n1);
   PolyEdge *le = first2 ? n2 : n1, *re = first2 ? n1 : n2;
   for (;;) {
      int yend = MIN(MIN(le->bottom, re->bottom), ybottom);
      Walk<FLAGS> l, r;
      l.load(le);
      r.load(re);
      for (; y <= yend; y++) {
         draw_span<FLAGS, K, A, D, CLIP, false>(t, y, l, r, info, k, alt);
         l.step();
         r.step();
      }
      if (y > ybottom)
         return;
      l.save(le);
      r.save(re);
      bool lend = le->bottom < y, rend = re->bottom < y;
      if (lend && rend) {
         n1 = inactive;
         n2 = n1->next;
         inactive = n2->next;
         first2 = edge_key(n2) <= edge_key(n1);
         le = first2 ? n2 : n1;
         re = first2 ? n1 : n2;
      }
      else {
         PolyEdge *stay = lend ? re : le, *n = inactive;
         inactive = n->next;
         bool newfirst = edge_key(n) <= edge_key(stay);
         le = newfirst ? n : stay;
         re = newfirst ? stay : n;
      }
   }
}

// The scanline loop of one polygon with filler kind K (A for constant-depth
// spans of the perspective types) on target depth D.
template <int FLAGS, class K, class A, class D>
static void scan_polygon(const Target &target, const EdgeList &el, const PolySpan *tex, int col)
{
   PolySpan info;   // the filler reads only the fields its flags name
   info.texture = tex->texture;
   info.umask = tex->umask;
   info.vmask = tex->vmask;
   info.vshift = tex->vshift;
   info.seg = tex->seg;
   info.texmask = tex->texmask;
   info.col = col;   // for a flat polygon; the other kinds set theirs per span
   PolyEdge *inactive = el.inactive;
   int ybottom = el.ybottom;

   if (el.twochains && target.memory) {
      // Copies whose addresses go nowhere, so that stores to the bitmaps and
      // the span info cannot be taken to change them.
      const Target t = target;
      K k(&info);
      A alt(&info);
      if (el.inside)
         walk_pairs<FLAGS, K, A, D, false>(t, inactive, el.ytop, ybottom, &info, k, alt);
      else
         walk_pairs<FLAGS, K, A, D, true>(t, inactive, el.ytop, ybottom, &info, k, alt);
      return;
   }

   const Target &t = target;
   PolySpan shared = info;
   PolyEdge *active = NULL;
   for (int y = el.ytop; y <= ybottom; y++) {
      while (inactive && inactive->top == y) {
         PolyEdge *e = inactive;
         inactive = e->next;
         // Ordered by x at mid-scanline; before existing edges of equal key.
         int key = edge_key(e);
         PolyEdge *prev = NULL, *q = active;
         while (q && edge_key(q) < key) {
            prev = q;
            q = q->next;
         }
         e->prev = prev;
         e->next = q;
         if (q)
            q->prev = e;
         if (prev)
            prev->next = e;
         else
            active = e;
      }
      if (active && active->next)
         draw_span_between<FLAGS, K, A, D>(t, y, active, active->next, &shared);
      for (PolyEdge *e = active; e; ) {
         PolyEdge *next = e->next;
         if (e->bottom <= y) {
            if (e->prev)
               e->prev->next = next;
            else
               active = next;
            if (next)
               next->prev = e->prev;
         }
         else {
            e->x = wadd(e->x, e->dx);
            step_edge(&e->dat, FLAGS);
         }
         e = next;
      }
   }
}

// Rows of a polygon's corners go down one side and up the other when the
// signs of their steps, round the polygon, change at most twice. Then exactly
// two edges cover each of its rows, unless a corner's y is not a number:
// its row is held at the top, but an edge down to it is dropped.
static inline bool two_chains(const VertexData *vd, int vc)
{
   int changes = 0, first = 0, last = 0;
   for (int i = 0; i < vc; i++) {
      int d = vd[i].row - vd[i ? i - 1 : vc - 1].row;
      int s = (d > 0) - (d < 0);
      if (!s)
         continue;
      if (!first)
         first = s;
      else if (s != last)
         changes++;
      last = s;
   }
   return changes + (first != last) <= 2;
}

// two_chains for a quad, without a branch on each corner: its corners go
// down one side and up the other unless their rows, round the quad, step
// down, up, down and up (or the other way), the only way the rows of four
// corners can turn more than twice.
static inline bool quad_two_chains(const VertexData *vd)
{
   int s[4];
   for (int i = 0; i < 4; i++) {
      int d = vd[i].row - vd[(i + 3) & 3].row;
      s[i] = (d > 0) - (d < 0);
   }
   return !((s[0] * s[1] < 0) & (s[1] * s[2] < 0) & (s[2] * s[3] < 0));
}

// Whether a polygon whose corners' rows are lo and lo + 1 only (none of its y
// not a number) may have pixels to draw. It draws row lo alone, as its edges
// end above row lo + 1, and each edge drawn starts there at the x of its
// upper corner: so the row's span lies between the columns of the corners
// on row lo, and has no pixel when one corner is on it or all round to one
// column (or the row lies above the clip rows). On a small view many of a
// model's polygons are such.
template <class V>
static inline bool span_of_row(const Target &t, int vc, V *vtx[], const VertexData *vd, int lo)
{
   if (lo < t.ct)
      return false;
   int left = INT_MAX, right = INT_MIN;
   for (int i = 0; i < vc; i++)
      if (vd[i].row == lo) {
         int x = top_x(vtx[i]) >> 18;
         left = MIN(left, x);
         right = MAX(right, x);
      }
   return right > left && right > t.cl && left < t.cr;
}

// The edges of polygon vtx[0] .. vtx[vc - 1] into el, clipped to the target's
// rows (CLIPROWS: some corner lies outside them), from the corners' values in
// vd, or worked out per edge without it; false when no edge is left.
template <int FLAGS, bool CLIPROWS, class V>
static ZB_INLINE bool add_edges(const Target &t, int vc, V *vtx[], int depth, const VertexData *vd, EdgeList *el)
{
   PolyEdge *edges = (PolyEdge *)_scratch_mem;
   VertexData vda, vdb;
   PolyEdge *inactive = NULL;
   int ytop = INT_MAX, ybottom = INT_MIN;
   int n = 0;
   for (int i = 0; i < vc; i++) {
      int ia = i ? i - 1 : vc - 1;
      const V *a = vtx[ia];
      const V *b = vtx[i];
      const VertexData *da, *db;
      if (vd) {
         da = &vd[ia];
         db = &vd[i];
      } else {
         vertex_data(&vda, a, FLAGS, depth);
         vertex_data(&vdb, b, FLAGS, depth);
         da = &vda;
         db = &vdb;
      }
      int y1 = da->row, y2 = db->row;
      if (y1 == y2)
         continue;
      if (CLIPROWS && ((y1 < t.ct && y2 < t.ct) || (y1 >= t.cb && y2 >= t.cb)))
         continue;
      PolyEdge *e = &edges[n++];
      fill_edge(e, a, b, da, db, FLAGS);
      if (CLIPROWS && e->top < t.ct) {
         // Start at the clip top with every value as if stepped from the real top.
         int gap = t.ct - e->top;
         e->top = t.ct;
         e->x = wadd(e->x, wmul(gap, e->dx));
         clip_segment(&e->dat, gap, FLAGS);
      }
      if (CLIPROWS && e->bottom < e->top)
         continue;
      ytop = MIN(ytop, e->top);
      ybottom = MAX(ybottom, e->bottom);
      // Ordered by top; a new edge goes before those of equal top.
      PolyEdge **p = &inactive;
      while (*p && (*p)->top < e->top)
         p = &(*p)->next;
      e->next = *p;
      *p = e;
   }
   if (!inactive)
      return false;
   el->inactive = inactive;
   el->ytop = ytop;
   el->ybottom = MIN(ybottom, t.cb - 1);
   return true;
}

// The edges of polygon vtx[0] .. vtx[vc - 1] for one flag set, clipped to the
// target's rows; false when there is nothing to draw.
template <int FLAGS, int N, class V>
static bool build_edges(const Target &t, int vc, V *vtx[], int depth, EdgeList *el)
{
   if (N)
      vc = N;   // triangles and quads: every loop below unrolled
   // The edge records live in the library's scratch block, grown in whole
   // kilobytes and never shrunk, so that steady drawing allocates nothing.
   size_t need = (size_t)vc * sizeof(PolyEdge);
   if ((size_t)_scratch_mem_size < need) {
      size_t size = (need + 1023) & ~(size_t)1023;
      if (size > INT_MAX)
         return false;
      void *p = realloc(_scratch_mem, size);
      if (!p)
         return false;
      _scratch_mem = p;
      _scratch_mem_size = (int)size;
   }

   // Per-vertex values in a small local table; a polygon of more vertices
   // than it holds works them out per edge instead.
   VertexData vd[16];
   bool pervertex = N || vc <= 16;
   bool inside = true, number = true, rowsin = false, wide = false, widedone = false;
   // A triangle's or a quad's corners in float four lanes at once (a
   // triangle's lane 3 repeats its third corner), as far as each lane gives
   // the same values as the corner by corner forms below.
   constexpr bool LANES = (N == 3 || N == 4) && std::is_same<V, V3D_f>::value;
   if (pervertex) {
      // Rows first: a polygon whose corners all round to one row, or all lie
      // above or all below the clip rows, has no edge to draw (every edge is
      // horizontal or outside), which on a small view is most of a model's
      // polygons. Nothing else about them is worked out.
      int lo = INT_MAX, hi = INT_MIN;
      bool rowsdone = false;
      if constexpr (LANES) {
         __m128 y = corner_lanes<N>(vtx, &V3D_f::y);
         // Numbers below 2^22 round the short way of vertex_row, and
         // trunc(y + 0.5) is monotonic, so the least and the greatest row
         // are those of the least and the greatest sum.
         __m128 near = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), y), _mm_set1_ps(4194304.0f));
         if (_mm_movemask_ps(near) == 15) {
            __m128 sum = _mm_add_ps(y, _mm_set1_ps(0.5f));
            alignas(16) int rows[4];
            _mm_store_si128((__m128i *)rows, _mm_cvttps_epi32(sum));
            for (int i = 0; i < N; i++)
               vd[i].row = rows[i];
            lo = ftrunc(lane_min(sum));
            hi = ftrunc(lane_max(sum));
            rowsdone = true;
         }
      }
      if (!rowsdone) {
         for (int i = 0; i < vc; i++) {
            int r = vertex_row(vtx[i]);
            vd[i].row = r;
            lo = MIN(lo, r);
            hi = MAX(hi, r);
         }
      }
      if (lo == hi || hi < t.ct || lo >= t.cb)
         return false;
      if (!rowsdone)
         for (int i = 0; i < vc; i++)
            number &= vtx[i]->y == vtx[i]->y;
      if (hi == lo + 1 && number && !span_of_row(t, vc, vtx, vd, lo))
         return false;
      rowsin = lo >= t.ct && hi <= t.cb;
      if constexpr (LANES) {
         __m128 x = corner_lanes<N>(vtx, &V3D_f::x);
         __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(t.fcl)),
                                           _mm_cmple_ps(_mm_add_ps(x, _mm_set1_ps(1.0f)), _mm_set1_ps(t.fcr))),
                                _mm_cmplt_ps(x, _mm_set1_ps(8000.0f)));
         inside = _mm_movemask_ps(in) == 15;
         // Without a corner that is not a number, the least and the greatest
         // column are the same taken in any order.
         if (_mm_movemask_ps(_mm_cmpord_ps(x, x)) == 15) {
            wide = lane_max(x) - lane_min(x) >= WIDEPIXELS;
            widedone = true;
         }
         alignas(16) float z[4];
         if (FLAGS & ZF_DEPTH)
            _mm_store_ps(z, _mm_div_ps(_mm_set1_ps(1.0f), corner_lanes<N>(vtx, &V3D_f::z)));
         for (int i = 0; i < N; i++)
            vertex_values(&vd[i], vtx[i], FLAGS, depth, &z[i]);
      } else {
         for (int i = 0; i < vc; i++) {
            vertex_values(&vd[i], vtx[i], FLAGS, depth);
            inside &= in_columns(vtx[i], t.fcl, t.fcr);
         }
      }
   }
   if (!widedone) {
      float xlo = column(vtx[0]), xhi = xlo;
      for (int i = 1; i < vc; i++) {
         float x = column(vtx[i]);
         xlo = x < xlo ? x : xlo;
         xhi = x > xhi ? x : xhi;
      }
      wide = xhi - xlo >= WIDEPIXELS;
   }
   el->twochains = number && (vc == 3 || (N == 4 ? quad_two_chains(vd) : pervertex && two_chains(vd, vc)));
   el->inside = inside && pervertex;
   el->wide = wide;
   // Most polygons lie within the clip rows, and their edges need no test
   // against them.
   if (pervertex && rowsin)
      return add_edges<FLAGS, false>(t, vc, vtx, depth, vd, el);
   return add_edges<FLAGS, true>(t, vc, vtx, depth, pervertex ? vd : NULL, el);
}

extern const DepthScanners scanners8, scanners15, scanners16, scanners24, scanners32;

#if ZB_UNIT_DEPTH
// The loops by polygon type; the flags of each must agree with the flag
// tables of zbpoly3d.cpp (ZF_SPLIT only matters to the edges), and the kinds
// with the filler tables. TRANS: the lit kinds with the library's
// translucency blender worked out in line, for when it is the blender set.
#define ZB_SCANNERS(D, GCOLFLAGS, GCOLKIND, TRANS) { \
   scan_polygon<ZF_FLAT | ZF_DEPTH, ZB_SCAN::Flat<D>, ZB_SCAN::Flat<D>, D>, \
   scan_polygon<GCOLFLAGS, GCOLKIND, GCOLKIND, D>, \
   scan_polygon<ZF_GRGB | ZF_DEPTH, ZB_SCAN::Grgb<D>, ZB_SCAN::Grgb<D>, D>, \
   scan_polygon<ZF_AFFINE | ZF_DEPTH, ZB_SCAN::AtexPlain<D>, ZB_SCAN::AtexPlain<D>, D>, \
   scan_polygon<ZF_DEPTH | ZF_PERSP | ZF_ALT, ZB_SCAN::PtexPlain<D>, ZB_SCAN::AtexPlain<D>, D>, \
   scan_polygon<ZF_AFFINE | ZF_DEPTH, ZB_SCAN::AtexMask<D>, ZB_SCAN::AtexMask<D>, D>, \
   scan_polygon<ZF_DEPTH | ZF_PERSP | ZF_ALT, ZB_SCAN::PtexMask<D>, ZB_SCAN::AtexMask<D>, D>, \
   scan_polygon<ZF_GCOL | ZF_AFFINE | ZF_DEPTH, ZB_SCAN::AtexLit<D, TRANS>, ZB_SCAN::AtexLit<D, TRANS>, D>, \
   scan_polygon<ZF_GCOL | ZF_DEPTH | ZF_PERSP | ZF_ALT, ZB_SCAN::PtexLit<D, TRANS>, ZB_SCAN::AtexLit<D, TRANS>, D>, \
   scan_polygon<ZF_GCOL | ZF_AFFINE | ZF_DEPTH, ZB_SCAN::AtexMaskLit<D, TRANS>, ZB_SCAN::AtexMaskLit<D, TRANS>, D>, \
   scan_polygon<ZF_GCOL | ZF_DEPTH | ZF_PERSP | ZF_ALT, ZB_SCAN::PtexMaskLit<D, TRANS>, ZB_SCAN::AtexMaskLit<D, TRANS>, D> }

// The console's drawing by type (flat, gcol, grgb, atex), whether a texel
// mask is given and the rate + 1 (0 opaque): the opaque entries of the
// colour types and of atex without a mask are the plain types' own; a mask
// means nothing to the colour types.
#define ZB_BLENDS(FLAGS, S, D) \
   scan_polygon<FLAGS, ZB_SCAN::Blend<S, D, 0>, ZB_SCAN::Blend<S, D, 0>, D>, \
   scan_polygon<FLAGS, ZB_SCAN::Blend<S, D, 1>, ZB_SCAN::Blend<S, D, 1>, D>, \
   scan_polygon<FLAGS, ZB_SCAN::Blend<S, D, 2>, ZB_SCAN::Blend<S, D, 2>, D>, \
   scan_polygon<FLAGS, ZB_SCAN::Blend<S, D, 3>, ZB_SCAN::Blend<S, D, 3>, D>
#define ZB_COLOUR_BLENDS(FLAGS, S, D) { \
   { scan_polygon<FLAGS, S, S, D>, ZB_BLENDS(FLAGS, S, D) }, \
   { scan_polygon<FLAGS, S, S, D>, ZB_BLENDS(FLAGS, S, D) } }
#define ZB_PSX_ATEX(D, R, M) scan_polygon<ZF_AFFINE | ZF_DEPTH, ZB_SCAN::AtexPsx<D, R, M>, ZB_SCAN::AtexPsx<D, R, M>, D>
#define ZB_PSX_SCANNERS(D, GCOLFLAGS, GCOLKIND) { \
   ZB_COLOUR_BLENDS(ZF_FLAT | ZF_DEPTH, ZB_SCAN::Flat<D>, D), \
   ZB_COLOUR_BLENDS(GCOLFLAGS, GCOLKIND, D), \
   ZB_COLOUR_BLENDS(ZF_GRGB | ZF_DEPTH, ZB_SCAN::Grgb<D>, D), \
   { { scan_polygon<ZF_AFFINE | ZF_DEPTH, ZB_SCAN::AtexPlain<D>, ZB_SCAN::AtexPlain<D>, D>, \
       ZB_PSX_ATEX(D, 0, false), ZB_PSX_ATEX(D, 0, false), ZB_PSX_ATEX(D, 0, false), ZB_PSX_ATEX(D, 0, false) }, \
     { ZB_PSX_ATEX(D, -1, true), ZB_PSX_ATEX(D, 0, true), ZB_PSX_ATEX(D, 1, true), ZB_PSX_ATEX(D, 2, true), \
       ZB_PSX_ATEX(D, 3, true) } } }

// Above 8 bits gcol is drawn by the grgb kind from the split channels, and
// the lit kinds may work the translucency blender out in line.
#if ZB_UNIT_DEPTH == 8
#define ZB_UNIT_KINDS ZB_SCAN::Depth8, ZF_GCOL | ZF_DEPTH, ZB_SCAN::Gcol<ZB_SCAN::Depth8>
#define ZB_UNIT_TRANS false
#else
#define ZB_UNIT_D ZB_UNIT_PASTE(ZB_SCAN::Depth, ZB_UNIT_DEPTH)
#define ZB_UNIT_KINDS ZB_UNIT_D, ZF_GRGB | ZF_DEPTH, ZB_SCAN::Grgb<ZB_UNIT_D>
#define ZB_UNIT_TRANS true
#endif
#define ZB_UNIT_PASTE2(a, b) a##b
#define ZB_UNIT_PASTE(a, b) ZB_UNIT_PASTE2(a, b)
#define ZB_UNIT_NAME ZB_UNIT_PASTE(scanners, ZB_UNIT_DEPTH)
#define ZB_UNIT_TABLES(D, GF, GK) { { ZB_SCANNERS(D, GF, GK, false), ZB_SCANNERS(D, GF, GK, ZB_UNIT_TRANS) }, ZB_PSX_SCANNERS(D, GF, GK) }
#define ZB_UNIT_TABLES_OF(args) ZB_UNIT_TABLES(args)

const DepthScanners ZB_UNIT_NAME = ZB_UNIT_TABLES_OF(ZB_UNIT_KINDS);

#undef ZB_SCANNERS
#undef ZB_BLENDS
#undef ZB_COLOUR_BLENDS
#undef ZB_PSX_ATEX
#undef ZB_PSX_SCANNERS
#undef ZB_UNIT_KINDS
#undef ZB_UNIT_TRANS
#undef ZB_UNIT_D
#undef ZB_UNIT_NAME
#undef ZB_UNIT_TABLES
#undef ZB_UNIT_TABLES_OF
#undef ZB_UNIT_PASTE
#undef ZB_UNIT_PASTE2
#else

// A polygon type set up for a target (flags, and the texture fields of
// info, already worked out) on target depth di (by depth_index): psx, the
// console's drawing at blend (or ZB_OPAQUE), masked with info's texel mask;
// trans, the library's translucency blender is set. False for a flag set
// that no table has, or an empty clip rectangle.
bool set_up_type(TypeState *s, BITMAP *zbuf, BITMAP *bmp, int type, int di, int depth, int flags, bool psx, int blend, bool masked,
                 bool trans, const PolySpan *info)
{
   static const DepthScanners *const bydepth[5] = { &scanners8, &scanners15, &scanners16, &scanners24, &scanners32 };
   s->scanner = psx ? bydepth[di]->psx[type][masked][blend + 1] : bydepth[di]->plain[trans][type];
   s->wide = NULL;
   s->info = *info;
   s->depth = depth;

   // Clip to the target's rectangle, and to the depth buffer so that a buffer
   // smaller than the target cannot be written past.
   Target &t = s->t;
   t.bmp = bmp;
   t.zbuf = zbuf;
   t.cl = MAX(bmp->cl, 0);
   t.ct = MAX(bmp->ct, 0);
   t.cr = MIN(MIN(bmp->cr, bmp->w), zbuf->w);
   t.cb = MIN(MIN(bmp->cb, bmp->h), zbuf->h);
   t.fcl = (float)t.cl;
   t.fcr = (float)t.cr;
   t.memory = is_memory_bitmap(bmp);
   t.roomright = t.memory ? MIN(bmp->w, zbuf->w) : 0;
   if (t.cl >= t.cr || t.ct >= t.cb)
      return false;   // nothing to draw into: no polygon of the type need look further

   // One instantiation per flag set of the two flag tables, for triangles,
   // quads and any other number of corners.
   switch (flags) {
#define ZB_CASE(f) \
   case f: \
      s->build_f[0] = build_edges<f, 3, V3D_f>; s->build_f[1] = build_edges<f, 4, V3D_f>; s->build_f[2] = build_edges<f, 0, V3D_f>; \
      s->build_i[0] = build_edges<f, 3, V3D>; s->build_i[1] = build_edges<f, 4, V3D>; s->build_i[2] = build_edges<f, 0, V3D>; \
      return true;
      ZB_CASE(ZF_FLAT | ZF_DEPTH)
      ZB_CASE(ZF_GCOL | ZF_DEPTH)
      ZB_CASE(ZF_GRGB | ZF_DEPTH)
      ZB_CASE(ZF_GRGB | ZF_DEPTH | ZF_SPLIT)
      ZB_CASE(ZF_AFFINE | ZF_DEPTH)
      ZB_CASE(ZF_DEPTH | ZF_PERSP | ZF_ALT)
      ZB_CASE(ZF_GCOL | ZF_AFFINE | ZF_DEPTH)
      ZB_CASE(ZF_GCOL | ZF_DEPTH | ZF_PERSP | ZF_ALT)
#undef ZB_CASE
      default: return false;   // no other set is in the tables
   }
}

#endif

}
}

#undef ROWLIMIT
