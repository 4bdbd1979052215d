// User Language layout functions and index types, run in-process on a
// generated board: programs compiled with wuc, run by the interpreter with
// the layout caller type, the common functions and the layout functions.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/memalloc.h"
#include "layout/layfont.h"
#include "layout/tests/loglvals.h"
#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/rules/rulesys.h"
#include "layout/ulfct/ulfctlay.h"
#include "testsupport/boardgen.h"
#include "ulang/tests/ultesthost.h"

namespace {

// Runs User Language programs in-process on a small generated board and compares their output with
// the same facts read from the layout's C structures. A test hands its source to run(), which
// compiles, loads and executes it in a scratch directory and returns the text of out.txt; the
// expected text is built with fmt. Board, hooks and interpreter are global state, so SetUp and
// TearDown reset them around each test. Within a test, though, changes to the board carry over
// from one run to the next.
class UlLay : public ::testing::Test {
protected:
    std::string dir;
    bg_params bp;

    void SetUp() override
    {
        // Lifts a memory limit that a test before this one may have left behind.
        m_setfaillimit(-1);
        // The hook table is emptied before the net, scan and rule modules hook themselves in; done
        // afterwards, the assignment would wipe their entries.
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        li_initlevupd();
        bg_defaults(&bp);
        bp.nodes = 120;
        ASSERT_EQ(bg_build(&bp, nullptr), 0);
        const ::testing::TestInfo *ti = ::testing::UnitTest::GetInstance()->current_test_info();
        // The directory carries the test's name, which keeps programs and output files of
        // different tests apart.
        dir = ultest::scratchdir(std::string("lay_") + ti->name());
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        uli_reset(UL_CALLER_VOG);
        delplanbuf();
        l_initlay();
        l_hooks = lay_kern_hooks{};
    }

    // Compiles src as program `name`, runs it in dir as the layout editor
    // would and returns what it wrote to "out.txt"; *err
    // receives the run's uli_errstat (0 after a complete run).
    std::string run(const std::string &name, std::string src, int *err = nullptr)
    {
        ultest::writefile(dir + "/" + name + ".ul", src);
        std::string msg;
        EXPECT_EQ(ultest::compile(dir, name + ".ul", &msg), 0) << msg;
        remove((dir + "/out.txt").c_str());
        // The reset comes first, then the common and layout functions are registered for this run.
        // What a previous program held, such as macro counts it took, does not pass to the next.
        uli_reset(UL_CALLER_VOG);
        EXPECT_EQ(uli_regcommon(), 0);
        EXPECT_EQ(lay_ulinit(), 0);
        int e = 0;
        char cwd[4096];
        EXPECT_TRUE(getcwd(cwd, sizeof cwd));
        // Programs open out.txt and lib.ddb by relative name, and kprefs.dat is looked up the same
        // way, so the run needs dir as the working directory. The old one is restored below
        // whether or not the program failed.
        EXPECT_EQ(chdir(dir.c_str()), 0);
        // A load failure is moved up by 1000 to tell it from a failure while running: status 3 on
        // loading arrives as 1003.
        if (uli_progload("kprefs.dat", name.c_str()) < 0)
            e = 1000 + uli_errstat;
        else if (uli_progrun(name.c_str()) < 0)
            e = uli_errstat;
        EXPECT_EQ(chdir(cwd), 0);
        uli_reset(UL_CALLER_VOG);
        // Without err the run itself has to succeed; a test that expects a failure passes err and
        // checks the number.
        if (err)
            *err = e;
        else
            EXPECT_EQ(e, 0);
        return ultest::readfile(dir + "/out.txt");
    }
};

// Declared separately because GCC does not take the attribute on a function definition. It makes
// the compiler check the arguments against the format.
std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...)
{
    // Longer text is cut off at 511 characters, so long expectations are joined from several
    // calls.
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// The model's side of the scan: the same lines the program below writes.
struct collect {
    std::string out;
};

// The answer steers the scan, so it has to be the same 2 that the program's mac callback returns;
// otherwise the two scans would visit different items.
int c_mac(void *ctx, lay_macro_header *, int idx, int flag, const char *ref, void *, int *slot)
{
    // A missing reference name becomes an empty string, as %s must not get a null pointer. A
    // missing level slot is written as -1, the value the program's lev is expected to have then.
    static_cast<collect *>(ctx)->out +=
        fmt("M %d %d %s %d\n", idx, flag, ref ? ref : "", slot ? *slot : -1);
    return 2;
}

int c_poly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int flag, int net,
           int *slot)
{
    // The pool index of the item under scan stands where the program prints its index variable as
    // a number. Coordinates come from pts, the points handed over by the scan, so the program's
    // L_POINT loop has to deliver those same points, converted to metres.
    static_cast<collect *>(ctx)->out +=
        fmt("P %d %d %d %d %d %d %.9f %.9f\n", l_getscpoolidx(), layer, flag, net,
            slot ? *slot : -1, rec->npoints, pts[0].x * LAY_UL_DSU2M, pts[0].y * LAY_UL_DSU2M);
    return 0;
}

int c_path(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int flag, int *slot)
{
    // Reports the last point, whereas the polygon line takes the first. The program reaches it by
    // overwriting x and y through its whole loop, so a loop ending early would show.
    static_cast<collect *>(ctx)->out +=
        fmt("L %d %d %d %d %d %.9f %.9f\n", l_getscpoolidx(), layer, flag, slot ? *slot : -1,
            rec->npoints, pts[rec->npoints - 1].x * LAY_UL_DSU2M,
            pts[rec->npoints - 1].y * LAY_UL_DSU2M);
    return 0;
}

