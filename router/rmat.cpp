// Routing matrices: one byte per grid point and signal layer (the cell code),
// the occupancy counts per 16 x 16 tile, the purge flags per 32 x 32 tile,
// the cost and wave windows, and the fixed code-class tables.
//
// Columns (rv_ysize bytes each) are carved out of blocks of colblk whole
// columns, numbered x * rv_siglays + layer, so that the columns of every
// layer at one x lie side by side. Invariant: for every tile, rv_lstat holds
// the number of its cells whose code lies in 64..191; every write that may
// change a code's class goes through ru_psetlmat or ru_pslmatarea.
#include <algorithm>
#include <assert.h>
#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "router/rkern_int.h"

namespace router {

// Keeps the routing grid in memory and records which parts of it need cleaning. ru_alcstmem builds
// the columns, counts and flags from the grid sizes, which must be set first, and leaves both
// windows empty; ru_relstmem undoes it. Marking and purging work in pairs: areatempdim flags tiles
// for purgemat, and areacostdim widens the window that rk_purgecost clears. Both purges write
// cells directly, without counting, because they leave occupied codes occupied and free codes
// free.
unsigned char **rv_lmat[R_MAXLAYERS];
short *rv_lstat[R_MAXLAYERS];
unsigned char *rv_lpurmat;
int rv_xstsize, rv_ystsize, rv_xpursize, rv_ypursize;
int rv_lmalcflag;
int colblk, rv_nblocks;
// Bounds are inclusive, and a minimum above its maximum means an empty window.
int rk_cxmin, rk_cxmax, rk_cymin, rk_cymax;
int rv_dswinlx, rv_dswinly, rv_dswinux, rv_dswinuy;
unsigned char viactab[256], viaptab[256], nm0ctab[256], nm1ctab[256], subgctab[256],
    subghtab[256];

// One mask per group of 8 codes: new code = old code AND mask.
const unsigned char purgetab[32] = {
    16,  16,  16,  16,  16,  16,  16,  16,   // 0..63 free: the recently-freed mark stays
    241, 241,                                // 64..79 pads: marks cleared
    255,                                     // 80..87 blocked, border, closed, shared, guard
    248,                                     // 88..95 fixed path
    227, 227, 227, 227,                      // 96..127 traces: marks cleared
    255, 255, 255, 255, 255, 255, 255, 255,  // 128..191 areas
    16,  16,  16,  16,  16,  16,  16,  16,   // 192..255 wave cells
};

struct rk_matblock {
    unsigned char *mem;
    int state;          // -1 resident (always)
    int loadcnt;
};
static rk_matblock *rk_blocks;

// Returns nonzero when the point lies outside the grid or the signal layers, so callers test for
// its negation.
int ru_tpoint(int x, int y, int layer)
{
    return x < 0 || x >= rv_xsize || y < 0 || y >= rv_ysize || layer < 0 ||
           layer >= rv_siglays;
}

int ru_alcstmem(void)
{
    if (rv_ysize <= 0 || rv_xsize <= 0 || rv_siglays <= 0)
        ri_interr(1006);
    // Rounding down keeps each column whole inside one block, so a cell is reached by a single
    // column pointer plus y.
    colblk = RC_COLBLKSIZE / rv_ysize;
    if (colblk < 1)
        ri_interr(1006);
    int ncols = rv_xsize * rv_siglays;
    // Rounds up: 250 columns at 100 per block give 3 blocks, and lastcols below becomes 50. An
    // exact multiple gives a full last block, not an empty one.
    rv_nblocks = (ncols + colblk - 1) / colblk;
    if (rv_nblocks < 1)
        ri_interr(1007);
    int lastcols = ncols - (rv_nblocks - 1) * colblk;
    if (lastcols < 1 || lastcols > colblk)
        ri_interr(1008);
    size_t blksize = (size_t)colblk * (size_t)rv_ysize;

    rk_blocks = static_cast<rk_matblock *>(ru_mc_dim(sizeof(rk_matblock) * (size_t)rv_nblocks));
    // The pointers are null before the first block is requested, so a release after a failure
    // partway does not meet an indeterminate pointer.
    for (int b = 0; b < rv_nblocks; b++)
        rk_blocks[b] = {nullptr, -1, 0};
    rv_lmalcflag = 1;
    for (int b = 0; b < rv_nblocks; b++) {
        size_t sz = blksize;
        // The last block is cut to its real length only when it is less than four fifths full: 50
        // of 100 columns is cut, 80 of 100 keeps the full size.
        if (b == rv_nblocks - 1 && lastcols * 5 < colblk * 4)
            sz = (size_t)lastcols * (size_t)rv_ysize;
        rk_blocks[b].mem = static_cast<unsigned char *>(ru_mc_dim(sz));
        // Code 0 is a free code, which agrees with the zero counts set up below.
        memset(rk_blocks[b].mem, 0, sz);
    }
    for (int l = 0; l < rv_siglays; l++)
        rv_lmat[l] =
            static_cast<unsigned char **>(ru_mc_dim(sizeof(unsigned char *) * (size_t)rv_xsize));
    for (int x = 0; x < rv_xsize; x++)
        for (int l = 0; l < rv_siglays; l++) {
            // With 2 layers and 5 columns per block, x = 3 on layer 1 is column 7, found in block
            // 1 at offset 2.
            int col = x * rv_siglays + l;
            int b = col / colblk;
            int off = col % colblk;
            if (b >= rv_nblocks)
                ri_interr(1009);
            if (b == rv_nblocks - 1 && off >= lastcols)
                ri_interr(1010);
            rv_lmat[l][x] = rk_blocks[b].mem + (size_t)off * (size_t)rv_ysize;
        }

    // Rounds up to whole tiles: 16 points need one tile, 17 need two.
    rv_xstsize = ((rv_xsize - 1) >> 4) + 1;
    rv_ystsize = ((rv_ysize - 1) >> 4) + 1;
    for (int l = 0; l < rv_siglays; l++) {
        size_t n = (size_t)rv_xstsize * (size_t)rv_ystsize;
        // A full tile counts 256 cells, one more than an unsigned byte can hold.
        rv_lstat[l] = static_cast<short *>(ru_mc_dim(sizeof(short) * n));
        memset(rv_lstat[l], 0, sizeof(short) * n);
    }
    rv_xpursize = ((rv_xsize - 1) >> 5) + 1;
    rv_ypursize = ((rv_ysize - 1) >> 5) + 1;
    rv_lpurmat = static_cast<unsigned char *>(ru_mc_dim((size_t)rv_xpursize * (size_t)rv_ypursize));
    memset(rv_lpurmat, 0, (size_t)rv_xpursize * (size_t)rv_ypursize);

    rk_clrcostdim();
    clrdswindow();
    // The result is the number of rt_search_dot records that fit in the space of one full block,
    // and it must be at least one.
    int dots = (int)(blksize / sizeof(rt_search_dot));
    if (dots == 0)
        ri_interr(1011);
    return dots;
}

void ru_relstmem(void)
{
    // rv_nblocks is set before the block list is allocated, so the list pointer, not the count,
    // decides whether there are blocks to release.
    if (rk_blocks) {
        for (int b = 0; b < rv_nblocks; b++)
            ru_mc_relblk(rk_blocks[b].mem);
        ru_mc_relblk(rk_blocks);
        rk_blocks = nullptr;
    }
    rv_nblocks = 0;
    // Runs over R_MAXLAYERS, not rv_siglays, so the result does not depend on the current layer
    // count; resetting the pointers lets the function be called again.
    for (int l = 0; l < R_MAXLAYERS; l++) {
        ru_mc_relblk(rv_lmat[l]);
        rv_lmat[l] = nullptr;
        ru_mc_relblk(rv_lstat[l]);
        rv_lstat[l] = nullptr;
    }
    ru_mc_relblk(rv_lpurmat);
    rv_lpurmat = nullptr;
    rv_lmalcflag = 0;
}

void ru_clrlmloadcnts(void)
{
    for (int b = 0; b < rv_nblocks; b++)
        rk_blocks[b].loadcnt = 0;
}

// ---------------------------------------------------------------------------
// Counting writes

static void rk_count(int x, int y, int layer, unsigned char old, int code, int errhi, int errlo)
{
    // Only a change of class moves the count: 0 to 70 adds one, 70 to 100 leaves it alone. The
    // caller must pass the old code before overwriting the cell.
    int o = rc_occupied(old), n = rc_occupied((unsigned)code);
    if (o == n)
        return;
    short &cnt = ru_lstat(layer, x, y);
    if (n) {
        // A tile has 16 x 16 cells, so a count above 256 or below 0 shows that counts and cells no
        // longer agree.
        if (++cnt > 256)
            ri_interr(errhi);
    } else if (--cnt < 0) {
        ri_interr(errlo);
    }
}

void ru_psetlmat(int x, int y, int layer, int code)
{
    assert(!ru_tpoint(x, y, layer));
    unsigned char &c = rv_lmat[layer][x][y];
    rk_count(x, y, layer, c, code, 1094, 1095);
    c = (unsigned char)code;
}

// Both corners are inclusive and must be given lower first, since a reversed range writes nothing.
// Nothing is clipped here.
void ru_pslmatarea(int x0, int y0, int layer0, int x1, int y1, int layer1, int code)
{
    assert(!ru_tpoint(x0, y0, layer0) && !ru_tpoint(x1, y1, layer1));
    for (int l = layer0; l <= layer1; l++)
        for (int x = x0; x <= x1; x++) {
            unsigned char *col = rv_lmat[l][x];
            for (int y = y0; y <= y1; y++) {
                rk_count(x, y, l, col[y], code, 1125, 1126);
                col[y] = (unsigned char)code;
            }
        }
}

// ---------------------------------------------------------------------------
// Purge of temporary codes

// The purge masks of purgetab for a run of cells, as comparisons (sixteen
// cells at a time where the processor has SSE2).
static void rk_purgerun(unsigned char *c, int n)
{
    // Both loops share this index: a run of 20 cells takes one group of sixteen and four single
    // steps, and without SSE2 the second loop does all of it.
    int i = 0;
#ifdef __SSE2__
    // Unsigned "v < k" as a signed comparison of v and k with the top bit
    // flipped.
    const __m128i top = _mm_set1_epi8((char)0x80);
    // For k = 64 the flipped bound is -64 as a signed byte; 63 flips to -65 and passes, while 200
    // flips to 72 and fails.
    auto lt = [&](__m128i sv, int k) {
        return _mm_cmpgt_epi8(_mm_set1_epi8((char)(k ^ 0x80)), sv);
    };
    for (; i + 16 <= n; i += 16) {
        // Runs start at arbitrary column offsets, so the load and the store must be the unaligned
        // forms.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
        __m128i sv = _mm_xor_si128(v, top);
        __m128i l64 = lt(sv, 64), l80 = lt(sv, 80), l88 = lt(sv, 88), l96 = lt(sv, 96);
        __m128i l128 = lt(sv, 128), l192 = lt(sv, 192);
        __m128i free = _mm_or_si128(l64, _mm_andnot_si128(l192, _mm_set1_epi8(-1)));
        __m128i pad = _mm_andnot_si128(l64, l80);
        __m128i fix = _mm_andnot_si128(l88, l96);
        __m128i trace = _mm_andnot_si128(l96, l128);
        // Collects the lanes whose mask differs from 255; the remaining lanes, codes 80..87 and
        // 128..191, receive 255 further down.
        __m128i keep = _mm_or_si128(_mm_or_si128(free, pad), _mm_or_si128(fix, trace));
        // The four classes do not overlap, so joining their masks with OR cannot mix two of them
        // in one lane.
        __m128i m = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(free, _mm_set1_epi8(16)),
                         _mm_and_si128(pad, _mm_set1_epi8((char)241))),
            _mm_or_si128(_mm_and_si128(fix, _mm_set1_epi8((char)248)),
                         _mm_and_si128(trace, _mm_set1_epi8((char)227))));
        m = _mm_or_si128(m, _mm_andnot_si128(keep, _mm_set1_epi8(-1)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(c + i), _mm_and_si128(v, m));
    }
#endif
    for (; i < n; i++) {
        unsigned v = c[i];
        // Must agree with purgetab and the vector branch. Examples: 75 becomes 65, 93 becomes 88,
        // 110 becomes 98, 200 becomes 0 and 208 becomes 16.
        unsigned m = v < 64 || v >= 192 ? 16
                     : v < 80           ? 241
                     : v < 88           ? 255
                     : v < 96           ? 248
                     : v < 128          ? 227
                                        : 255;
        c[i] = (unsigned char)(v & m);
    }
}

