// The physical netlist of one generated board written by each of its
// writers: the packager (from plans of the board's parts and nets), the
// connection list converter (from a connection list of them) and the
// layout save (of what each of the two wrote). The layout save gives back
// byte for byte what it loaded; the packager's netlist differs from the
// converter's only by what the packager adds (its part index, part and pin
// indices, the part equivalence code and the library name as part
// attribute "$llname"). The layout model reads each, and the listing tool
// lists each.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "base/tests/elemtest.h"
#include "packager/tests/packfix.h"
// After the fixture: the layout model has netlist names of its own.
#include "base/chainli.h"
#include "base/memalloc.h"
#include "layout/layelem.h"
#include "layout/layfont.h"
#include "layout/laynet.h"
#include "layout/layphys.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"
#include "tools/dirbase.h"
#include "tools/wirexch.h"

namespace {

std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// A netlist as the module reads it, names lower-cased.
struct RPart {
    std::string macro;
    std::map<std::string, int> pins;      // pin name: net number
};
struct RNet {
    std::map<std::string, int> nets;      // net name: number
    std::map<std::string, RPart> parts;
};

int takenet(void *ctx, const lay_nlnet *n)
{
    static_cast<RNet *>(ctx)->nets[lower(n->name)] = n->number;
    return 0;
}

int takepart(void *ctx, const lay_nlpart *p)
{
    RPart &q = static_cast<RNet *>(ctx)->parts[lower(p->name)];
    q.macro = lower(p->macro);
    for (int i = 0; i < p->pinn; i++)
        q.pins[p->pins[i].name] = p->pins[i].net;
    return 0;
}

RNet readnet(const std::string &file)
{
    RNet r;
    ddb_handle h = f_open(file.c_str(), 0);
    EXPECT_GE(h, 0);
    lay_nlreader rd{&r, nullptr, takenet, takepart};
    EXPECT_EQ(l_loadnetlist(h, "board", &rd), 1) << d_errstat;
    f_close(h);
    return r;
}

// The netlist element of file with what only the packager adds taken away,
// stored again as "board" of file `to`.
struct Strip {
    std::vector<std::vector<lay_nlpin>> pins;
    std::vector<lay_nlpart> parts;
    std::vector<lay_nlnet> nets;
    std::vector<std::string> names;
};

int keepnet(void *ctx, const lay_nlnet *n)
{
    Strip *s = static_cast<Strip *>(ctx);
    s->names.push_back(n->name);
    s->nets.push_back(lay_nlnet{nullptr, n->number, n->priority, n->mindist, nullptr, 0});
    return 0;
}

int keeppart(void *ctx, const lay_nlpart *p)
{
    Strip *s = static_cast<Strip *>(ctx);
    s->names.push_back(p->name);
    s->names.push_back(p->macro);
    s->parts.push_back(l_nlpart(nullptr, nullptr));
    s->pins.emplace_back();
    for (int i = 0; i < p->pinn; i++) {
        s->names.push_back(p->pins[i].name);
        lay_nlpin q = l_nlpin(nullptr, p->pins[i].net);
        q.width = p->pins[i].width;
        s->pins.back().push_back(q);
    }
    return 0;
}

void storestripped(const std::string &from, const std::string &to)
{
    Strip s;
    s.names.reserve(100000);
    ddb_handle h = f_open(from.c_str(), 0);
    ASSERT_GE(h, 0);
    lay_nlreader rd{&s, nullptr, keepnet, keeppart};
    ASSERT_EQ(l_loadnetlist(h, "board", &rd), 1);
    f_close(h);
    size_t k = 0;
    for (auto &n : s.nets)
        n.name = s.names[k++].c_str();
    for (size_t i = 0; i < s.parts.size(); i++) {
        s.parts[i].name = s.names[k++].c_str();
        s.parts[i].macro = s.names[k++].c_str();
        for (auto &p : s.pins[i])
            p.name = s.names[k++].c_str();
        s.parts[i].pins = s.pins[i].data();
        s.parts[i].pinn = static_cast<int>(s.pins[i].size());
    }
    h = f_open(to.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(l_storenetlist(h, "board", s.nets.data(), static_cast<int>(s.nets.size()),
                             s.parts.data(), static_cast<int>(s.parts.size())),
              0);
    ASSERT_EQ(f_close(h), 0);
}

std::vector<uint8_t> netbytes(const std::string &file, const char *name = "board")
{
    ddb_handle h = f_open(file.c_str(), 0);
    EXPECT_GE(h, 0);
    std::vector<uint8_t> r = rawrecord(h, 200, name);
    f_close(h);
    return r;
}

struct PinList {
    std::vector<std::pair<std::string, double>> pins;
};

int takepin(void *ctx, const char *name, double x, double y)
{
    static_cast<PinList *>(ctx)->pins.push_back({name, x + y});
    return 0;
}

struct Round : PackFix {
    void SetUp() override
    {
        PackFix::SetUp();
        m_setfaillimit(-1);
        f_setclock(kFixedTime);
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        li_initfont();
    }
    void TearDown() override
    {
        delplanbuf();
        l_initlay();
        l_hooks = lay_kern_hooks{};
        li_initfont();
        f_setclock(-1);
        vs_progdir[0] = '\0';
        PackFix::TearDown();
    }
    // The part elements of the board under lower-case names: its pins,
    // each a short named reference to the board's through-hole padstack.
    void lowerparts(const std::string &board, const std::string &file)
    {
        ddb_handle b = f_open(board.c_str(), 0), h = f_open(file.c_str(), 1);
        ASSERT_GE(b, 0);
        ASSERT_GE(h, 0);
        for (const char *m : {"BGR2", "BGQ4"}) {
            PinList l;
            ASSERT_EQ(l_partpins(b, m, LAY_PINSALL, takepin, &l), 1);
            ASSERT_EQ(f_storestart(h, 101, lower(m).c_str(), 1), 0);
            for (double v : {-100.0, -100.0, 100.0, 100.0, 0.0, 0.0})
                f_storedbl(h, v);
            for (const auto &p : l.pins) {
                f_storeint(h, 3), f_storestr(h, p.first.c_str(), 40);
                f_storedbl(h, p.second), f_storedbl(h, 0), f_storedbl(h, 0);
                f_storeref(h, 102, "BGTH");
            }
            f_storeint(h, 0);
            ASSERT_EQ(f_end(h), 0);
        }
        f_close(b);
        ASSERT_EQ(f_close(h), 0);
    }
    void copy(const std::string &from, const std::string &to)
    {
        ASSERT_EQ(system(("cp '" + from + "' '" + to + "'").c_str()), 0);
    }
    // Loads the layout of file (which saves it at once: its levels are
    // gone) and saves it into `to`.
    void layoutsave(const std::string &file, const std::string &to)
    {
        int r = l_loadelem(file.c_str(), 100, "board", nullptr, 0, 0, 0);
        ASSERT_GE(r, 0) << d_errstat;
        ASSERT_EQ(l_saveelem(to.c_str(), "board", 0, 0, 0), 0) << d_errstat;
        delplanbuf();
    }
    void listed(const std::string &file)
    {
        std::string list = file + ".lst";
        compilers::cf_init(&tools::dr_program);
        testing::internal::CaptureStdout();
        int r = tools::dr_list(file.c_str(), list.c_str(), nullptr);
        testing::internal::GetCapturedStdout();
        compilers::cf_reset();
        ASSERT_EQ(r, 0);
        std::string text = slurp(list);
        size_t at = text.find("Datenbank Klasse : Phys. Netzliste :\n");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.compare(at + 37, 9, "> board ("), 0) << text.substr(at, 200);
    }
    // The layout model's reader takes the element.
    void readable(const std::string &file)
    {
        ddb_handle h = f_open(file.c_str(), 0);
        ASSERT_GE(h, 0);
        ASSERT_EQ(f_search(h, 200, "board"), 0);
        delcon();
        EXPECT_EQ(::readcon(h), 0) << d_errstat;
        EXPECT_GT(::cpartn, 0);
        f_end(h);
        f_close(h);
        delcon();
        initcon();
    }
};

TEST_F(Round, EveryWriterStoresTheBoardsNetlistAlike)
{
    // The board, its netlist lower-cased, and its parts under lower-case
    // names beside the originals.
    std::string board = dir.file("board.ddb"), wx = dir.file("wx.ddb");
    bg_params bp;
    bg_defaults(&bp);
    bp.nodes = 300;
    ASSERT_EQ(bg_writefile(&bp, board.c_str(), nullptr), 0) << bg_errstat << " " << d_errstat;
    delplanbuf();
    RNet src = readnet(board);
    ASSERT_GT(src.parts.size(), 10u);
    lowerparts(board, board);
    copy(board, wx);

    // The packager: one plan with every part and every net that has pins.
    des = board;
    symlet("part bgr2 : bgr2 { pin (1, 2); }\npart bgq4 : bgq4 { pin (1, 2, 3, 4); }\n");
    std::map<int, std::string> byold;
    for (const auto &n : src.nets)
        byold[n.second] = n.first;
    std::map<int, int> used;
    for (const auto &p : src.parts)
        for (const auto &q : p.second.pins)
            if (q.second >= 0)
                used[q.second] = 1;
    Vals body;
    int k = 1;
    std::map<int, int> plannum;
    for (const auto &u : used) {
        plannum[u.first] = k;
        body = body + pnet(byold[u.first].c_str(), k++);
    }
    for (const auto &p : src.parts) {
        Pins pins;
        for (const auto &q : p.second.pins)
            if (q.second >= 0)
                pins.push_back({q.first, plannum[q.second]});
        body = body + ppart(p.first.c_str(), p.second.macro.c_str(), pins);
    }
    plan("p", body);
    ASSERT_EQ(pack(), 0) << out();
    ASSERT_EQ(writecon(board.c_str(), "board"), 0) << out();
    RNet pk = readnet(board);
    ASSERT_EQ(pk.parts.size(), src.parts.size());
    ASSERT_EQ(pk.nets.size(), used.size());
    std::vector<uint8_t> pbytes = netbytes(board);

    // The converter: one statement per net, in the packager's numbering,
    // so that it numbers them alike.
    std::map<int, std::string> bynum;
    for (const auto &n : pk.nets)
        bynum[n.second] = n.first;
    std::map<std::string, std::vector<std::string>> members;
    for (const auto &p : pk.parts)
        for (const auto &q : p.second.pins)
            if (q.second >= 0)
                members[bynum[q.second]].push_back(p.first + "." + q.first);
    std::string con = "LAYOUT board;\nPARTS\n";
    for (const auto &p : pk.parts)
        con += p.first + " : " + p.second.macro + ";\n";
    con += "CONNECT\n";
    for (const auto &n : bynum) {
        con += "/" + n.second + "/";
        const char *sep = " ";
        for (const auto &m : members[n.second]) {
            con += sep + m;
            sep = " = ";
        }
        con += ";\n";
    }
    con += "END.\n";
    {
        tools::wx_model m;
        tools::wx_init(&m);
        compilers::cf_init(&tools::wx_program);
        ddb_handle h = f_open(wx.c_str(), 0);
        testing::internal::CaptureStdout();
        int r = tools::wx_read(&m, con.c_str(), 0, h, -1);
        std::string msgs = testing::internal::GetCapturedStdout();
        f_close(h);
        ASSERT_EQ(r, 0) << msgs;
        ASSERT_EQ(tools::wx_writenetlist(&m, wx.c_str()), 0);
        tools::wx_free(&m);
        compilers::cf_reset();
    }
    std::vector<uint8_t> wbytes = netbytes(wx);

    // The packager's netlist without what only it adds is the converter's.
    std::string strip = dir.file("strip.ddb");
    storestripped(board, strip);
    EXPECT_EQ(netbytes(strip), wbytes);
    EXPECT_NE(pbytes, wbytes);

    // The layout save gives each back byte for byte: once at the load (the
    // levels were deleted with the new netlist) and once into a new file.
    std::string lay = dir.file("lay.ddb"), laywx = dir.file("laywx.ddb");
    layoutsave(board, lay);
    EXPECT_EQ(netbytes(board), pbytes);
    EXPECT_EQ(netbytes(lay), pbytes);
    layoutsave(wx, laywx);
    EXPECT_EQ(netbytes(wx), wbytes);
    EXPECT_EQ(netbytes(laywx), wbytes);

    for (const std::string &f : {board, wx, lay, laywx}) {
        SCOPED_TRACE(f);
        readable(f);
        listed(f);
    }
}

} // namespace