int c_text(void *ctx, lay_text_rec *, double x, double y, double angle, int mirror, int layer,
           double size, const char *text, int flag)
{
    // Text size is a factor on 96 layout units, so size 1 is written as 96 * LAY_UL_DSU2M metres.
    // The angle is passed on without conversion.
    static_cast<collect *>(ctx)->out +=
        fmt("T %d %.9f %.9f %.6f %d %d %.9f %s %d\n", l_getscpoolidx(), x * LAY_UL_DSU2M,
            y * LAY_UL_DSU2M, angle, mirror, layer, size * 96 * LAY_UL_DSU2M, text, flag);
    return 0;
}

int c_drill(void *ctx, lay_drill_rec *, double x, double y, int flag, int net, int *slot)
{
    static_cast<collect *>(ctx)->out += fmt("D %d %.9f %.9f %d %d %d\n", l_getscpoolidx(),
                                            x * LAY_UL_DSU2M, y * LAY_UL_DSU2M, flag, net,
                                            slot ? *slot : -1);
    return 0;
}

// Answers 1 like the program's pin callback, to keep both scans on the same course.
int c_pin(void *ctx, int *slot)
{
    static_cast<collect *>(ctx)->out += fmt("V %d\n", slot ? *slot : -1);
    return 1;
}

// Callbacks of the program: one line per call, in the model's format; the
// polygon and path lines read their points through the index types.
const char *scanprog = R"(
int fh;
int mac(int idx, int idx2, int flag, string ref, int lev)
{
    fprintf(fh, "M %d %d %s %d\n", idx, flag, ref, lev);
    return 2;
}
int poly(index L_POLY p, int layer, int flag, int net, int lev)
{
    index L_POINT pt;
    double x, y;
    int n = 0;
    forall (pt of p) {
        if (n == 0) {
            x = pt.X;
            y = pt.Y;
        }
        n++;
    }
    fprintf(fh, "P %d %d %d %d %d %d %.9f %.9f\n", p, layer, flag, net, lev, n, x, y);
    return 0;
}
int path(index L_LINE l, int layer, int flag, int lev)
{
    index L_POINT pt;
    double x, y;
    forall (pt of l) {
        x = pt.X;
        y = pt.Y;
    }
    fprintf(fh, "L %d %d %d %d %d %.9f %.9f\n", l, layer, flag, lev, l.PN, x, y);
    return 0;
}
int text(int idx, double x, double y, double a, int mirror, int layer, double size, string s,
         int flag)
{
    fprintf(fh, "T %d %.9f %.9f %.6f %d %d %.9f %s %d\n", idx, x, y, a, mirror, layer, size, s,
            flag);
    return 0;
}
int drill(int idx, double x, double y, int flag, int net, int lev)
{
    fprintf(fh, "D %d %.9f %.9f %d %d %d\n", idx, x, y, flag, net, lev);
    return 0;
}
int lay(int layer)
{
    return 1;
}
int pin(int lev)
{
    fprintf(fh, "V %d\n", lev);
    return 1;
}
main()
{
    fh = fopen("out.txt", 1);
    fprintf(fh, "R %d\n", lay_scanall(0.0, 0.0, 0.0, 0, 1, mac, poly, path, text, drill, lay, pin));
    fclose(fh);
}
)";

TEST_F(UlLay, ScanAllReportsEveryItemAsTheModel)
{
    collect c;
    // The empty entry is the layer callback. The program does supply one, which answers 1
    // throughout, so the comparison also requires that answer to act like having no callback.
    lay_scancbs cbs{&c, c_mac, c_poly, c_path, c_text, c_drill, nullptr, c_pin};
    int r = 0;
    // lay_scanall is modelled as a scan of each figure in list order with position, rotation and
    // mirroring at zero, ending at the first negative result.
    for (lay_figure_node *n = figlist; n && r >= 0; n = n->next)
        r = li_scanflistc(n, 0, 0, 0, 0, 1, &cbs);
    ASSERT_EQ(r, 0);
    std::string want = c.out + "R 0\n";
    // Guards against two scans that agree because they found nothing. The leading newline makes
    // the letter match at the start of a line only.
    EXPECT_NE(want.find("\nP "), std::string::npos);
    EXPECT_NE(want.find("\nD "), std::string::npos);
    EXPECT_NE(want.find("\nT "), std::string::npos);
    EXPECT_EQ(run("scanall", scanprog), want);
}

