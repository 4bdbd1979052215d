// sitefix's hand, matrix and selection functions under its own X server,
// with real clicks in the menu column and the work area and typed answers:
// the next part with nothing selected, the part name popup, matrices whose
// step point is level with the origin, with fewer and with more points than
// selected parts, a deleted part becoming selected, "*" selecting every
// unplaced part, the part and block lists page by page, the parameter set
// stored and read back, the abandoned start point of a cluster placement
// and a key that stops a running placement. The texts the program draws are logged from
// the device seam (the call log) and checked page by page.
#include <ctype.h>
#include <stdio.h>

#include <map>
#include <set>

#include "layouteditor/vogprompt.h"
#include "placement/copfill.h"
#include "placement/sfix/tests/sfxfix.h"

using namespace sitefix;
using namespace sfx;

namespace {

// The call log: every text the program draws, in order.
std::vector<std::string> *drawn;
gr_device teedev, *realdev;

void logtext(void *ctx, unsigned long drw, int x, int y, const char *s, int len)
{
    // Text drawn into the window; the copies kept for redraws are left out.
    if (drawn && drw == gr_devwindow)
        drawn->push_back(std::string(s, (size_t)len));
    realdev->imagetext(ctx, drw, x, y, s, len);
}

struct SfHand : SfX {
    std::vector<std::string> log;
    std::string head;                  // the lists' heading
    std::string blockhead;             // the block list's heading
    void TearDown() override
    {
        drawn = nullptr;
        SfX::TearDown();
    }
    // Puts the logging device in front of the program's.
    void tee()
    {
        sp->run.once([this] {
            realdev = gr_dev;
            teedev = *gr_dev;
            teedev.imagetext = logtext;
            gr_dev = &teedev;
            drawn = &log;
            char h[600];
            snprintf(h, sizeof h, "Datei : %s  Plan : %s  Bauteile : %d", pfname, planname,
                     cpartn);
            head = h;
            snprintf(h, sizeof h, "Datei : %s  Plan : %s", pfname, planname);
            blockhead = h;
        });
    }
    size_t count(const std::string &text, size_t from = 0) const
    {
        size_t n = 0;
        for (size_t i = from; i < log.size(); i++)
            n += log[i] == text;
        return n;
    }
    // Answers every full page of a list with Return until done() holds;
    // a page is answered once, after its heading was drawn.
    void pages(std::function<bool()> done, const std::string *heading = nullptr)
    {
        auto heads = std::make_shared<long>(-1);
        sp->run.step([this, done, heads, heading] {
            if (done())
                return true;
            long n = (long)count(heading ? *heading : head);
            if (strcmp(dialtext, "Weiter mit <Return>, Abbruch mit <A>.") == 0 && n > *heads) {
                *heads = n;
                sp->x.key("Return");
            }
            return false;
        });
    }
    // A world point at fractions of the workspace.
    static std::pair<double, double> ws(double fx, double fy)
    {
        return {cp.wslx + fx * (cp.wsux - cp.wslx), cp.wsly + fy * (cp.wsuy - cp.wsly)};
    }
    // "Matrix &definieren" with the three points at fractions of the
    // workspace (the end only when given).
    void defmatrix(double ox, double oy, double sx, double sy, double ex = -1, double ey = -1)
    {
        XProgRun &r = sp->run;
        sp->choose(3, 0);
        r.step([] { return strcmp(dialtext, "Bitte Matrix Ursprung setzen.") == 0; });
        clickworld(r, [=] { return ws(ox, oy); });
        r.step([] { return strcmp(dialtext, "Bitte Matrix Abstand setzen.") == 0; });
        clickworld(r, [=] { return ws(sx, sy); });
        if (ex >= 0) {
            r.step([] { return strcmp(dialtext, "Bitte Matrix Ende setzen.") == 0; });
            clickworld(r, [=] { return ws(ex, ey); });
        }
        r.step([] { return menufctactive == 0; });
    }
};

std::string upper(std::string s)
{
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

TEST_F(SfHand, PlacementByHandOnMatricesAndTheLists)
{
    XProgRun &r = sp->run;
    unsigned gen = 0;
    int all = 0;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    tee();
    r.once([&] {
        gen = figlgen;
        all = cpartn;
    });

    // "&Folgebauteil" with nothing selected changes nothing.
    sp->choose(2, 3);
    r.step([] {
        return menufctactive == 0 &&
               strcmp(dialtext, "Alle selektierten Bauteile sind plaziert!") == 0;
    });
    r.once([&] {
        EXPECT_EQ(figlgen, gen);
        EXPECT_EQ(statuscount(1), 1);
    });

    // "Neues Bau&teil": the popup marks the placed part and the free ones;
    // an empty answer takes the first selected part, and there is none.
    size_t popfrom = 0;
    r.once([&] { popfrom = log.size(); });
    sp->choose(2, 0);
    r.step([] { return strstr(dialtext, "Bauteilname") != nullptr; });
    r.once([&] {
        EXPECT_EQ(count("Selektierte Bauteile in Netzliste : ", popfrom), 1u);
        EXPECT_EQ(count(" [ " + upper(fixedname) + " ]", popfrom), 1u);
        int free = 0;
        for (size_t i = popfrom; i < log.size(); i++)
            free += log[i].compare(0, 3, " < ") == 0;
        EXPECT_GT(free, 0);
        EXPECT_EQ(count("(Abbruch)", popfrom), 1u);
    });
    r.type("");
    r.step([] {
        return menufctactive == 0 &&
               strcmp(dialtext, "Alle selektierten Bauteile sind plaziert!") == 0;
    });

    // A step point level with the origin in x or in y leaves the matrix off.
    for (auto d : {std::make_pair(0.0, 0.25), std::make_pair(0.25, 0.0)}) {
        r.once([] { sfmat.on = 1; });
        defmatrix(0.2, 0.2, 0.2 + d.first, 0.2 + d.second);
        r.once([] { EXPECT_EQ(sfmat.on, 0); });
    }

    // "*" selects every unplaced part and not the placed one; the selected
    // parts are listed page by page before the next pattern.
    size_t selfrom = 0;
    r.once([&] { selfrom = log.size(); });
    sp->choose(5, 1);
    r.step([] { return menusubmcode == 115; });
    r.menurow(PULLROW + 0);            // select
    r.step([] { return strcmp(dialtext, "Bauteilname ? ") == 0; });
    r.key("asterisk");
    r.key("Return");
    pages([&] { return statuscount(2) == all - 1 && strcmp(dialtext, "Bauteilname ? ") == 0; });
    r.once([&] {
        EXPECT_EQ(statuscount(2), all - 1);
        EXPECT_EQ(statuscount(1), 1);
        // Every selected part once over the pages of the second listing.
        size_t second = log.size();
        for (size_t i = selfrom, heads = 0; i < log.size(); i++)
            if (log[i] == head && ++heads == 2) {
                second = i;
                break;
            }
        std::map<std::string, int> seen;
        for (size_t i = second; i < log.size(); i++)
            if (log[i].compare(0, 3, " : ") == 0) {
                char name[64] = "";
                sscanf(log[i].c_str() + 3, "%63s", name);
                seen[name]++;
            }
        for (int k = 0; k < cpartn; k++)
            EXPECT_EQ(seen[cpartl[k]->name], cpartl[k]->work == 2 ? 1 : 0) << cpartl[k]->name;
        EXPECT_EQ(count(" - Ende -", second), 1u);
    });
    r.type("");
    r.step([] { return menufctactive == 0; });

    // Fewer points than selected parts: the four points take four parts.
    defmatrix(0.25, 0.25, 0.75, 0.75, 0.75, 0.75);
    r.once([] {
        EXPECT_EQ(sfmat.on, 1);
        EXPECT_EQ(sfmat.nx, 2);
        EXPECT_EQ(sfmat.ny, 2);
    });
    sp->choose(3, 1);
    r.step([] { return menufctactive == 0; });
    r.once([&] {
        EXPECT_EQ(statuscount(1), 5);
        EXPECT_EQ(statuscount(2), all - 5);
    });

    // The part name popup now shows placed and selected parts.
    r.once([&] { popfrom = log.size(); });
    sp->choose(2, 0);
    r.step([] { return strstr(dialtext, "Bauteilname") != nullptr; });
    r.once([&] {
        int placed = 0, selected = 0;
        for (size_t i = popfrom; i < log.size(); i++) {
            placed += log[i].compare(0, 3, " [ ") == 0;
            selected += log[i].compare(0, 3, " : ") == 0;
        }
        EXPECT_GT(placed, 1);
        EXPECT_GT(selected, 0);
    });
    r.key("Escape");
    r.step([] { return menufctactive == 0; });

    // A deleted part becomes selected.
    std::set<std::string> before;
    r.once([&] {
        for (int k = 0; k < cpartn; k++)
            if (cpartl[k]->work == 1)
                before.insert(cpartl[k]->name);
    });
    sp->choose(2, 2);
    r.step([] { return menufctactive == 1; });
    r.pause(2);
    clickworld(r, [] { return ws(0.25, 0.25); });
    r.step([] { return menufctactive == 0; });
    r.once([&] {
        int gone = 0;
        for (int k = 0; k < cpartn; k++)
            if (before.count(cpartl[k]->name) && cpartl[k]->work != 1) {
                gone++;
                EXPECT_EQ(cpartl[k]->work, 2) << cpartl[k]->name;
            }
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(statuscount(1), 4);
    });

    // More points than selected parts: every part placed, points left.
    defmatrix(0.05, 0.05, 0.13, 0.13, 0.95, 0.95);
    r.once([&] { ASSERT_GT(sfmat.nx * sfmat.ny, all); });
    sp->choose(3, 1);
    r.step([] { return menufctactive == 0; });
    r.once([&] {
        EXPECT_EQ(statuscount(1), all);
        EXPECT_EQ(statuscount(2), 0);
    });

    // The part list: every part once with its package and status letter,
    // the heading on every page, the end mark once.
    size_t listfrom = 0;
    r.once([&] { listfrom = log.size(); });
    sp->choose(5, 4);
    pages([] { return strcmp(dialtext, "Weiter mit <Leertaste>.") == 0; });
    r.once([&] {
        std::map<std::string, int> seen;
        for (size_t i = listfrom; i < log.size(); i++)
            if (log[i].compare(0, 3, " : ") == 0) {
                char name[64] = "", mac[64] = "", st = 0;
                ASSERT_EQ(sscanf(log[i].c_str() + 3, "%63s %63s %c", name, mac, &st), 3) << log[i];
                EXPECT_EQ(st, 'P') << name;
                seen[name]++;
            }
        for (int k = 0; k < cpartn; k++)
            EXPECT_EQ(seen[cpartl[k]->name], 1) << cpartl[k]->name;
        EXPECT_GE(count(head, listfrom), 2u) << "the list fits one page";
        EXPECT_EQ(count(" - Ende -", listfrom), 1u);
        EXPECT_FALSE(sp->x.screenshot(grs.topwinid, "partlist").empty());
    });
    r.key("space");
    r.step([] { return menufctactive == 0; });

    // The block list: no part has a block, so one block "-" with every
    // part, closed once; its own heading on every page.
    r.once([&] { listfrom = log.size(); });
    sp->choose(5, 5);
    pages([] { return strcmp(dialtext, "Weiter mit <Leertaste>.") == 0; }, &blockhead);
    r.once([&] {
        EXPECT_EQ(count("> Block : -", listfrom), 1u);
        EXPECT_EQ(count(" *** ", listfrom), 1u);
        EXPECT_EQ(count(" - Ende -", listfrom), 1u);
        EXPECT_GE(count(blockhead, listfrom), 2u);
        std::map<std::string, int> seen;
        for (size_t i = listfrom; i < log.size(); i++)
            if (log[i].compare(0, 3, " : ") == 0) {
                char name[64] = "", st = 0;
                ASSERT_EQ(sscanf(log[i].c_str() + 3, "%63s %c", name, &st), 2) << log[i];
                EXPECT_EQ(st, 'P') << name;
                seen[name]++;
            }
        for (int k = 0; k < cpartn; k++)
            EXPECT_EQ(seen[cpartl[k]->name], 1) << cpartl[k]->name;
    });
    r.key("space");
    r.step([] { return menufctactive == 0; });

    // Fill settings by their prompts and popups, stored with the matrix.
    sp->choose(6, 0);
    r.step([] { return strstr(dialtext, "Kupfer Isolationsabstand") != nullptr; });
    r.type("0.4");
    sp->choose(6, 2);
    r.step([] { return menusubmcode == 129; });
    r.menurow(PULLROW + 0);            // "&Runde Ecken"
    sp->choose(6, 4);
    r.step([] { return menusubmcode == 131; });
    r.menurow(PULLROW + 3);            // "Waermefallen &Vias"
    r.step([] { return strstr(dialtext, "Waermefallen Leiterbreite") != nullptr; });
    r.type("0.5");
    sp->choose(6, 11);
    r.step([] { return menusubmcode == 133; });
    r.menurow(PULLROW + 1);            // "&Gitterschraffur"
    sp->choose(8, 4);                  // "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    sf_matrix mat{};
    double iso = 0, spoke = 0;
    r.once([&] {
        mat = sfmat;
        iso = cf_isodist;
        spoke = cf_spokewidth;
        EXPECT_EQ(cf_tracemode, 0);
        EXPECT_EQ(cf_thermalmode, 3);
        EXPECT_EQ(ch_mode, 1);
        EXPECT_FALSE(sp->x.screenshot(grs.topwinid, "matrix").empty());
    });
    sp->choose(8, 0);
    EXPECT_EQ(sp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());

    sfmat = sf_matrix{};
    cf_init();
    ch_mode = 0;
    ASSERT_EQ(ls_loadlaypar(sp->pd.file("board.ddb").c_str(), 100, "board", sfparsetfld), 0);
    EXPECT_EQ(sfmat.on, 1);
    EXPECT_EQ(sfmat.nx, mat.nx);
    EXPECT_EQ(sfmat.ny, mat.ny);
    EXPECT_DOUBLE_EQ(sfmat.ox, mat.ox);
    EXPECT_DOUBLE_EQ(sfmat.sy, mat.sy);
    // Lengths are stored in single precision.
    EXPECT_NEAR(cf_isodist, iso, 1e-4);
    EXPECT_NEAR(cf_isodist, 0.4 * VF_MMPERDSU, 1e-6);
    EXPECT_NEAR(cf_spokewidth, spoke, 1e-4);
    EXPECT_EQ(cf_tracemode, 0);
    EXPECT_EQ(cf_thermalmode, 3);
    EXPECT_EQ(ch_mode, 1);
}

// The start point of a cluster placement abandoned through the point menu;
// a key while the full placement runs stops it after a confirmation, and
// the parts placed so far are kept and counted.
TEST_F(SfHand, AbandonedStartAndAStoppedRun)
{
    XProgRun &r = sp->run;
    int before = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] { before = unplacedparts(); });
    sp->choose(4, 1);                  // "&Clusterplacement"
    r.step([] { return strcmp(dialtext, "Startpunkt fuer Plazierung waehlen!") == 0; });
    clickworld(r, [] { return SfHand::ws(0.5, 0.5); }, 3);
    r.step([] { return menusubmcode == 103; });
    r.menurow(PULLROW + 4);            // "&Abbruch"
    r.step([] { return menufctactive == 0 && strcmp(dialtext, "Autoplace abgebrochen!") == 0; });
    r.once([&] { EXPECT_EQ(unplacedparts(), before); });

