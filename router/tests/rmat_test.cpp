// Kernel lists and pins, the matrices and their cell codes: occupancy
// counts, purge masks, the code-class tables and the column blocks.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "router/testhost/rdump.h"
#include "router/tests/rtestboard.h"

namespace {

struct MatTest : ::testing::Test {
    void SetUp() override
    {
        tb_reset();
        ASSERT_EQ(tb_init(), 0);
        // The grid pitch is 240, so 9600 / 240 = 40 cells plus five rows or columns of margin make
        // 45.
        ASSERT_EQ(tb_border(0, 0, 9600, 9600), 0);     // 45 x 45 cells
    }
    void TearDown() override
    {
        r_term();
        tb_reset();
    }
    // Runs kernel code inside an error frame: 0 or -1.
    template <class F> int frame(F f)
    {
        // An error raised inside f leaves the frame with -1 before the return below is reached;
        // the tests then read the cause from r_errstat and r_interr.
        return rk_frame([&] {
            f();
            return 0;
        });
    }
};

struct Elem {
    int v;
    char pad[60];
};

TEST_F(MatTest, PointerListKeepsAddressesAndTrims)
{
    rt_plist<Elem> pl{};
    std::vector<Elem *> addr;
    for (int i = 0; i < 100; i++) {
        Elem *e = ru_mc_alcptrlelem(pl, 100);
        e->v = i;
        addr.push_back(e);
    }
    // The first 100 elements fill one block exactly. This one opens a second block and raises the
    // pointer capacity from 100 to 200, while the addresses handed out earlier must stay valid.
    Elem *e101 = ru_mc_alcptrlelem(pl, 100);
    e101->v = 100;
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(pl[i], addr[i]);
    EXPECT_EQ(pl.d.blockn, 2);
    EXPECT_EQ(pl.d.ptrcap, 200);
    // Trimming cuts the pointer array to the 101 entries in use. Element 100 is the first of the
    // last block, so it is read through the list again and compared with the block's start instead
    // of with e101; elements of the full first block keep their addresses.
    ru_mc_trmptrlist(pl);
    EXPECT_EQ(pl.d.ptrcap, 101);
    EXPECT_EQ(pl.d.lastfirst, 100);
    EXPECT_EQ(pl[100], static_cast<Elem *>(pl.d.blocks[1]));
    EXPECT_EQ(pl[100]->v, 100);
    EXPECT_EQ(pl[99], addr[99]);
    Elem *e102 = ru_mc_alcptrlelem(pl, 100);     // grows again after the trim
    e102->v = 101;
    EXPECT_EQ(pl.n, 102);
    EXPECT_EQ(pl[100]->v, 100);
    ru_mc_relptrl(pl);
    EXPECT_EQ(pl.n, 0);

    int *l = nullptr, n = 0, cap = 0;
    // Capacity grows in steps of five, so seven elements need 10 slots, which the trim cuts to 7.
    for (int i = 0; i < 7; i++)
        *ru_mc_alclistelem(l, n, cap, 5) = i;
    EXPECT_EQ(cap, 10);
    ru_mc_trmlist(l, n, cap);
    EXPECT_EQ(cap, 7);
    EXPECT_EQ(l[6], 6);
    ru_mc_rellist(l, n, cap);
    EXPECT_EQ(l, nullptr);
}

TEST_F(MatTest, OccupancyCountsFollowTheCodeClass)
{
    struct Step {
        int code;
        int count;      // tile count after writing it to cell (5, 5)
    };
    // Codes 64 to 191 count as occupied, the others do not. The steps run in sequence on one cell,
    // so the count may change only when the class does: 96 to 100 keeps it at 1, and 100 to 88
    // does too.
    const Step steps[] = {
        {0, 0}, {96, 1}, {196, 0}, {96, 1}, {100, 1}, {88, 1}, {0, 0}, {16, 0}, {191, 1},
        {192, 0}, {64, 1}, {63, 0},
    };
    const int base = ru_lstat(0, 5, 5);     // border cells of the tile
    for (const Step &s : steps) {
        SCOPED_TRACE(s.code);
        ASSERT_EQ(frame([&] { ru_psetlmat(5, 5, 0, s.code); }), 0);
        EXPECT_EQ(ru_lstat(0, 5, 5), base + s.count);
    }
    // A tile is 16 x 16 cells, so filling it gives 256 on both layers. Border cells that were
    // already counted must not be counted twice.
    ASSERT_EQ(frame([] { ru_pslmatarea(0, 0, 0, 15, 15, 1, 81); }), 0);
    EXPECT_EQ(ru_lstat(0, 0, 0), 256);
    EXPECT_EQ(ru_lstat(1, 15, 15), 256);
    // A count pushed past 256 is an internal error.
    rv_lmat[0][3][3] = 0;
    // The direct write above bypasses the count: the cell looks free while its tile still holds
    // 256, so occupying it again would make 257.
    EXPECT_EQ(frame([] { ru_psetlmat(3, 3, 0, 96); }), -1);
    EXPECT_EQ(r_errstat, RS_INTERNAL);
    EXPECT_EQ(r_interr, 1094);
}

TEST_F(MatTest, PurgeRestoresPermanentCodes)
{
    struct Case {
        int before, after;
    };
    // Each group of eight codes shares one mask, which strips the temporary bits: 210 is 11010010
    // and becomes 16 (00010000), while 108 (01101100) becomes 96 (01100000). Codes such as 85 and
    // 150 pass unchanged.
    const Case cases[] = {
        {210, 16}, {227, 0}, {108, 96}, {77, 65}, {90, 88}, {16, 16}, {45, 0},
        {66, 64}, {81, 81}, {85, 85}, {150, 150}, {115, 99}, {93, 88}, {82, 82},
    };
    for (size_t i = 0; i < std::size(cases); i++)
        rv_lmat[1][i][0] = (unsigned char)cases[i].before;
    rv_lmat[1][40][40] = 210;           // in a tile nobody flagged
    // Purge tiles are 32 x 32 cells, so flagging cell (0, 0) covers all the cases at x 0 to 13,
    // but not (40, 40). The purge also clears the flag, as the last check shows.
    areatempdim(0, 0, 0, 0);
    purgemat();
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].before);
        EXPECT_EQ(rv_lmat[1][i][0], cases[i].after);
    }
    EXPECT_EQ(rv_lmat[1][40][40], 210);
    EXPECT_EQ(rv_lpurmat[0], 0);
}

