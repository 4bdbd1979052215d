// Attributes, tags and rules: shared definitions, attribute and pin
// lookups, the destination of each tag mode, lost and found tags, the net
// of a tag pin, and rules that read a part's attributes.
#include "schematic/tests/capfile.h"

#include <math.h>

#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/cmdframe.h"
#include "compilers/normsmit.h"
#include "layout/rules/rulequery.h"
#include "schematic/capattr.h"
#include "schematic/capnet.h"
#include "schematic/caprule.h"
#include "schematic/capscan.h"

namespace {

using AttrTest = CapTest;

// Net numbers and tag destinations follow an edit or an undo once c_setupflist has run, so the
// tests call this between the change and the checks that read them. A failing ASSERT_GE leaves
// just this helper; the calling test goes on.
void update()
{
    ASSERT_GE(c_setupflist(), 0);
    CF_CHECK();
}

// A value of attribute name on the placement of node.
void setattr(cap_figure_node *n, const char *name, const char *value)
{
    // fcattrdef gives the same pool index for the same name, so two parts with "$wert" share one
    // definition and differ in their value entries.
    int def = fcattrdef(name);
    ASSERT_GE(def, 0);
    ci_linkmod(n->poolidx, ci_newattrval(def, value));
}

// A tag of the given mode from the tag pin `pin` of the placement of
// owner to the destination.
int addtag(cap_figure_node *owner, const char *pin, int mode, const char *dest,
           const char *destpin = "")
{
    // EXPECT instead of ASSERT, because gtest's ASSERT macros need a function that returns void.
    int p = c_findpinref(owner->poolidx, pin);
    EXPECT_GE(p, 0);
    int t = ci_newtaglink(mode, dest, destpin, owner);
    // The destination is given by name, while the source pin is entered by hand as a pool index;
    // ci_poolref counts that added use of the pin entry.
    pooll[t]->ref = p;
    ci_poolref(p);
    ci_linkmod(owner->poolidx, t);
    return t;
}

// What the pins of a node report through the tag calls during a scan.
struct PinTags {
    int relost = 0;
    std::vector<std::string> out;
};

// Macro callback for c_scanflist. The placed symbol itself arrives first and is answered with 2,
// after which the scan goes on to the pins inside it; these are markers and add one line each to
// the PinTags behind ctx.
int tagmac(void *ctx, cap_macro *m, int, int, const char *name, int *, int *)
{
    PinTags *p = static_cast<PinTags *>(ctx);
    if (m->elclass != DDB_CL_MARKER)
        return 2;
    int type, linked, net;
    double px, py, dx, dy;
    // The c_mactag calls take no pin argument: they answer for the pin the scan is at, so they
    // make sense only inside this callback. Positions come back in database units, hence the
    // division by CL_D below.
    if (c_mactaglink(&type, &linked, &px, &py, &dx, &dy, p->relost) != 0)
        return -1;
    // The return value and the net are printed as a pair: "1/-1" is a tag pin without a
    // destination net, "0/-1" a pin that is no tag pin.
    int r = c_mactagdestnet(&net);
    char buf[160];
    if (linked)
        snprintf(buf, sizeof buf, "%s type %d flag %d net %d/%d to %.1f,%.1f", name, type,
                 c_mactagpinflag(), r, net, dx / CL_D, dy / CL_D);
    else
        snprintf(buf, sizeof buf, "%s type %d flag %d net %d/%d open", name, type,
                 c_mactagpinflag(), r, net);
    p->out.push_back(buf);
    return 0;
}

// Gives one string per pin, in the order in which the symbol defines its pins. A call with relost
// set is not repeatable, since it uses up the old line of a lost tag.
std::vector<std::string> pintags(cap_figure_node *n, int relost = 0)
{
    PinTags p;
    p.relost = relost;
    EXPECT_EQ(c_scanflist(n, 0, 0, 0, 0, tagmac, nullptr, nullptr, nullptr, &p), 0);
    return p.out;
}

TEST_F(AttrTest, DefinitionsAreSharedAndReleased)
{
    int sym = cl_symbol("s", {{"1", 0, 0, 0}});
    cap_figure_node *a = cl_place(sym, "a", 0, 0);
    cap_figure_node *b = cl_place(sym, "b", 500, 0);
    setattr(a, "$wert", "47");
    setattr(b, "$wert", "10k");
    setattr(b, "$typ", "x");
    int def = fcattrdef("$wert");
    // Looking a definition up does not count as a use: "$wert" was looked up three times by now,
    // but has two values, one on each part.
    EXPECT_EQ(pooll[def]->refcnt, 2);
    EXPECT_NE(fcattrdef("$typ"), def);
    const char *v = nullptr;
    ASSERT_EQ(c_findsymattr(a->poolidx, "$wert", &v), 0);
    EXPECT_STREQ(v, "47");
    ASSERT_EQ(c_findsymattr(b->poolidx, "$wert", &v), 0);
    EXPECT_STREQ(v, "10k");
    // A part without the attribute gives -1, even though the definition of "$typ" exists through
    // the other part.
    EXPECT_EQ(c_findsymattr(a->poolidx, "$typ", &v), -1);
    EXPECT_EQ(c_findpinref(a->poolidx, "1"), pooll[sym]->next);
    EXPECT_EQ(c_findpinref(a->poolidx, "9"), -1);
    update();
    // Deleted figures stay available for undo and keep their attribute values. The definition can
    // therefore be expected to be free only after ci_resetstate has dropped the saved states.
    c_savestate();
    c_delfiglist(a);
    c_delfiglist(b);
    update();
    c_savestate();
    ci_resetstate();
    EXPECT_EQ(pooll[def]->data, nullptr);
    EXPECT_EQ(pooll[def]->type, CAP_PT_FREE);
}

TEST_F(AttrTest, AttributeTextsOfALibraryElementFindTheirDefinition)
{
    TestDir dir;
    std::string file = dir.file("p.ddb");
    cf_progdir();
    cf_writelib(file);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_SYMBOL, "v",
                         {0.0, 0.0, 100.0, 100.0, 0.0, 0.0, 17, "$wert", 0.0, 0.0, 0.0, 1.0, 0,
                          0, 17, "plain", 0.0, 0.0, 0.0, 1.0, 0, 0, 0}),
              0);
    int m = c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "v", 0);
    ASSERT_GE(m, 0);
    // The texts hang on the macro's pool entry in file order, so t1 is "$wert" and t2 is "plain".
    // A text that names no attribute has -1 in ref.
    int t1 = pooll[m]->next, t2 = pooll[t1]->next;
    EXPECT_EQ(pooll[t1]->ref, fcattrdef("$wert"));
    EXPECT_EQ(pooll[t2]->ref, -1);
    cap_figure_node *n = cl_place(m, "v1", 0, 0);
    setattr(n, "$wert", "220");
    // c_scanflist takes a plain function pointer and a context, which a static member of a local
    // struct can serve. The shown argument is the text after substitution, so "$wert" arrives here
    // as "220".
    struct Shown {
        static int text(void *ctx, cap_text *, double, double, double, int, double,
                        const char *shown, int, int)
        {
            static_cast<std::vector<std::string> *>(ctx)->push_back(shown);
            return 0;
        }
    };
    std::vector<std::string> shown;
    ASSERT_EQ(c_scanflist(n, 0, 0, 0, 0, nullptr, nullptr, nullptr, Shown::text, &shown), 0);
    EXPECT_EQ(shown, std::vector<std::string>({"220", "plain"}));
    vs_progdir[0] = '\0';
}