TEST_F(UlLay, ScanPositionAndStopping)
{
    // A drill hole of a padstack reported relative to the scan position; a
    // polygon callback answering 1 stops the scan after one polygon.
    int err = 0;
    // In the calls -1 stands for no callback. Callbacks may take fewer parameters than the scan
    // offers, as poly does with one, but wide asks for six where a path supplies four, which
    // breaks off the run. That call comes after fclose, so the output is complete by then.
    std::string got = run("scanpos", R"(
int fh, polys;
int drill(int idx, double x, double y, int flag, int net, int lev)
{
    fprintf(fh, "%d %.9f %.9f\n", idx, x, y);
    return 1;
}
int poly(int idx)
{
    polys++;
    return 1;
}
int wide(int a, int b, int c, int d, int e, int f) { return 0; }
main()
{
    index L_FIGURE f;
    fh = fopen("out.txt", 1);
    forall (f where f.TYP == 3) {
        fprintf(fh, "%.9f %.9f\n", f.X, f.Y);
        fprintf(fh, "%d\n", lay_scanfelem(f, 0.001, 0.0, 0.0, 0, 0, -1, -1, -1, -1, drill, -1, -1));
        break;
    }
    fprintf(fh, "%d %d\n", lay_scanall(0.0, 0.0, 0.0, 0, 0, -1, poly, -1, -1, -1, -1, -1), polys);
    fclose(fh);
    lay_scanall(0.0, 0.0, 0.0, 0, 0, -1, -1, wide, -1, -1, -1, -1);
}
)",
                          &err);
    EXPECT_EQ(err, 14);
    // The first drill hole of the first part, as the model has it.
    lay_figure_node *part = nullptr;
    // Takes the first named reference in figlist, the same figure that the program's loop over TYP
    // 3 stops at.
    for (lay_figure_node *n = figlist; n && !part; n = n->next)
        if (pooll[n->poolidx]->type == LAY_PT_NREF)
            part = n;
    ASSERT_TRUE(part);
    struct first {
        int idx = -1;
        double x = 0, y = 0;
    } fd;
    lay_scancbs cbs{};
    cbs.ctx = &fd;
    // A lambda without captures converts to the plain function pointer needed here, so the result
    // travels through ctx. Answering 1 ends the scan at the first hole, as in the program.
    cbs.drill = [](void *ctx, lay_drill_rec *, double x, double y, int, int, int *) {
        first *f = static_cast<first *>(ctx);
        *f = first{l_getscpoolidx(), x, y};
        return 1;
    };
    li_scanflistc(part, 0, 0, 0, 0, 0, &cbs);
    const lay_named_ref *nr = static_cast<lay_named_ref *>(pooll[part->poolidx]->data);
    // The model scans from position 0 and the program from x = 0.001, so the program's hole lies
    // 0.001 further left. Both stopped scans return -1, and the second has counted one polygon.
    std::string want = fmt("%.9f %.9f\n", nr->x * LAY_UL_DSU2M, nr->y * LAY_UL_DSU2M) +
                       fmt("%d %.9f %.9f\n", fd.idx, fd.x * LAY_UL_DSU2M - 0.001,
                           fd.y * LAY_UL_DSU2M) +
                       "-1\n-1 1\n";
    EXPECT_EQ(got, want);
}

TEST_F(UlLay, ForallCountsEveryIndexTypeAsTheModel)
{
    int pins = 0, netpins = 0;
    for (int p = 0; p < cpartn; p++) {
        pins += cpartl[p]->pinn;
        // Net number 0 counts as connected; a negative one means the pin has no net.
        for (int q = 0; q < cpartl[p]->pinn; q++)
            netpins += cpartl[p]->pins[q]->netnum >= 0;
    }
    // The first map counts figures placed on the board, the second live pool entries of a type,
    // including those inside macros. Macros and name texts are compared with the second, the other
    // element types with the first.
    int figs = 0, points = 0;
    std::map<int, int> bytype, poolbytype;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        figs++;
        int t = pooll[n->poolidx]->type;
        bytype[t]++;
        if (t == LAY_PT_POLY)
            points += static_cast<lay_poly_rec *>(pooll[n->poolidx]->data)->npoints;
    }
    for (int k = 0; k < pooln; k++)
        if (pooll[k]->data)
            poolbytype[pooll[k]->type]++;
    // POOL is expected to equal pooln, the number of slots. NETPINS holds one number reached in
    // two ways, by walking the pins of each net and by adding up PINN. The 0 after PARTPINS counts
    // mismatches, and the 0 after LEVELS says that no level value lies below -2.
    std::string expect = fmt("ALTPLNAME %d\nCNET %d\nCONCHANGE %d\nCPART %d\nCPIN %d\n", caltphn,
                             ctreen, bytype[LAY_PT_CONCHG], cpartn, pins) +
                         fmt("DRILL %d\nFIGURE %d\nINIREF %d\nLEVEL %d\nLINE %d\n",
                             bytype[LAY_PT_DRILL], figs, bytype[LAY_PT_INTREF], levin,
                             bytype[LAY_PT_PATH]) +
                         fmt("MACRO %d\nNREF %d\nPOLY %d\nPOOL %d\nPOWLAYER 12\n",
                             poolbytype[LAY_PT_MACRO], bytype[LAY_PT_NREF], bytype[LAY_PT_POLY],
                             pooln) +
                         fmt("REFTEXT %d\nTEXT %d\nUREF %d\n", poolbytype[LAY_PT_NAMEPLC],
                             bytype[LAY_PT_TEXT], bytype[LAY_PT_UNREF]) +
                         fmt("NETPINS %d %d\nPARTPINS %d 0\nPOINTS %d\nLEVELS 0\n", netpins,
                             netpins, pins, points);
    // Without levels and pins on the board the matching counts would agree at zero and prove
    // nothing.
    EXPECT_GT(levin, 0);
    EXPECT_GT(pins, 0);
    // The copies into q2 check that a pin reached through its net or part reads the same as one
    // addressed by its bare index number.
    std::string got = run("counts", R"(
int fh;
main()
{
    index L_ALTPLNAME a; index L_CNET n; index L_CONCHANGE c; index L_CPART p; index L_CPIN q;
    index L_DRILL d; index L_FIGURE f; index L_INIREF i; index L_LEVEL l; index L_LINE ln;
    index L_MACRO m; index L_NREF r; index L_POLY y; index L_POOL o; index L_POWLAYER w;
    index L_REFTEXT rt; index L_TEXT t; index L_UREF u; index L_POINT pt; index L_CPIN q2;
    int k, k2, bad;
    fh = fopen("out.txt", 1);
    k = 0; forall (a) k++; fprintf(fh, "ALTPLNAME %d\n", k);
    k = 0; forall (n) k++; fprintf(fh, "CNET %d\n", k);
    k = 0; forall (c) k++; fprintf(fh, "CONCHANGE %d\n", k);
    k = 0; forall (p) k++; fprintf(fh, "CPART %d\n", k);
    k = 0; forall (q) k++; fprintf(fh, "CPIN %d\n", k);
    k = 0; forall (d) k++; fprintf(fh, "DRILL %d\n", k);
    k = 0; forall (f) k++; fprintf(fh, "FIGURE %d\n", k);
    k = 0; forall (i) k++; fprintf(fh, "INIREF %d\n", k);
    k = 0; forall (l) k++; fprintf(fh, "LEVEL %d\n", k);
    k = 0; forall (ln) k++; fprintf(fh, "LINE %d\n", k);
    k = 0; forall (m) k++; fprintf(fh, "MACRO %d\n", k);
    k = 0; forall (r) k++; fprintf(fh, "NREF %d\n", k);
    k = 0; forall (y) k++; fprintf(fh, "POLY %d\n", k);
    k = 0; forall (o) k++; fprintf(fh, "POOL %d\n", k);
    k = 0; forall (w) k++; fprintf(fh, "POWLAYER %d\n", k);
    k = 0; forall (rt) k++; fprintf(fh, "REFTEXT %d\n", k);
    k = 0; forall (t) k++; fprintf(fh, "TEXT %d\n", k);
    k = 0; forall (u) k++; fprintf(fh, "UREF %d\n", k);
    // Pins through their nets: each reads the record of its plain number.
    k = 0; k2 = 0; bad = 0;
    forall (n) {
        k2 = k2 + n.PINN;
        forall (q of n) {
            k++;
            q2 = q;
            if (q.TREE != n.NUMBER || q2.TREE != n.NUMBER || q2.NAME != q.NAME)
                bad++;
        }
    }
    fprintf(fh, "NETPINS %d %d\n", k, k2);
    k = 0;
    forall (p)
        forall (q of p) {
            k++;
            q2 = q;
            if (q2.CPART != p || q2.NAME != q.NAME)
                bad++;
        }
    fprintf(fh, "PARTPINS %d %d\n", k, bad);
    k = 0; forall (y) forall (pt of y) k++; fprintf(fh, "POINTS %d\n", k);
    k = 0; forall (l where l.LEVVAL < -2) k++; fprintf(fh, "LEVELS %d\n", k);
    fclose(fh);
}
)");
    EXPECT_EQ(got, expect);
}