// The purge's masks against the mask table, for every code at every place of
// a column run (runs of sixteen and the cells after them) in random tiles.
TEST_F(MatTest, PurgeMasksEveryCodeAsTheTable)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 8; round++) {
        std::vector<unsigned char> want;
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < rv_xsize; x++)
                for (int y = 0; y < rv_ysize; y++) {
                    // The first two rounds use a regular pattern whose sums run from 0 to 353, so
                    // all 256 codes occur on the board; later rounds are random from a fixed seed
                    // and therefore repeatable.
                    unsigned c = round < 2 ? (unsigned)(x * 7 + y + l) & 255 : rng() & 255;
                    rv_lmat[l][x][y] = (unsigned char)c;
                    want.push_back((unsigned char)c);
                }
        // Old flags are dropped so that only the tiles picked here are purged. The picks may fall
        // in the same tile. With 45 rows the lower tiles hold two runs of sixteen and the upper
        // ones only 13 leftover cells.
        cleartempdim();
        for (int k = 0; k < 3; k++) {
            int x = (int)(rng() % (unsigned)rv_xsize), y = (int)(rng() % (unsigned)rv_ysize);
            settempdim(x, y);
        }
        // The expected values are worked out before the purge, because purgemat clears the flags
        // this loop reads.
        size_t i = 0;
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < rv_xsize; x++)
                for (int y = 0; y < rv_ysize; y++, i++)
                    if (rv_lpurmat[(x >> 5) * rv_ypursize + (y >> 5)])
                        want[i] &= purgetab[want[i] >> 3];
        purgemat();
        i = 0;
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < rv_xsize; x++)
                for (int y = 0; y < rv_ysize; y++, i++)
                    ASSERT_EQ(rv_lmat[l][x][y], want[i]) << l << " " << x << " " << y;
    }
}