void purgemat(void)
{
    for (int px = 0; px < rv_xpursize; px++)
        for (int py = 0; py < rv_ypursize; py++) {
            unsigned char &flag = rv_lpurmat[px * rv_ypursize + py];
            if (!flag)
                continue;
            // Edge tiles may be partial: with rv_xsize 100, tile 3 covers x 96..99 instead of
            // 96..127.
            int x1 = std::min((px << 5) + 31, rv_xsize - 1);
            int y1 = std::min((py << 5) + 31, rv_ysize - 1);
            // A flag carries no layer, so the tile is purged on every signal layer.
            for (int l = 0; l < rv_siglays; l++)
                for (int x = px << 5; x <= x1; x++)
                    rk_purgerun(rv_lmat[l][x] + (py << 5), y1 - (py << 5) + 1);
            flag = 0;
        }
    ru_clrlmloadcnts();
}

void rk_purgecost(void)
{
    if (rk_cxmin <= rk_cxmax && rk_cymin <= rk_cymax) {
        // areacostdim does not clip, so the bounds are checked here before they index columns.
        if (rk_cxmin < 0 || rk_cymin < 0 || rk_cxmax >= rv_xsize || rk_cymax >= rv_ysize)
            ri_interr(1132);
        for (int l = 0; l < rv_siglays; l++)
            for (int x = rk_cxmin; x <= rk_cxmax; x++) {
                unsigned char *col = rv_lmat[l][x];
                // Unlike purgemat, this also wipes the recently-freed mark: every unoccupied cell
                // in the window becomes 0.
                for (int y = rk_cymin; y <= rk_cymax; y++)
                    if (!rc_occupied(col[y]))
                        col[y] = 0;
            }
    }
    rk_clrcostdim();
}