TEST_F(AttrTest, EachTagModeFindsItsDestination)
{
    int lab = cl_label();
    int sym = cl_symbol("s", {{"1", 0, 0, 0}, {"2", 100, 0, 0}});
    int ts = cl_symbol("ts", {{"S", 0, 0, CAP_TAG_SYMBOL}, {"P", 0, 100, CAP_TAG_PIN},
                              {"N", 0, 200, CAP_TAG_NET}, {"Q", 0, 300, CAP_TAG_PIN},
                              {"x", 0, 400, 0}},
                        1);
    cap_figure_node *u1 = cl_place(sym, "u1", 1000, 1000);
    // A second part with the same pin names: a tag to pin 1 of u1 must not end on this one.
    cl_place(sym, "u2", 3000, 1000);
    cap_figure_node *t = cl_place(ts, "t1", 0, 0);
    // Two wires of net "clk", equally near to the net tag pin at (0, 200),
    // and a farther one; the first line node in the figure list wins.
    cl_wire(100, 100, 100, 500);
    cl_wire(-100, 100, -100, 500);
    // The cross wire joins both verticals into one net, so the single label names them both. It
    // lies 300 away from the net tag pin, the verticals 100.
    cl_wire(-100, 500, 100, 500);
    cl_place(lab, "clk", 100, 100);
    cl_wire(1000, 1000, 1000, 600);     // on the pin 1 of u1
    addtag(t, "S", CAP_TAG_SYMBOL, "u1");
    addtag(t, "P", CAP_TAG_PIN, "u1", "1");
    addtag(t, "N", CAP_TAG_NET, "clk");
    // Symbol s has no pin 7, so this tag stays open while its pin still reports itself as a tag
    // pin.
    addtag(t, "Q", CAP_TAG_PIN, "u1", "7");
    update();
    int clknum = cl_netnum("clk");
    int pinnum = ci_levtreenum(u1->levels[0]);
    ASSERT_GE(clknum, 0);
    ASSERT_GE(pinnum, 0);
    EXPECT_NE(clknum, pinnum);
    // u1's symbol box (-20..200 database units) lies around (1000, 1000).
    double mid = 1000 + 90 / CL_D;
    char s1[100], s2[100], s3[100];
    snprintf(s1, sizeof s1, "S type 1 flag 1 net 1/-1 to %.1f,%.1f", mid, mid);
    snprintf(s2, sizeof s2, "P type 2 flag 1 net 1/%d to 1000.0,1000.0", pinnum);
    cap_figure_node *first = ci_findcone(1, 100);
    cap_figure_node *second = ci_findcone(1, -100);
    bool firstwins = true;
    // The test does not presume the order of the figure list. It stops at whichever of the two
    // verticals comes first and expects the tag at x = 100 or x = -100 accordingly.
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (n == second) {
            firstwins = false;
            break;
        }
        if (n == first)
            break;
    }
    snprintf(s3, sizeof s3, "N type 3 flag 1 net 1/%d to %.1f,200.0", clknum,
             firstwins ? 100.0 : -100.0);
    EXPECT_EQ(pintags(t), std::vector<std::string>({s1, s2, s3, "Q type 2 flag 1 net 1/-1 open",
                                                   "x type 0 flag 0 net 0/-1 open"}));
    // A tag pin joins nothing by geometry.
    for (int k = 0; k < 4; k++)
        EXPECT_NE(t->levels[k], cl_seglev(1, 100, 300));
}