TEST_F(MatTest, PurgeCostClearsOnlyTheWindow)
{
    rv_lmat[0][4][4] = 16;
    rv_lmat[0][5][4] = 16;
    rv_lmat[0][4][5] = 96;
    rv_lmat[1][4][4] = 48;
    // The window grows to x 4, y 4 to 5, on both layers. Cell (5, 4) lies outside and keeps its
    // 16; (4, 5) lies inside, but 96 is not a code this purge clears. Afterwards the window is
    // empty again.
    setcostdim(4, 4);
    areacostdim(4, 4, 4, 5);
    rk_purgecost();
    EXPECT_EQ(rv_lmat[0][4][4], 0);
    EXPECT_EQ(rv_lmat[1][4][4], 0);
    EXPECT_EQ(rv_lmat[0][5][4], 16);
    EXPECT_EQ(rv_lmat[0][4][5], 96);
    EXPECT_EQ(rk_cxmax, -1);
    // Column 45 is one past the last column, 44, and the purge refuses such a window instead of
    // clipping it.
    areacostdim(44, 0, 45, 0);
    EXPECT_EQ(frame([] { rk_purgecost(); }), -1);
    EXPECT_EQ(r_interr, 1132);
}

TEST_F(MatTest, CodeClassTables)
{
    struct Case {
        const unsigned char *tab;
        int member[6], other[6];
    };
    // The samples sit on both sides of the class borders. For viactab, 89 is in and 90 out, then
    // 93 is out and 94 in again; in nm0ctab code 65 is a member although 64 and 66 are not.
    const Case cases[] = {
        {viactab, {32, 89, 94, 103, 120, 224}, {31, 90, 93, 104, 119, 192}},
        {viaptab, {64, 83, 88, 95, 128, 191}, {63, 84, 87, 96, 192, 0}},
        {nm0ctab, {16, 63, 65, 79, 127, 240}, {15, 64, 66, 128, 207, 224}},
        {nm1ctab, {64, 79, 96, 127, 70, 100}, {63, 80, 95, 128, 0, 255}},
        {subgctab, {84, 87, 96, 103, 85, 100}, {83, 88, 95, 104, 0, 64}},
        {subghtab, {64, 65, 68, 69, 64, 65}, {66, 67, 70, 63, 0, 72}},
    };
    for (const Case &c : cases) {
        for (int m : c.member)
            EXPECT_EQ(c.tab[m], 1) << m;
        for (int o : c.other)
            EXPECT_EQ(c.tab[o], 0) << o;
    }
}

// An empty window has its lower bounds at the matrix size and its upper bounds at -1, so the first
// cell added sets both by plain minimum and maximum.
TEST_F(MatTest, WindowsStartEmpty)
{
    EXPECT_EQ(rv_dswinlx, rv_xsize);
    EXPECT_EQ(rv_dswinux, -1);
    areadswin(3, 4, 5, 6);
    setdswin(1, 9);
    EXPECT_EQ(rv_dswinlx, 1);
    EXPECT_EQ(rv_dswinuy, 9);
    clrdswindow();
    EXPECT_EQ(rv_dswinly, rv_ysize);
}

TEST_F(MatTest, ColumnsOfAllLayersSideBySide)
{
    // 45 rows: 364 columns per block; x outer, layer inner.
    EXPECT_EQ(colblk, 16384 / 45);
    // Although the layer is the first index, memory holds column 0 of layer 0, then column 0 of
    // layer 1, then column 1 of layer 0, each 45 bytes long.
    EXPECT_EQ(rv_lmat[1][0], rv_lmat[0][0] + 45);
    EXPECT_EQ(rv_lmat[0][1], rv_lmat[1][0] + 45);
    EXPECT_EQ(rv_dotsperblk, (int)(colblk * 45 / sizeof(rt_search_dot)));
    EXPECT_TRUE(ru_tpoint(45, 0, 0));
    EXPECT_TRUE(ru_tpoint(0, 0, 2));
    EXPECT_FALSE(ru_tpoint(44, 44, 1));
}

TEST(MatBlocks, ColumnHeightLimit)
{
    // Pitch 24 (resolution 5, subgrid 2): 16384 rows is one column per block,
    // 16385 is internal error 1006.
    for (int rows : {16384, 16385}) {
        SCOPED_TRACE(rows);
        tb_reset();
        ASSERT_EQ(r_setpar(31, 2), 0);
        ASSERT_EQ(tb_init(5, 4, 4), 0);
        // ysize = height / 24 + 5 (two rows of margin below, three above).
        double h = (rows - 5) * 24.0;
        // For 16384 rows the height is 16379 * 24, and the width of 48 gives 48 / 24 + 5 = 7
        // columns.
        int r = tb_border(0, 0, 48, h);
        if (rows == 16384) {
            ASSERT_EQ(r, 0);
            EXPECT_EQ(rv_ysize, 16384);
            EXPECT_EQ(colblk, 1);
            EXPECT_EQ(rv_nblocks, rv_xsize * rv_siglays);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(r_errstat, RS_INTERNAL);
            EXPECT_EQ(r_interr, 1006);
        }
        r_term();
    }
    tb_reset();
}