// Forgets the flags without touching cells; temporary codes still there are skipped by purgemat
// until their tile is flagged again.
void cleartempdim(void)
{
    memset(rv_lpurmat, 0, (size_t)rv_xpursize * (size_t)rv_ypursize);
}

// Clips to the grid, then flags each touched tile whole: x 30..40 flags tile columns 0 and 1.
void areatempdim(int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, rv_xsize - 1);
    y1 = std::min(y1, rv_ysize - 1);
    for (int px = x0 >> 5; px <= x1 >> 5; px++)
        for (int py = y0 >> 5; py <= y1 >> 5; py++)
            rv_lpurmat[px * rv_ypursize + py] = 1;
}

// ---------------------------------------------------------------------------
// Windows

void setcostdim(int x, int y)
{
    areacostdim(x, y, x, y);
}

void areacostdim(int x0, int y0, int x1, int y1)
{
    rk_cxmin = std::min(rk_cxmin, x0);
    rk_cymin = std::min(rk_cymin, y0);
    rk_cxmax = std::max(rk_cxmax, x1);
    rk_cymax = std::max(rk_cymax, y1);
}

void rk_clrcostdim(void)
{
    // These values give way to the first cell added: with rv_xsize 100, adding x = 40 makes both
    // minimum and maximum 40.
    rk_cxmin = rv_xsize;
    rk_cxmax = -1;
    rk_cymin = rv_ysize;
    rk_cymax = -1;
}