TEST_F(AttrTest, ATagThatLostItsDestinationIsErasedOnceAndFoundAgain)
{
    int sym = cl_symbol("s", {{"1", 0, 0, 0}});
    int ts = cl_symbol("ts", {{"S", 0, 0, CAP_TAG_SYMBOL}}, 1);
    cap_figure_node *u1 = cl_place(sym, "u1", 1000, 1000);
    cap_figure_node *t = cl_place(ts, "t1", 0, 0);
    int tag = addtag(t, "S", CAP_TAG_SYMBOL, "u1");
    update();
    std::vector<std::string> linked = pintags(t);
    ASSERT_EQ(linked.size(), 1u);
    // Makes sure that the strings compared further down describe a drawn line and not an open tag.
    EXPECT_NE(linked[0].find(" to "), std::string::npos);
    c_savestate();
    c_delfiglist(u1);
    update();
    // The link data stays in place through the delete and the undo, so the same pointer is read
    // again at the end of the test.
    cap_tag_link *l = static_cast<cap_tag_link *>(pooll[tag]->data);
    EXPECT_EQ(l->destnode, nullptr);
    EXPECT_EQ(l->lost, 1);
    EXPECT_EQ(t->flags & CAP_FL_TAGLOST, CAP_FL_TAGLOST);
    // Asked for the lost tag, the old line is given once for erasing.
    EXPECT_EQ(pintags(t, 1), linked);
    EXPECT_EQ(pintags(t, 1), std::vector<std::string>({"S type 1 flag 1 net 1/-1 open"}));
    // The undo brings back the same node, not a copy, which is why destnode can be compared with
    // u1 afterwards.
    c_reststate();
    update();
    EXPECT_EQ(pintags(t), linked);
    EXPECT_EQ(l->destnode, u1);
}