// ---------------------------------------------------------------------------
// Pins and vias

TEST_F(MatTest, OverlappingPadsShareCells)
{
    // The pads are 3 x 3 cells around x 10 and x 12, so they cover 9 to 11 and 11 to 13 and meet
    // only in column 11.
    int ps = tb_padstack(30, 0, 1);
    int shp = tb_shape(ps, tb_square(1, 0, 1));
    int a = -1, b = -1;
    ASSERT_EQ(frame([&] {
                  a = tb_pin(shp, 10, 10, 1);
                  b = tb_pin(shp, 12, 10, 2);
              }),
              0);
    EXPECT_EQ(ru_getlmat(11, 10, 0), RC_SHARED);
    EXPECT_EQ(ru_getlmat(11, 11, 1), RC_SHARED);
    EXPECT_EQ(ru_getlmat(10, 10, 0), RC_PAD);
    EXPECT_EQ(ru_getlmat(13, 10, 1), RC_PAD);
    EXPECT_EQ(ru_findpinidx(13, 10, 1), b);
    EXPECT_EQ(ru_findpinidx(11, 10, 0), a);     // the first in list order
    EXPECT_EQ(ru_findpinidx(20, 20, 0), -1);
    EXPECT_EQ(rv_lec[rv_pin[a]->net]->firstpin, a);
    EXPECT_DOUBLE_EQ(ru_gfpx(b), 12 * 240.0);
}

TEST_F(MatTest, ClosedCornersAndEntryMode)
{
    int ps = tb_padstack(30, 0, 0);
    std::vector<rt_shape_dot> dots = tb_square(1, 0, 0);
    // The four diagonal cells become closed corners. The extra dot two cells above the centre is
    // left out of the matrix until ru_extendpin is called.
    for (auto &d : dots)
        if (d.dx != 0 && d.dy != 0)
            d.flags = SD_CORNER;
    dots.push_back({0, 2, 0, SD_REACH});
    int shp = tb_shape(ps, dots);
    ASSERT_EQ(frame([&] { ru_stpinvia(10, 10, 0, -1, 0, PK_PIN, shp, -1, 1); }), 0);
    EXPECT_EQ(ru_getlmat(9, 9, 0), RC_CLOSEDPAD);
    EXPECT_EQ(ru_getlmat(10, 9, 0), RC_PAD);
    EXPECT_EQ(ru_getlmat(10, 12, 0), 0);        // reach dot stays out
    rv_pinentmode = 2;
    ASSERT_EQ(frame([&] { ru_stpinvia(20, 10, 0, -1, 0, PK_PIN, shp, -1, 1); }), 0);
    EXPECT_EQ(ru_getlmat(19, 9, 0), RC_PAD);
    rv_pinentmode = 0;
    // A closed corner over another pad is shared.
    ASSERT_EQ(frame([&] { ru_stpinvia(12, 10, 0, -1, 0, PK_PIN, shp, -1, 1); }), 0);
    EXPECT_EQ(ru_getlmat(11, 9, 0), RC_SHARED);
    // Extension cells join the pad cells of an extended pin.
    ASSERT_EQ(frame([] { ru_gpindots(0); }), 0);
    EXPECT_EQ(rv_cursn, 9);
    ASSERT_EQ(frame([] {
                  ru_extendpin(0);
                  ru_gpindots(0);
              }),
              0);
    EXPECT_EQ(rv_cursn, 10);
    EXPECT_EQ(ru_getlmat(10, 12, 0), RC_PAD);
}