// A macro's pool index, as lay_macrelease takes it.
const char *releasefn = R"(
void release(index L_MACRO m)
{
    index L_POOL o;
    forall (o where o.MACRO == m)
        lay_macrelease(o);
}
)";

// While a scan callback runs, nothing that purges the pool or opens an undo
// step runs; a program releases only the macro counts it took itself.
TEST_F(UlLay, ScanCallbacksAndForeignMacrosAreRefused)
{
    // The board from SetUp is dropped, lib.ddb is written, and the board is then built anew. The
    // library supplies the macros BGR2 and BGQ4 that the programs load by name.
    l_initlay();
    li_initlevupd();
    ASSERT_EQ(bg_writelib(&bp, (dir + "/lib.ddb").c_str()), 0);
    ASSERT_EQ(bg_build(&bp, nullptr), 0);
    int r2 = getmacidx(101, "BGR2"), q4 = getmacidx(101, "BGQ4");
    // The board itself already refers to both macros, so the later checks compare with these
    // starting counts.
    int r2refs = pooll[r2]->refs, q4refs = pooll[q4]->refs;
    // The done flag limits the attempts to the first macro callback. There the load and the four
    // rule calls give -1, m2 stays at -1 and both rule counts are 0. The release at the end of the
    // callback reports nothing; its refusal shows in the reference count checked after the run.
    std::string prog = std::string(releasefn) + R"(
int fh, done;

index L_MACRO m;
int mac(int idx, int idx2, int flag, string ref, int lev)
{
    index L_MACRO m2;
    index L_FIGURE f;
    int a, b, c, d, e;
    if (done)
        return 2;
    done = 1;
    forall (f)
        break;
    a = lay_macload(m2, "lib.ddb", "BGQ4", 101);
    b = lay_ruleplanatt("r1");
    c = lay_ruleplandet();
    d = lay_rulefigatt(f, "r1");
    e = lay_rulefigdet(f);
    fprintf(fh, "in %d %d %d %d %d %d %d %d\n", a, m2, b, c, d, e, lay_getrulecnt(0, 0),
            lay_getrulecnt(1, f));
    release(m);
    return 2;
}
main()
{
    index L_FIGURE f;
    fh = fopen("out.txt", 1);
    done = 0;
    fprintf(fh, "load %d\n", lay_macload(m, "lib.ddb", "BGR2", 101));
    fprintf(fh, "scan %d\n", lay_scanall(0.0, 0.0, 0.0, 0, 0, mac, -1, -1, -1, -1, -1, -1));
    forall (f)
        break;
    // Outside a scan the same calls act (the rule itself is not in any
    // rule database, so the attach registers it and then fails to fetch).
    fprintf(fh, "out %d %d %d %d\n", lay_rulefigdet(f), lay_ruleplandet(),
            lay_ruleplanatt("R1"), lay_getrulecnt(0, 0));
    fclose(fh);
}
)";
    EXPECT_EQ(run("refuse", prog), "load 0\nin -1 -1 -1 -1 -1 -1 0 0\nscan 0\nout 0 -1 -1 1\n");
    // The count taken stays: the release under the scan was refused.
    EXPECT_EQ(pooll[r2]->refs, r2refs + 1);
    // The load of BGQ4 inside the callback was refused and must not have taken a count.
    EXPECT_EQ(pooll[q4]->refs, q4refs);
    // Another run cannot give back that count, nor one nobody took.
    EXPECT_EQ(run("foreign", R"(
)" + std::string(releasefn) + R"(
main()
{
    index L_MACRO m;
    forall (m where m.NAME == "BGR2" || m.NAME == "BGQ4")
        release(m);
}
)"),
              "<none>");
    EXPECT_EQ(pooll[r2]->refs, r2refs + 1);
    EXPECT_EQ(pooll[q4]->refs, q4refs);
    // A program releases what it loaded, once.
    run("own", R"(
)" + std::string(releasefn) + R"(
main()
{
    index L_MACRO m;
    lay_macload(m, "lib.ddb", "BGQ4", 101);
    release(m);
    release(m);
    lay_macload(m, "lib.ddb", "BGQ4", 101);
}
)");
    // The first load adds one and the first release takes it back. The second release is refused,
    // and the second load adds one that outlasts the program. Had the second release worked, the
    // count would end where it began.
    EXPECT_EQ(pooll[q4]->refs, q4refs + 1);
    EXPECT_EQ(pooll[r2]->refs, r2refs + 1);
}