TEST_F(AttrTest, TheRuleAttributeCallbackReadsThePartsAttributes)
{
    int sym = cl_symbol("s", {{"1", 0, 0, 0}});
    cap_figure_node *u1 = cl_place(sym, "u1", 0, 0);
    cap_figure_node *u2 = cl_place(sym, "u2", 500, 0);
    cap_figure_node *w = cl_wire(0, 0, 0, 100);
    setattr(u1, "$wert", "47");
    setattr(u1, "$faktor", "2.5");
    const char *r[] = {"r"};
    // The wire gets a rule object as well, so that the "not a part" case fails on the kind of
    // figure and not on an unknown id.
    for (cap_figure_node *n : {u1, u2, w})
        ASSERT_EQ(rl_regobject(RL_OBJFIGURE, -1, r, 1, c_ruleattrfunc, &n->ruleid), 0);
    // Every output starts as -7 or null, so a row with these values says that the callback left
    // that output alone. Kind 0 asks for an integer, 1 for a double, 2 for a text. A missing
    // attribute, part or node is no error and returns 0; an unknown kind gives -1.
    const struct {
        const char *what;
        int objclass, id;
        const char *name;
        int kind, result;
        int ival;
        double dval;
        const char *sval;
    } cases[] = {
        {"int", 1, u1->ruleid, "$wert", 0, 0, 47, -7, nullptr},
        {"int of a real", 1, u1->ruleid, "$faktor", 0, 0, 2, -7, nullptr},
        {"double", 1, u1->ruleid, "$faktor", 1, 0, -7, 2.5, nullptr},
        {"text", 1, u1->ruleid, "$wert", 2, 0, -7, -7, "47"},
        {"kind 3", 1, u1->ruleid, "$wert", 3, -1, -7, -7, nullptr},
        {"no such attribute", 1, u1->ruleid, "$farbe", 0, 0, -7, -7, nullptr},
        {"part without it", 1, u2->ruleid, "$wert", 0, 0, -7, -7, nullptr},
        {"not a part", 1, w->ruleid, "$wert", 0, 0, -7, -7, nullptr},
        {"no such node", 1, 999, "$wert", 0, 0, -7, -7, nullptr},
        {"not a figure object", 2, u1->ruleid, "$wert", 0, 0, -7, -7, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int iv = -7;
        double dv = -7;
        const char *sv = nullptr;
        EXPECT_EQ(c_ruleattrfunc(c.objclass, c.id, c.name, c.kind, &iv, &dv, &sv), c.result);
        EXPECT_EQ(iv, c.ival);
        EXPECT_EQ(dv, c.dval);
        // EXPECT_STREQ takes two null pointers as equal, which covers the rows without a text.
        EXPECT_STREQ(sv, c.sval);
    }
    // The same query that gave 47 above finds nothing while the loaded element is a symbol and not
    // a plan. It also passes null for the outputs that kind 0 does not use.
    planclass = DDB_CL_SYMBOL;
    int iv = -7;
    EXPECT_EQ(c_ruleattrfunc(1, u1->ruleid, "$wert", 0, &iv, nullptr, nullptr), 0);
    EXPECT_EQ(iv, -7);
    planclass = DDB_CL_PLAN;
}

// A rule compiled by the rule compiler and attached to a part of a stored
// plan: after the load the part's rule object answers queries from the
// part's attribute.
TEST_F(AttrTest, ARuleOfAPlanPartReadsItsAttributes)
{
    TestDir dir;
    // The directory needs its closing slash. The compiled rules are written to krules.dat in the
    // same place before the plan is loaded.
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
    compilers::cf_init(&compilers::ns_program);
    ASSERT_EQ(compilers::ns_readtext(
                  &compilers::ns_cur,
                  "rule r {\n subject s {\n v := (iattr(\"$wert\") + 1, sattr(\"$typ\"));\n }\n}\n"),
              0);
    ASSERT_EQ(compilers::ns_writerules(&compilers::ns_cur, dir.file("krules.dat").c_str()), 0);
    // The compiler's state is dropped before the load, so the rule reaches the plan by way of the
    // written file.
    compilers::ns_reset(&compilers::ns_cur);
    compilers::cf_reset();
    s_reset();
    std::string file = dir.file("p.ddb");
    cf_writelib(file);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "plan",
                         {0.0, 0.0, 4000.0, 4000.0, 0.0, 0.0, 3, "u1", 0, 0.0, 0.0, 0.0, 0, 0, 0,
                          CfRef{801, "s2"}, 31, 1, "r", 0}),
              0);
    ASSERT_GE(c_loadelem(file.c_str(), DDB_CL_PLAN, "plan", 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(c_fetchrules(1), 0) << rl_errstat << " " << rl_errstring;
    cap_figure_node *u1 = figlist;
    while (u1 && pooll[u1->poolidx]->type != CAP_PT_NREF)
        u1 = u1->next;
    ASSERT_NE(u1, nullptr);
    ASSERT_GE(u1->ruleid, 0);
    // The attributes are set after the rules were fetched: the rule reads them when it is queried,
    // and "41" gives 41 + 1 = 42.
    setattr(u1, "$wert", "41");
    setattr(u1, "$typ", "smd");
    // One item per value of the predicate, in the rule's order, closed by RL_QEND.
    rl_query_item items[3] = {{RL_QASKINT, 0, 0, nullptr}, {RL_QASKSTR, 0, 0, nullptr},
                              {RL_QEND, 0, 0, nullptr}};
    int hits = 0;
    ASSERT_EQ(rl_queryobjpred(-1, u1->ruleid, "s", "v", items, 1, &hits), 0) << rl_errstat;
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(items[0].ival, 42);
    EXPECT_STREQ(items[1].sval, "smd");
    // The string result belongs to the caller of the query.
    m_free(items[1].sval);
    vs_progdir[0] = '\0';
}

} // namespace