TEST_F(MatTest, PinShapeOutsideTheMatrix)
{
    int ps = tb_padstack(30, 0, 0);
    int shp = tb_shape(ps, tb_square(1, 0, 0));
    int p = -1;
    ASSERT_EQ(frame([&] { p = tb_pin(shp, 0, 5, 1); }), 0);
    EXPECT_EQ(rv_pin[p]->outside, 1);
    ASSERT_EQ(frame([&] { ru_gpindots(p); }), 0);
    // The pad's column at x -1 is cut off, leaving 6 of its 9 cells. A pin tolerates this and is
    // marked outside; a fixed via at the same place is an error.
    EXPECT_EQ(rv_cursn, 6);
    EXPECT_EQ(frame([&] { tb_pin(shp, 0, 5, 1, PK_FVIA); }), -1);
    EXPECT_EQ(r_interr, 1090);
}

TEST_F(MatTest, RouterViaCellsAndRelease)
{
    int ps = tb_padstack(30, 0, 1);
    int shp = tb_shape(ps, tb_square(0, 0, 1), 1);
    rv_lmat[0][10][10] = 97;            // a trace cell of its own path
    rv_lmat[1][10][10] = 90;
    int v = -1;
    int nc = -1;
    ASSERT_EQ(frame([&] {
                  nc = rn_getnetclass(3);
                  v = ru_stpinvia(10, 10, 0, nc, 0, PK_RVIA, shp, 5, 0);
              }),
              0);
    EXPECT_EQ(ru_getlmat(10, 10, 0), 65);
    EXPECT_EQ(ru_getlmat(10, 10, 1), 65);
    EXPECT_EQ(rv_pin[v]->owntree, 0);
    EXPECT_EQ(rv_pin[v]->anchored, 1);
    // Release puts the slot at the head of the free list and unlinks the via from its net class,
    // so releasing it a second time is detected.
    ASSERT_EQ(frame([&] { ru_relvia(v); }), 0);
    EXPECT_EQ(rv_pinfree, v);
    EXPECT_EQ(rv_lec[nc]->firstpin, -1);
    EXPECT_EQ(frame([&] { ru_relvia(v); }), -1);
    EXPECT_EQ(r_interr, 1157);

    // The freed slot is taken again; a guard cell under a router via is an
    // internal error.
    r_term();
    tb_reset();
    ASSERT_EQ(tb_init(), 0);
    ASSERT_EQ(tb_border(0, 0, 9600, 9600), 0);
    ps = tb_padstack(30, 0, 1);
    shp = tb_shape(ps, tb_square(0, 0, 1), 1);
    rv_lmat[1][10][10] = 85;
    EXPECT_EQ(frame([&] { ru_stpinvia(10, 10, 0, -1, 0, PK_RVIA, shp, 5, 0); }), -1);
    EXPECT_EQ(r_interr, 1092);
}

TEST_F(MatTest, FreeSlotIsReused)
{
    int ps = tb_padstack(30, 0, 1);
    int shp = tb_shape(ps, tb_square(0, 0, 1), 1);
    ASSERT_EQ(frame([&] {
                  int nc = rn_getnetclass(3);
                  int v = ru_stpinvia(10, 10, 0, nc, 0, PK_RVIA, shp, 5, 0);
                  ru_stpinvia(12, 10, 0, nc, 0, PK_RVIA, shp, 6, 0);
                  ru_relvia(v);
                  // The new via takes the slot just released, so three placements leave the pin
                  // list at two entries.
                  EXPECT_EQ(ru_stpinvia(14, 10, 0, nc, 0, PK_RVIA, shp, 7, 0), v);
              }),
              0);
    EXPECT_EQ(rv_pin.n, 2);
    EXPECT_EQ(rv_pinfree, -1);
    // A slot on the free list must not be in use as a pin; forging that state has to stop the next
    // allocation.
    rv_pin[1]->kind = PK_PIN;
    rv_pinfree = 1;
    EXPECT_EQ(frame([&] { ru_stpinvia(16, 10, 0, -1, 0, PK_RVIA, shp, 7, 0); }), -1);
    EXPECT_EQ(r_interr, 1160);
}

// Character i of the string belongs to entry i of the code table, so both must be extended
// together.
TEST(CellChars, DumpAlphabet)
{
    const char *expect = ".:,PVpXCS#gFftw0*";
    const int codes[] = {0, 3, 16, 64, 65, 72, 80, 82, 83, 81, 86, 88, 89, 100, 200, 128, 140};
    for (size_t i = 0; i < std::size(codes); i++)
        EXPECT_EQ(rh_cellchar(codes[i]), expect[i]) << codes[i];
}

} // namespace