void setdswin(int x, int y)
{
    areadswin(x, y, x, y);
}

void areadswin(int x0, int y0, int x1, int y1)
{
    rv_dswinlx = std::min(rv_dswinlx, x0);
    rv_dswinly = std::min(rv_dswinly, y0);
    rv_dswinux = std::max(rv_dswinux, x1);
    rv_dswinuy = std::max(rv_dswinuy, y1);
}

void clrdswindow(void)
{
    rv_dswinlx = rv_xsize;
    rv_dswinly = rv_ysize;
    rv_dswinux = -1;
    rv_dswinuy = -1;
}

// ---------------------------------------------------------------------------
// Code-class tables

static void rk_settab(unsigned char *tab, int lo, int hi, int step = 1)
{
    for (int c = lo; c <= hi; c += step)
        tab[c] = 1;
}

void rf_tabinit(void)
{
    // rk_settab only writes ones, so the tables must be zeroed first.
    memset(viactab, 0, 256);
    memset(viaptab, 0, 256);
    memset(nm0ctab, 0, 256);
    memset(nm1ctab, 0, 256);
    memset(subgctab, 0, 256);
    memset(subghtab, 0, 256);
    rk_settab(viactab, 32, 89);
    rk_settab(viactab, 94, 103);
    rk_settab(viactab, 120, 191);
    rk_settab(viactab, 224, 255);
    rk_settab(viaptab, 64, 83);
    rk_settab(viaptab, 88, 89);
    rk_settab(viaptab, 94, 95);
    rk_settab(viaptab, 128, 191);
    // Among the free and wave codes this table takes those with the bit of value 16, the one the
    // purge keeps: 20 and 212 are in, 40 and 200 are not.
    rk_settab(nm0ctab, 16, 31);
    rk_settab(nm0ctab, 48, 63);
    rk_settab(nm0ctab, 65, 79, 2);
    rk_settab(nm0ctab, 96, 127);
    rk_settab(nm0ctab, 208, 223);
    rk_settab(nm0ctab, 240, 255);
    rk_settab(nm1ctab, 64, 79);
    rk_settab(nm1ctab, 96, 127);
    rk_settab(subgctab, 84, 87);
    rk_settab(subgctab, 96, 103);
    // These are the codes in 64..79 with the bits of value 2 and 8 both clear.
    for (int c : {64, 65, 68, 69})
        subghtab[c] = 1;
}

} // namespace router