// An index that no longer names a live entry of its type (after an undo
// step dropped its node and a purge freed or recycled its slot) is refused.
TEST_F(UlLay, StaleIndexValuesAreRefused)
{
    // Looks up a member's number by name in the interpreter's table for index type t, or gives -1
    // when there is none.
    auto member = [](int t, const char *name) {
        for (int m = 0; m < ul_sysidx[t].membercount; m++)
            if (strcmp(ul_sysidx[t].members[m].name, name) == 0)
                return m;
        return -1;
    };
    // Renders a member as text: strings as "s:" and the content, others as value type and integer
    // part, where 1 is an integer, 2 a real and 5 an index. The string is copied into s before the
    // value is freed.
    auto load = [&](int t, int i, const char *name) {
        ul_value v = nullval;
        EXPECT_EQ(lay_loadiv(nullptr, t, i, member(t, name), &v), 0);
        std::string s = v.type == UL_TSTR ? std::string("s:") + uli_strget(&v)
                                          : fmt("%d:%d", v.type, v.i);
        uli_freevalue(&v);
        return s;
    };
    lay_figure_node *tn = nullptr;
    for (lay_figure_node *n = figlist; n && !tn; n = n->next)
        if (pooll[n->poolidx]->type == LAY_PT_TEXT)
            tn = n;
    ASSERT_TRUE(tn);
    int t = tn->poolidx;
    std::string str = std::string("s:") + static_cast<lay_text_rec *>(pooll[t]->data)->text;
    // The three reads show the index while it is good, so that the later refusals mean something.
    EXPECT_EQ(load(LAY_IX_TEXT, t, "STR"), str);
    EXPECT_EQ(load(LAY_IX_FIGURE, t, "TYP"), "1:5");
    EXPECT_EQ(load(LAY_IX_POOL, t, "TEXT"), fmt("5:%d", t));
    // A polygon's index read as a text, and a pool index beyond the pool.
    int poly = -1;
    for (lay_figure_node *n = figlist; n && poly < 0; n = n->next)
        if (pooll[n->poolidx]->type == LAY_PT_POLY)
            poly = n->poolidx;
    // A refused read is no error: the call still returns 0 and the member has a neutral value,
    // such as an empty string, 0, or -1 for an index.
    EXPECT_EQ(load(LAY_IX_TEXT, poly, "STR"), "s:");
    EXPECT_EQ(load(LAY_IX_POOL, poly, "TEXT"), "5:-1");
    EXPECT_EQ(load(LAY_IX_TEXT, pooln + 5, "X"), "2:0");
    ASSERT_EQ(lay_pooltofig(t), tn);    // now cached

    // Deleted in a new step: the node is gone from the figure list, the
    // entry lives on for the undo.
    l_savestate();
    l_delfiglist(tn);
    // The lookup just above had found this node, so a remembered result would now point to a node
    // no longer in the list.
    EXPECT_EQ(lay_pooltofig(t), nullptr);
    EXPECT_EQ(load(LAY_IX_FIGURE, t, "TYP"), "1:0");
    EXPECT_EQ(load(LAY_IX_FIGURE, t, "POOL"), "5:-1");
    // Starts at 0 so that the -1 is known to have been written. Asking for the successor of a
    // figure that has left the list ends the iteration without an error.
    int next = 0;
    EXPECT_EQ(lay_getidx(nullptr, LAY_IX_TEXT, t, &next), 0);
    EXPECT_EQ(next, -1);
    // Reading a text needs just a live pool entry of that type, whereas the figure index also
    // needs the node in the figure list.
    EXPECT_EQ(load(LAY_IX_TEXT, t, "STR"), str);

    // The step made permanent and the pool purged: the slot is free, then
    // recycled for a drill hole.
    li_resetstate();
    // The purge can free the entry only now that no undo step holds it.
    l_purgepool();
    ASSERT_EQ(pooll[t]->data, nullptr);
    EXPECT_EQ(load(LAY_IX_TEXT, t, "STR"), "s:");
    EXPECT_EQ(load(LAY_IX_POOL, t, "TYP"), "1:-1");
    EXPECT_EQ(load(LAY_IX_POOL, t, "NXT"), "5:-1");
    int d = li_newdrill(1.0f, 2.0f, 3.0f, 0);
    // The rest of the test rests on the new hole landing in the very slot that the old text index
    // names.
    ASSERT_EQ(d, t);
    EXPECT_EQ(load(LAY_IX_TEXT, t, "STR"), "s:");
    EXPECT_EQ(load(LAY_IX_DRILL, t, "CLASS"), "1:0");
    // The slot is live again, but the hole was made in the pool without a figure node, so the
    // figure index stays refused.
    EXPECT_EQ(load(LAY_IX_FIGURE, t, "TYP"), "1:0");
    EXPECT_EQ(lay_getidx(nullptr, LAY_IX_TEXT, t, &next), 0);
    EXPECT_EQ(next, -1);
    // Asks for the first point of a polygon through a slot that now holds a drill hole, and must
    // get no point at all.
    EXPECT_EQ(lay_getidxof(nullptr, LAY_IX_POLY, t, LAY_IX_POINT, -1, &next), 0);
    EXPECT_EQ(next, -1);
}