    // "&Voll-Autoplace" clicked with a key right behind the click.
    r.step([] { return menumainmcode == SF_MAINMENU && menufctactive == 0; });
    r.menurow(MAINROW + 4);
    r.step([] { return menusubmcode == 4; });
    r.step([&r] {
        int cy = hg_charysize, row = PULLROW + 0;
        int px = (mareax1 + mareax2) / 2;
        int py = grafyrange - 1 - (mareay1 + (mrowrange - row - 1) * cy + cy / 2);
        r.x.move(grs.winid, px, py);
        return true;
    });
    r.pause(1);
    r.once([&r] { r.x.press(1); });
    r.pause(1);
    r.once([&r] {
        r.x.release(1);
        r.x.key("x");
    });
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    int left = -1;
    r.step([&] {
        if (menufctactive != 0)
            return false;
        if (strcmp(dialtext, "Es wurden keine Fehler festgestellt.") == 0)
            left = 0;
        else if (sscanf(dialtext, "%d Bauteile konnten nicht plaziert werden!", &left) != 1)
            return false;
        return true;
    });
    r.once([&] {
        EXPECT_EQ(unplacedparts(), left);
        EXPECT_GT(left, 0) << "the run was not stopped";
        EXPECT_LE(left, before);
        EXPECT_FALSE(sp->x.screenshot(grs.topwinid, "stopped").empty());
    });
    r.once([] { unsavedplan = 0; });
    sp->choose(8, 0);
    EXPECT_EQ(sp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

} // namespace