// Setup values, lookups and rule queries against the model; the editor's
// parameter table through KVBPARAM.
TEST_F(UlLay, ValuesLookupsAndRuleQueries)
{
    int ival = 5;
    double dsize = 2.0, dlen = 3.0;
    char str[11] = "abc";
    // Rows 3012 and 3013 differ in nothing but target and number, yet the first is expected as a
    // text size (times 96) and the second as a plain length. The row with the null pointer ends
    // the table.
    const ls_param_field tab[] = {{&ival, LS_PTINT, 3000, 0, 0},
                                  {&dsize, LS_PTREAL, 3012, 0, 1},
                                  {&dlen, LS_PTREAL, 3013, 0, 1},
                                  {str, LS_PTSTR, 3014, 10, 0},
                                  {nullptr, -1, 0, 0, 0}};
    lay_ulparfld = tab;
    // All three distances start at 8 units, which is 0.000211667 m. The program's first attempt to
    // set them contains a zero and is refused, so it has to read back these values.
    chkttdist = chktcdist = chkccdist = 8;
    int gnd = -1;
    for (int k = 0; k < ctreen; k++)
        if (strcmp(ctreel[k]->name, "GND") == 0)
            gnd = ctreel[k]->treenum;
    // Lookups that should agree with the board add to bad on a mismatch, so one 0 covers all nets,
    // parts and figures. The level loop leaves k one past the last level, which makes the final
    // lay_getlevtreenum call an out-of-range one that gives -1.
    std::string got = run("values", R"(
int fh;
main()
{
    index L_CNET n, n2; index L_CPART p, p2; index L_FIGURE f, g; index L_LEVEL l;
    index L_CPIN q; index KVBPARAM kp;
    double a, b, c;
    int bad = 0, k = 0, st;
    string s;
    fh = fopen("out.txt", 1);
    fprintf(fh, "top %d\n", lay_plantoplay());
    fprintf(fh, "chk %d ", lay_setplanchkparam(0.0003, 0.0003, 0.0));
    lay_getplanchkparam(a, b, c);
    fprintf(fh, "%.9f %.9f %.9f\n", a, b, c);
    fprintf(fh, "chk %d ", lay_setplanchkparam(0.0001, 0.0002, 0.0003));
    lay_getplanchkparam(a, b, c);
    fprintf(fh, "%.4f %.4f %.4f\n", a, b, c);
    k = 100;
    st = -1;
    fprintf(fh, "doc %d %d %d [%s]\n", lay_doclayside(k), lay_doclaytext(st),
            lay_menulaylinelay(k), lay_menulaylinename(k));
    k = 0;
    forall (n) {
        if (lay_findcontree(n.NAME, n2) != 0 || n2 != n)
            bad++;
        if (lay_gettreeidx(n.NUMBER, n2) != 0 || n2 != n)
            bad++;
    }
    forall (p)
        if (lay_findconpart(p.NAME, p2) != 0 || p2 != p || p.USED != 1)
            bad++;
    p2 = p;
    fprintf(fh, "miss %d %d %d %d\n", lay_findconpart("", p2), p2 == p,
            lay_findcontree("nonet", n2), n2);
    forall (f where f.TYP == 3)
        if (lay_nrefsearch(f.NAME, g) != 0 || g != f)
            bad++;
    forall (f) {
        if (lay_figboxtest(f, f.RLX, f.RLY, f.RUX, f.RUY) != 1)
            bad++;
        if (lay_figboxtest(f, 1.0, 1.0, 1.01, 1.01) != 0)
            bad++;
    }
    forall (l) {
        if (lay_getlevtreenum(k) != (l.LEVVAL >= 0 ? l.LEVVAL : -1))
            bad++;
        k++;
    }
    fprintf(fh, "bad %d %d\n", bad, lay_getlevtreenum(k));
    forall (f where f.TYP == 3)
        break;
    fprintf(fh, "gnd %d %d\n", lay_getpowplanetree(f.X, f.Y, 768), lay_getpowplanetree(0.0, 0.0, 100));
    fprintf(fh, "rules %d %d ", lay_getrulecnt(1, f), lay_ruleplandet());
    lay_ruleerr(st, s);
    fprintf(fh, "%d [%s] %d ", st, s, lay_rulequery(1, f, "subj", "pred", "?d ?d", k));
    lay_ruleerr(st, s);
    fprintf(fh, "%d %d %d ", st, lay_rulequery(1, f, "subj", "pred", "+?d %s", k, "x"),
            lay_rulequery(1, f, "subj", "pred", "?d %s", k));
    lay_ruleerr(st, s);
    fprintf(fh, "%d %d ", st, lay_ruleplanatt("bad name"));
    lay_ruleerr(st, s);
    fprintf(fh, "%d\n", st);
    forall (kp)
        fprintf(fh, "%d %d %d %.9f [%s]\n", kp.IDCODE, kp.TYP, kp.VALINT, kp.VALDBL, kp.VALSTR);
    fclose(fh);
}
)");
    // The table and its variables are local to this test, so the global pointer is dropped as soon
    // as the run is over.
    lay_ulparfld = nullptr;
    // In the rules line, the two refused queries are one argument short of their format and give
    // status 3. The query with both arguments is accepted and returns 0, as no rule is attached.
    // In the miss line, a failed net lookup sets its index to -1.
    std::string want =
        "top 1\nchk -1 0.000211667 0.000211667 0.000211667\nchk 0 0.0001 0.0002 0.0003\n"
        "doc -2 -1 -2 []\nmiss -1 1 -1 -1\n" +
        fmt("bad 0 -1\ngnd %d -1\n", gnd) +
        "rules 0 -1 136 [] -1 3 0 -1 3 -1 3\n" +
        fmt("3000 1 5 0.000000000 []\n3012 2 0 %.9f []\n3013 2 0 %.9f []\n3014 4 0 0.000000000 "
            "[abc]\n",
            2.0 * LAY_UL_DSU2M * 96, 3.0 * LAY_UL_DSU2M);
    EXPECT_EQ(got, want);
    // The accepted second setting arrives in layout units, converted from the metres the program
    // passed.
    EXPECT_NEAR(chkttdist, 0.0001 * LAY_UL_M2DSU, 1e-6);
    EXPECT_EQ(unsavedplan, 1);
}

// Global because the stroke callback has no context argument through which it could reach a local.
std::string vlines;

int vline(double x1, double y1, double x2, double y2)
{
    vlines += fmt("%.6f %.6f %.6f %.6f\n", x1 * LAY_UL_DSU2M, y1 * LAY_UL_DSU2M,
                  x2 * LAY_UL_DSU2M, y2 * LAY_UL_DSU2M);
    return 0;
}

// Vector text: the strokes of the loaded font in metres (compared to the
// micrometre: the program's constants are stored as single-precision
// reals), a stopping callback, and the arguments that are refused.
TEST_F(UlLay, VectorTextStrokes)
{
    // Font "std": 'A' two strokes, 'B' one.
    Vals v{67};
    // Covers codes 0 to 66, so 'B' is the last. A character is a point count followed by two
    // numbers for each point: 'A' has 5 and then ten numbers, 'B' has 2 and then four. Characters
    // without strokes are a bare 0.
    for (int c = 0; c < 67; c++) {
        if (c == 'A')
            v.insert(v.end(), {5, 0, 0, 4, 8, ~8, 0, 2, 4, 6, 4});
        else if (c == 'B')
            v.insert(v.end(), {2, 0, 10, 3, 47});
        else
            v.push_back(0);
    }
    int h = f_open((dir + "/" + LAY_FONTFILE).c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(storevals(h, LAY_FONTCLASS, "std", v), 0);
    ASSERT_EQ(f_close(h), 0);
    // The font is looked up under the program directory, which points to the scratch directory
    // just for this read. The trailing slash is part of the setting.
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.c_str());
    ASSERT_EQ(l_readfont("std"), 0);
    vs_progdir[0] = 0;
    // Emptied so that it holds nothing but the strokes of the reference call that follows.
    vlines.clear();
    // The C function takes the size as a factor of 96 units, or 2.54 mm, while the program gives
    // metres. 1 / 0.00254 is about 393.7, so 0.002 m becomes a factor of about 0.787.
    ASSERT_EQ(l_vecttext(0.01 * LAY_UL_M2DSU, 0.02 * LAY_UL_M2DSU, 0.5, 1,
                         0.002 * 393.7007874015748, 1, 0, "AB", vline),
              0);
    // The stop callback answers 1, so that call returns -1 after one stroke. The four refused
    // calls have a mirror value of 2, a negative size, an empty text, and a 3 in the argument
    // before the text; n stays 0 because none of them reaches the callback.
    std::string got = run("vtext", R"(
int fh, n;
int line(double x1, double y1, double x2, double y2)
{
    fprintf(fh, "%.6f %.6f %.6f %.6f\n", x1, y1, x2, y2);
    n++;
    return 0;
}
int stop(double x1)
{
    n++;
    return 1;
}
main()
{
    int two = 2, one = 1;
    double neg = -1.0;
    fh = fopen("out.txt", 1);
    fprintf(fh, "%d\n", lay_vecttext(0.01, 0.02, 0.5, 1, 0.002, 1, 0, "AB", line));
    n = 0;
    fprintf(fh, "%d %d\n", lay_vecttext(0.0, 0.0, 0.0, 0, 0.002, 1, 0, "AB", stop), n);
    n = 0;
    fprintf(fh, "%d %d %d %d %d\n", lay_vecttext(0.0, 0.0, 0.0, two, 0.002, 1, 0, "A", line),
            lay_vecttext(0.0, 0.0, 0.0, 0, neg, 1, 0, "A", line),
            lay_vecttext(0.0, 0.0, 0.0, 0, 0.002, 1, 0, "", line),
            lay_vecttext(0.0, 0.0, 0.0, 0, 0.002, one, two + 1, "A", line), n);
    fclose(fh);
}
)");
    // Done before the checks, since a failing assertion leaves the test at once and would keep
    // this font loaded for the next one.
    li_initfont();
    ASSERT_FALSE(vlines.empty());
    EXPECT_EQ(got, vlines + "0\n-1 1\n-1 -1 -1 -1 0\n");
}

// Iterations through owners: a named reference's name-text placements in
// modifier-chain order, the attribute chains of nets and pins, a part's
// alternative macros.
TEST_F(UlLay, OwnerChains)
{
    lay_figure_node *part = nullptr;
    for (lay_figure_node *n = figlist; n && !part; n = n->next)
        if (pooll[n->poolidx]->type == LAY_PT_NREF)
            part = n;
    ASSERT_TRUE(part);
    int r = part->poolidx;
    // The two placements differ in position, size and mirroring, so a swapped order shows in the
    // output.
    int p1 = li_newnplc(1000, 2000, 0.5f, 1.0f, 0, 0), p2 = li_newnplc(3000, 4000, 0, 2.0f, 1, 0);
    ASSERT_GE(p1, 0);
    ASSERT_GE(p2, 0);
    // The old sub chain is hung behind p2 before the reference's sub is overwritten, or it would
    // be lost. The chain then runs p1, p2, and whatever was there before.
    pooll[p2]->next = pooll[r]->sub;
    pooll[p1]->next = p2;
    pooll[r]->sub = p1;
    // Attribute "a" is added before "b", but "b" is expected first: a new attribute goes to the
    // front of the chain.
    ASSERT_EQ(li_addtreeattr(ctreel[1], "a", "1"), 0);
    ASSERT_EQ(li_addtreeattr(ctreel[1], "b", "2"), 0);
    ASSERT_EQ(li_addpinattr(cpartl[2]->pins[0], "c", "3"), 0);
    int k1 = addaltphname("ALT1"), k2 = addaltphname("ALT2");
    cpartl[2]->alts = static_cast<int *>(m_malloc(2 * sizeof(int)));
    ASSERT_TRUE(cpartl[2]->alts);
    // Stored against the order in which the names were added, so the expected ALT2, ALT1 shows
    // that the part's own list sets the order. altn must match the number of entries filled in.
    cpartl[2]->alts[0] = k2;
    cpartl[2]->alts[1] = k1;
    cpartl[2]->altn = 2;
    // Besides walking through owners, the program counts name texts without one. The expected 2
    // means that the generated board has none of its own.
    std::string got = run("owners", R"(
int fh;
main()
{
    index L_NREF r; index L_REFTEXT t; index L_CNET n; index L_ATTRIBUTE a; index L_CPART p;
    index L_CPIN q; index L_ALTPLNAME al;
    int k = 0;
    fh = fopen("out.txt", 1);
    forall (r)
        forall (t of r)
            fprintf(fh, "%s %.6f %.6f %.6f %d\n", r.NAME, t.X, t.Y, t.SIZE, t.MIRROR);
    forall (t)
        k++;
    fprintf(fh, "%d\n", k);
    forall (n)
        forall (a of n)
            fprintf(fh, "%s %s=%s\n", n.NAME, a.NAME, a.VALUE);
    forall (p) {
        forall (al of p)
            fprintf(fh, "%s %s\n", p.NAME, al.PLNAME);
        forall (q of p)
            forall (a of q)
                fprintf(fh, "%s.%s %s=%s\n", p.NAME, q.NAME, a.NAME, a.VALUE);
    }
    fclose(fh);
}
)");
    const char *rn = static_cast<lay_named_ref *>(pooll[r]->data)->name;
    // Sizes 1 and 2 come out as 96 and 192 units in metres. Lines for nets, parts and pins appear
    // just for the ones given attributes or alternatives above, so a stray entry elsewhere would
    // fail the comparison.
    std::string want =
        fmt("%s %.6f %.6f %.6f 0\n", rn, 1000 * LAY_UL_DSU2M, 2000 * LAY_UL_DSU2M,
            96 * LAY_UL_DSU2M) +
        fmt("%s %.6f %.6f %.6f 1\n2\n", rn, 3000 * LAY_UL_DSU2M, 4000 * LAY_UL_DSU2M,
            192 * LAY_UL_DSU2M) +
        fmt("%s b=2\n%s a=1\n", ctreel[1]->name, ctreel[1]->name) +
        fmt("%s ALT2\n%s ALT1\n", cpartl[2]->name, cpartl[2]->name) +
        fmt("%s.%s c=3\n", cpartl[2]->name, cpartl[2]->pins[0]->name);
    EXPECT_EQ(got, want);
}

} // namespace
