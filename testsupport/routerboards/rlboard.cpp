// Unrouted layouts of the router kernel's generated boards: the job script
// read back into a board description, then built as library elements and a
// layout (see rlboard.h).
#include "testsupport/routerboards/rlboard.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/layfont.h"
#include "layout/layitem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/laynet_int.h"
#include "layout/laypowsp.h"
#include "layout/layrec.h"
#include "layout/laysize.h"
#include "routerprog/rparam/rparam.h"
#include "testsupport/boardgen.h"
#include "testsupport/boardgen_int.h"

// Turns a generated router board into a layout of the layout kernel, either kept in memory or
// saved in a design file with its library. setup has the board script generated and parses it into
// an sboard, and buildboard then creates the library macros, the connection list and the placed
// figures from it. The file path first saves each library element as a plan of its own, then
// builds and saves the layout. The work goes through the kernel's global plan state, so one plan
// at a time can be built and each entry point refuses to start while another is loaded. Failures
// come back as -1, with the reason in rlb_errstat.
int rlb_errstat;

namespace {

// Five script units make one database unit of 1/960", so a script length of 60 becomes 12. The
// parsed structures stay in script units; the factor is applied when items are built.
const double SCALE = 1.0 / 5.0;    // script unit (1/4800") to database unit

// ---- The script read back ---------------------------------------------------------------

struct spoly {
    // x and y alternate, so the point count is half the size.
    std::vector<double> xy;
};

// One pin as parsed. stack counts from 1, and net stays -1 for a pin that no con record lists.
struct spin {
    int id, partpin, part;     // script pin id, pin number, part id
    double x, y;               // offset from the part's placement point
    int stack;
    int net = -1;              // script net number
    short swap[LAY_NSWAP];
};

// One placed part. A mirror value of 0 or more means mirrored, and netidx ends up as the package
// value of the connection list part.
struct spart {
    int id, type;              // script ids (type from 1)
    double x, y;
    int mirror, fixed, netidx;
    // A swap record addresses a pin by its position here, so the script must give a part's pins in
    // pin number order.
    std::vector<int> pins;     // indices into pins, by pin number
};

// An area on a signal or power layer; a negative layer on a keep-out or copper area stands for all
// layers.
struct sarea {
    int kind;                  // 'f' keep-out, 'c' copper, 'p' power area
    int layer, net;
    spoly p;
};

// A prerouted trace or via that the script marks as fixed. For a via, layer and width are 0 and p
// holds a single point.
struct sfixed {
    int via;                   // 1 via, 0 trace
    int net, layer;
    double width;
    spoly p;                   // trace points; the via's position
};

// The whole script in parsed form. viastack keeps -1 until a viastack record is met, which
// readscript uses to detect that none came.
struct sboard {
    int res = 0, layers = 2;
    double mindist = 0, width = 0;
    std::vector<int> pownets;
    spoly border;
    std::map<int, double> padsize;   // stdpad size by stack
    std::map<int, double> drill;     // by stack
    std::map<int, spoly> padpoly;    // paddef polygon by stack
    int viastack = -1;
    std::vector<spart> parts;
    std::vector<spin> pins;
    std::map<int, int> pinbyid;
    std::vector<sarea> areas;
    std::vector<int> nets;           // script net numbers in script order
    std::vector<sfixed> fixed;
};

// Returning -1 from here lets callers record the reason and leave in one statement.
int fail(int st)
{
    rlb_errstat = st;
    return -1;
}

// Parses the script line by line, choosing the record by its first word and argument count; lines
// that match no record are skipped without an error. Polygon points collect in cur and path points
// in path, and a later record copies what has collected. So clrpoly and poly must come before the
// border, paddef or area that uses them, and the same polygon can serve several records.
int readscript(const std::string &script, sboard *b)
{
    std::istringstream in(script);
    std::string text;
    spoly cur, path;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream ls(text);
        std::string name;
        ls >> name;
        std::vector<double> a;
        double v;
        while (ls >> v)
            a.push_back(v);
        // A missing argument reads as -1, and fractions are cut off.
        auto I = [&](size_t i) { return i < a.size() ? (int)a[i] : -1; };
        if (name == "init" && a.size() >= 6) {
            b->res = I(0);
            b->mindist = a[1];
            b->width = a[2];
            b->layers = I(3);
            // Argument 4 is the number of power nets, and their net numbers follow from argument 5
            // on.
            for (int i = 0; i < I(4); i++)
                b->pownets.push_back(I(5 + (size_t)i));
        } else if (name == "clrpoly") {
            cur.xy.clear();
        } else if (name == "poly" && a.size() == 3) {
            cur.xy.push_back(a[0]);
            cur.xy.push_back(a[1]);
        } else if (name == "border") {
            b->border = cur;
        } else if (name == "padstack" && a.size() == 4) {
            b->drill[I(0)] = a[3];
        } else if (name == "stdpad" && a.size() == 4) {
            b->padsize[I(0)] = a[3];
        } else if (name == "paddef" && a.size() == 2) {
            b->padpoly[I(0)] = cur;
        } else if (name == "viastack" && a.size() == 1) {
            b->viastack = I(0);
        } else if (name == "part" && a.size() == 10) {
            spart p;
            p.id = I(0);
            p.type = I(1);
            p.x = a[2];
            p.y = a[3];
            p.mirror = I(7);
            p.fixed = I(8);
            p.netidx = I(9);
            b->parts.push_back(p);
        } else if (name == "pin" && a.size() == 11) {
            // Pins must directly follow their part, as each is attached to the part read last;
            // another part id is an error.
            if (b->parts.empty() || b->parts.back().id != I(2))
                return fail(RLB_EPARAM);
            spin p;
            p.id = I(0);
            p.partpin = I(1);
            // This is the index into parts, not the script's part id.
            p.part = (int)b->parts.size() - 1;
            p.x = a[3];
            p.y = a[4];
            p.stack = I(8);
            for (short &s : p.swap)
                s = -1;
            b->pinbyid[p.id] = (int)b->pins.size();
            b->parts.back().pins.push_back((int)b->pins.size());
            b->pins.push_back(p);
        } else if (name == "swap" && a.size() == 7) {
            // Part and pin are both counted from 1 in script order, not looked up by id: pin 3 of
            // part 2 is pins[2] of parts[1].
            int part = I(1) - 1;
            if (part < 0 || part >= (int)b->parts.size())
                return fail(RLB_EPARAM);
            const spart &p = b->parts[(size_t)part];
            int k = I(0) - 1;
            if (k < 0 || k >= (int)p.pins.size())
                return fail(RLB_EPARAM);
            for (int i = 0; i < LAY_NSWAP && i < 5; i++)
                b->pins[(size_t)p.pins[(size_t)k]].swap[i] = (short)I(2 + (size_t)i);
        } else if (name == "farea" && a.size() == 1) {
            b->areas.push_back({'f', I(0), -1, cur});
        } else if (name == "copper" && a.size() == 2) {
            b->areas.push_back({'c', I(0), I(1), cur});
        } else if (name == "powarea" && a.size() == 2) {
            b->areas.push_back({'p', I(0), I(1), cur});
        } else if (name == "con" && a.size() >= 4) {
            // The pin ids start at argument 4. They must already have been read, so an unknown id
            // rejects the script.
            int net = I(0);
            b->nets.push_back(net);
            for (size_t i = 4; i < a.size(); i++) {
                auto it = b->pinbyid.find((int)a[i]);
                if (it == b->pinbyid.end())
                    return fail(RLB_EPARAM);
                b->pins[(size_t)it->second].net = net;
            }
        } else if (name == "clrpath") {
            path.xy.clear();
        } else if (name == "path" && a.size() == 3) {
            path.xy.push_back(a[0]);
            path.xy.push_back(a[1]);
        } else if (name == "conpath" && a.size() == 5) {
            // Paths not marked fixed are dropped, because the layout is meant to be unrouted.
            if (I(4))
                b->fixed.push_back({0, I(0), I(2), a[3], path});
        } else if (name == "convia" && a.size() == 6) {
            if (I(5))
                b->fixed.push_back({1, I(0), 0, 0, spoly{{a[2], a[3]}}});
        }
    }
    // A usable board needs a border of at least three points (six values), a part, a via stack and
    // two layers. At most one power net is accepted, since buildnetlist fills only power layer 0.
    if (b->border.xy.size() < 6 || b->parts.empty() || b->viastack < 0 || b->layers < 2 ||
        b->pownets.size() > 1)
        return fail(RLB_EPARAM);
    return 0;
}

// ---- Library elements ---------------------------------------------------------------------

// Pad stacks of the script: 1 through-hole, 2 SMD, 3 grid array, 4 via.
enum { L_PTH, L_PSMD, L_PGA, L_PVIA, L_TH, L_SMD, L_GA, L_VIA, L_PART0, L_NLIB = L_PART0 + 6 };

// Indexed by the enum above, whose order matters. The four pads come first, then the pad stacks in
// the same order, so subtracting L_TH from a pad stack gives its pad. Parts come last, so loops in
// index order create each element after those it refers to.
const char *const libnames[L_NLIB] = {"RJPTH",   "RJPSMD", "RJPGA",  "RJPVIA", "RJTH",
                                      "RJSMD",   "RJGA",   "RJVIA",  "RJDIP14", "RJSO8",
                                      "RJGA16",  "RJTH2",  "RJCHIP2", "RJSO14"};

// Relies on the enum order: 0 to 3 are pads, 4 to 7 pad stacks and 8 to 13 parts.
int libclass(int lib)
{
    return lib < L_TH ? DDB_CL_PAD : lib < L_PART0 ? DDB_CL_PADSTACK : DDB_CL_PART;
}

// The pool index of a library element's macro, or -1 with the status set.
int macof(int lib)
{
    int m = getmacidx(libclass(lib), libnames[lib]);
    return m < 0 ? fail(RLB_ENOMEM) : m;
}

// b is borrowed and must outlive this structure. The pins come from the first part of each type
// and stand for all parts of that type; an empty list means that the board does not use the type.
struct libstate {
    const sboard *b;
    std::vector<int> pinsof[6];      // a part of each type: its pins
};

// Half the pad size in database units: a stdpad size of 60 gives 60 / 5 / 2 = 6. A stack without a
// stdpad record gets 10.
double padhalf(const sboard &b, int stack)
{
    auto it = b.padsize.find(stack);
    return it == b.padsize.end() ? 10.0 : it->second * SCALE / 2;
}

// An octagon around (0, 0) whose inner circle has radius r.
int octagon(double r)
{
    double xy[16];
    // The corners lie further out than r so that the middles of the sides are at distance r: for r
    // = 6 they are at about 6.49. Starting at 22.5 degrees makes four of the sides parallel to the
    // axes.
    double c = r / cos(M_PI / 8);
    for (int i = 0; i < 8; i++) {
        xy[2 * i] = c * cos(M_PI / 8 + i * M_PI / 4);
        xy[2 * i + 1] = c * sin(M_PI / 8 + i * M_PI / 4);
    }
    return bgi_poly(0, 1, -1, xy, nullptr, 8);
}

// The items of library element `lib`: their pool indices, or -1.
int libitems(const libstate &s, int lib, std::vector<int> *items)
{
    const sboard &b = *s.b;
    items->clear();
    switch (lib) {
    case L_PTH:
    case L_PVIA:
        items->push_back(octagon(padhalf(b, lib == L_PTH ? 1 : 4)));
        break;
    case L_PGA: {
        double h = padhalf(b, 3);
        items->push_back(bgi_rect(0, 1, -1, -h, -h, h, h));
        break;
    }
    case L_PSMD: {
        // The SMD pad takes its shape from the paddef polygon of stack 2, which must have at least
        // three points.
        auto it = b.padpoly.find(2);
        if (it == b.padpoly.end() || it->second.xy.size() < 6)
            return fail(RLB_EPARAM);
        std::vector<double> xy = it->second.xy;
        for (double &v : xy)
            v *= SCALE;
        items->push_back(bgi_poly(0, 1, -1, xy.data(), nullptr, (int)xy.size() / 2));
        break;
    }
    case L_TH:
    case L_SMD:
    case L_GA:
    case L_VIA: {
        // The pad with the same position in its group, for example L_SMD (5) - L_TH (4) = L_PSMD
        // (1).
        int pad = macof(lib - L_TH);
        if (pad < 0)
            return -1;
        // Through-hole and via pads lie on all layers and get a drill; the SMD and grid array pads
        // lie on layer 0 only and get none.
        int all = lib == L_TH || lib == L_VIA;
        items->push_back(bgi_uref(pad, 0, 0, all ? LAY_LAYALL : 0, -1));
        if (all)
            items->push_back(bgi_drill(0, 0, lib == L_TH ? 8.0 : 4.0));
        break;
    }
    default: {
        // Pins in name order, then the part's outline on the documentary layer.
        const std::vector<int> &pins = s.pinsof[lib - L_PART0];
        double lx = 0, ly = 0, ux = 0, uy = 0;
        for (size_t k = 0; k < pins.size(); k++) {
            const spin &p = b.pins[(size_t)pins[k]];
            // Script stacks count from 1, so stack 3 gives L_TH + 2 = L_GA.
            int stk = macof(L_TH + p.stack - 1);
            if (stk < 0)
                return -1;
            char name[8];
            // The leading zero makes name order equal number order, "02" before "10". buildnetlist
            // must use the same format, or the pins of the connection list would not have the
            // names of the part's pins.
            snprintf(name, sizeof name, "%02d", p.partpin);
            double x = p.x * SCALE, y = p.y * SCALE;
            items->push_back(bgi_nref(stk, name, x, y, 0, 0));
            // The first pin sets the box, so the zero start values never widen it.
            lx = k ? std::min(lx, x) : x;
            ly = k ? std::min(ly, y) : y;
            ux = k ? std::max(ux, x) : x;
            uy = k ? std::max(uy, y) : y;
        }
        // The outline runs 16 units outside the box of the pin positions and repeats its first
        // point to close.
        const double m = 16;
        const double xy[10] = {lx - m, ly - m, ux + m, ly - m, ux + m, uy + m, lx - m, uy + m,
                               lx - m, ly - m};
        items->push_back(bgi_poly(LAY_DOCLAY0, 5, -1, xy, nullptr, 5));
        break;
    }
    }
    // The item constructors are not checked one by one above; a negative index among their results
    // is caught here.
    for (int i : *items)
        if (i < 0)
            return fail(RLB_ENOMEM);
    return 0;
}

// The element's box in database units: a fixed square of 24 to each side for pads and pad stacks,
// and the pin positions widened by 24 for parts. A part type without pins would leave the box
// inverted at 1e30, so callers skip unused types.
void libbox(const libstate &s, int lib, double *box)
{
    double h = 24;
    if (lib >= L_PART0) {
        const std::vector<int> &pins = s.pinsof[lib - L_PART0];
        box[0] = box[1] = 1e30;
        box[2] = box[3] = -1e30;
        for (int i : pins) {
            const spin &p = s.b->pins[(size_t)i];
            box[0] = std::min(box[0], p.x * SCALE - h);
            box[1] = std::min(box[1], p.y * SCALE - h);
            box[2] = std::max(box[2], p.x * SCALE + h);
            box[3] = std::max(box[3], p.y * SCALE + h);
        }
        return;
    }
    box[0] = box[1] = -h;
    box[2] = box[3] = h;
}

// Builds the element as a macro in the pool of the current plan, where the layout's references
// find it, instead of loading it from a file. Returns its pool index or -1.
int makemacro(const libstate &s, int lib)
{
    int mac = macof(lib);
    if (mac < 0)
        return -1;
    std::vector<int> items;
    if (libitems(s, lib, &items) != 0)
        return -1;
    lay_macro_header *h = static_cast<lay_macro_header *>(pooll[mac]->data);
    double box[4];
    libbox(s, lib, box);
    h->lx = (float)box[0];
    h->ly = (float)box[1];
    h->ux = (float)box[2];
    h->uy = (float)box[3];
    h->ox = h->oy = 0.0f;
    // Marks the macro as read, since its contents are supplied here.
    h->loadstate = LAY_MAC_READ;
    // The chain starts at the macro's own node, so the first item hangs directly on it and the
    // rest follow in order.
    int last = mac;
    for (int i : items) {
        pooll[last]->next = i;
        last = i;
    }
    return mac;
}

// The element `lib` saved as its own element of file.
int savelib(const libstate &s, int lib, const char *file)
{
    // The element becomes the current plan for the time of the save: the globals name it, its
    // items go into the figure list, and the plan is dropped again at the end.
    planclass = libclass(lib);
    snprintf(planname, sizeof planname, "%s", libnames[lib]);
    snprintf(pfname, sizeof pfname, "%s", file);
    li_initpspool();
    double box[4];
    libbox(s, lib, box);
    cp.wslx = box[0];
    cp.wsly = box[1];
    cp.wsux = box[2];
    cp.wsuy = box[3];
    cp.wsox = cp.wsoy = 0;
    std::vector<int> items;
    int res = libitems(s, lib, &items);
    for (size_t i = 0; res == 0 && i < items.size(); i++)
        if (!l_creafiglist(figlend, items[i])) {
            // Items from i on have no figure list entry, so their reference counts are cleared by
            // hand before the plan is dropped.
            for (size_t k = i; k < items.size(); k++)
                pooll[items[k]]->refs = 0;
            res = fail(RLB_ENOMEM);
        }
    if (res == 0) {
        li_resetstate();
        if (l_saveelem(file, planname, 0, 0, 0) != 0)
            res = fail(RLB_EFILE);
    }
    // Runs after a failure too, as the next element and build both need the plan state empty.
    delplanbuf();
    return res;
}

// Generates and parses the board and picks the pins for each part type. It resets the status and
// the report first, so both describe the latest call only.
int setup(const rj_board &want, sboard *b, libstate *s, rlb_report *r)
{
    rlb_errstat = 0;
    if (r)
        *r = rlb_report{};
    if (want.layers < 2 || want.layers > 12)
        return fail(RLB_EPARAM);
    rj_stats st;
    if (readscript(rj_generateboard(want, &st), b) != 0)
        return -1;
    s->b = b;
    for (const spart &p : b->parts) {
        if (p.type < 1 || p.type > 6)
            return fail(RLB_EPARAM);
        // Only the first part of a type is taken; later ones must have the same pins, as they
        // share its library element.
        if (s->pinsof[p.type - 1].empty())
            s->pinsof[p.type - 1] = p.pins;
    }
    return 0;
}

// ---- The layout ------------------------------------------------------------------------

std::string netname(int net)
{
    // Nets 1, 9 and 10 have fixed names and others are numbered with five digits, so net 12 is
    // "N00012". The power net is later found again by this name.
    char buf[16];
    if (net == 1)
        return "GND";
    if (net == 9)
        return "VCC";
    if (net == 10)
        return "VCC2";
    snprintf(buf, sizeof buf, "N%05d", net);
    return buf;
}

// Adds a pool item to the figure list of the current plan. A negative index gives null without
// setting a status, so callers can pass a constructor's result straight in; build then takes the
// reason from bg_errstat.
lay_figure_node *place(int idx, int fixed)
{
    if (idx < 0)
        return nullptr;
    lay_figure_node *n = l_creafiglist(figlend, idx);
    if (!n) {
        fail(RLB_ENOMEM);
        return nullptr;
    }
    if (fixed)
        n->flags |= LAY_FL_FIXED;
    return n;
}

int polyitem(const spoly &p, int layer, int ptype, int net)
{
    std::vector<double> xy = p.xy;
    for (double &v : xy)
        v *= SCALE;
    return bgi_poly(layer, ptype, net, xy.data(), nullptr, (int)xy.size() / 2);
}

// Builds the connection list: first the net trees, so that pins can take their numbers, then the
// parts with their pins. The part macros must exist already, because each part refers to its
// macro. *tree receives the tree number of each script net.
int buildnetlist(const sboard &b, std::map<int, int> *tree, rlb_report *r)
{
    // Nets in name order; tree numbers from 1 in that order.
    std::vector<std::pair<std::string, int>> names;
    for (int n : b.nets)
        names.push_back({netname(n), n});
    // For nets 9, 1 and 12 the sorted names are GND, N00012 and VCC, which get trees 1, 2 and 3.
    std::sort(names.begin(), names.end());
    int num = 1;
    for (auto &nm : names) {
        lay_con_tree *ct = li_newtree(nm.first.c_str());
        if (!ct)
            return fail(RLB_ENOMEM);
        ct->treenum = num;
        (*tree)[nm.second] = num++;
        if (li_appendtree(ct) != 0) {
            // A tree that could not be appended still belongs to this function.
            m_free(ct);
            return fail(RLB_ENOMEM);
        }
    }
    if (li_endtrees() != 0)
        return fail(RLB_ENOMEM);
    for (const spart &p : b.parts) {
        char name[16];
        snprintf(name, sizeof name, "P%04d", p.id);
        lay_con_part *cpt = li_newpart(name);
        if (!cpt)
            return fail(RLB_ENOMEM);
        cpt->macro = getmacidx(DDB_CL_PART, libnames[L_PART0 + p.type - 1]);
        // The connection list part holds a reference to its macro, which the failure path below
        // gives back.
        l_poolref(cpt->macro);
        cpt->pkgval = p.netidx;
        size_t np = p.pins.size();
        cpt->pins = static_cast<lay_con_pin **>(m_malloc(np * sizeof(lay_con_pin *)));
        int ok = cpt->pins != nullptr;
        for (size_t k = 0; ok && k < np; k++) {
            const spin &sp = b.pins[(size_t)p.pins[k]];
            char pn[8];
            snprintf(pn, sizeof pn, "%02d", sp.partpin);
            lay_con_pin *pin = li_newpin(pn);
            ok = pin != nullptr;
            if (!ok)
                break;
            cpt->pins[k] = pin;
            // Counting each pin as soon as it is stored lets the failure path free exactly the
            // pins that were created.
            cpt->pinn = (int)k + 1;
            // The lookup adds no entry to the map, since a con record that gives a pin its net
            // also lists that net.
            pin->netnum = sp.net >= 0 ? (*tree)[sp.net] : -1;
            for (int i = 0; i < LAY_NSWAP; i++)
                pin->swap[i] = sp.swap[i];
            if (r && sp.net >= 0)
                r->conpins++;
        }
        if (!ok || li_appendpart(cpt) != 0) {
            for (int k = 0; k < cpt->pinn; k++)
                m_free(cpt->pins[k]);
            m_free(cpt->pins);
            l_poolrel(cpt->macro);
            m_free(cpt);
            return fail(RLB_ENOMEM);
        }
    }
    li_endparts();
    // Needs the finished part list, so it runs after li_endparts.
    for (int i = 0; i < cpartn; i++)
        if (l_setconpinpool(i) != 0)
            return fail(RLB_ENOMEM);
    if (!b.pownets.empty())
        cp.powlaynet[0] = l_findcontree(netname(b.pownets[0]).c_str());
    if (r)
        r->nets = (int)names.size();
    return 0;
}

// Fills the current plan in dependency order: plan globals and pool, macros, connection list, then
// the figures that refer to them. The selection is set up last, over the complete figure list.
int buildboard(const sboard &b, const libstate &s, const char *name, const char *file,
               rlb_report *r)
{
    planclass = DDB_CL_LAYOUT;
    snprintf(planname, sizeof planname, "%s", name);
    snprintf(pfname, sizeof pfname, "%s", file);
    li_initpspool();
    // Layers count from 0, so a board of four layers has top layer 3.
    cp.toplayer = b.layers - 1;
    li_inititem();
    // The script has a single minimum distance, which serves all three check distances.
    chkttdist = chktcdist = chkccdist = b.mindist * SCALE;

    // Index order creates pads before the pad stacks that use them, and those before the parts.
    for (int lib = 0; lib < L_NLIB; lib++) {
        if (lib >= L_PART0 && s.pinsof[lib - L_PART0].empty())
            continue;
        if (makemacro(s, lib) < 0)
            return -1;
    }
    std::map<int, int> tree;
    if (buildnetlist(b, &tree, r) != 0)
        return -1;
    // Nets without a tree, including -1, map to -1, meaning no net.
    auto treeof = [&](int net) {
        auto it = tree.find(net);
        return it == tree.end() ? -1 : it->second;
    };

    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (size_t i = 0; i + 1 < b.border.xy.size(); i += 2) {
        x0 = std::min(x0, b.border.xy[i] * SCALE);
        x1 = std::max(x1, b.border.xy[i] * SCALE);
        y0 = std::min(y0, b.border.xy[i + 1] * SCALE);
        y1 = std::max(y1, b.border.xy[i + 1] * SCALE);
    }
    // The workspace is the border's bounding box with 100 units added on each side.
    cp.wslx = x0 - 100;
    cp.wsly = y0 - 100;
    cp.wsux = x1 + 100;
    cp.wsuy = y1 + 100;
    cp.wsox = cp.wsoy = 0;
    if (!place(polyitem(b.border, 0, LAY_POLY_OUTLINE, -1), 1))
        return -1;
    int via = macof(L_TH + b.viastack - 1);
    if (via < 0 || !place(bgi_intref(via), 0))
        return -1;
    for (const spart &p : b.parts) {
        char pn[16];
        snprintf(pn, sizeof pn, "P%04d", p.id);
        int mac = macof(L_PART0 + p.type - 1);
        // The part gets the same "P%04d" name as in the connection list; the two must stay equal
        // for the part to count as placed.
        if (mac < 0 ||
            !place(bgi_nref(mac, pn, p.x * SCALE, p.y * SCALE, 0.0, p.mirror >= 0), p.fixed))
            return -1;
        if (r) {
            r->parts++;
            r->pins += (int)p.pins.size();
        }
    }
    int pownet = b.pownets.empty() ? -1 : b.pownets[0];
    for (const sarea &a : b.areas) {
        int idx;
        if (a.kind == 'p') {
            // An area of the power net itself is left out, as that net already owns power layer 0;
            // areas of other nets become split areas.
            if (a.net == pownet)
                continue;
            idx = polyitem(a.p, LAY_POWLAY0 + a.layer, LAY_POLY_SPLIT, treeof(a.net));
            if (r)
                r->splits++;
        } else {
            int layer = a.layer < 0 ? LAY_LAYALL : a.layer;
            // Polygon type 2 is the keep-out, which carries no net, and 4 the copper area, which
            // takes the tree of its net.
            idx = polyitem(a.p, layer, a.kind == 'f' ? 2 : 4, a.kind == 'f' ? -1 : treeof(a.net));
            if (r)
                r->areas++;
        }
        if (!place(idx, 0))
            return -1;
    }
    for (const sfixed &f : b.fixed) {
        // For a trace the -1 is only a placeholder that the path built below replaces.
        int idx = f.via ? bgi_uref(via, f.p.xy[0] * SCALE, f.p.xy[1] * SCALE, 0, treeof(f.net))
                        : -1;
        if (!f.via) {
            std::vector<double> xy = f.p.xy;
            for (double &v : xy)
                v *= SCALE;
            idx = bgi_path(f.layer, f.width * SCALE, treeof(f.net), xy.data(), nullptr,
                           (int)xy.size() / 2);
        }
        if (!place(idx, 1))
            return -1;
        if (r)
            r->fixed++;
    }
    if (r) {
        r->layers = b.layers;
        r->width = x1 - x0;
        r->height = y1 - y0;
    }
    if (l_adjwssize() != 0)
        return fail(RLB_ENOMEM);
    l_readfont("standard");
    li_resetstate();
    if (selsetup(1, 1, nullptr) < 0)
        return fail(RLB_ENOMEM);
    // The fresh layout counts as unchanged; this must come after the steps above that build it.
    unsavedplan = 0;
    return 0;
}

// Checks that no plan is loaded and that the names fit, then builds the layout and leaves it as
// the current plan. file may be empty but not null.
int build(const rj_board &want, const char *name, const char *file, rlb_report *r)
{
    if (planclass != -1 || figlist || !name || !name[0] || strlen(name) > LAY_MAXNAME ||
        strlen(file) > LAY_MAXPATH)
        return fail(RLB_EPARAM);
    sboard b;
    libstate s;
    if (setup(want, &b, &s, r) != 0)
        return -1;
    int res = buildboard(b, s, name, file, r);
    // The board generator helpers report through bg_errstat; their status is taken over only when
    // nothing here has set one.
    if (res != 0 && bg_errstat && !rlb_errstat)
        rlb_errstat = bg_errstat;
    return res;
}

} // namespace

// Nothing is written: the empty file name leaves the layout in memory only.
int rlb_build(const rj_board &b, const char *name, rlb_report *r)
{
    return build(b, name, "", r);
}

// Saves the library elements, then the layout and, if params is set, the router options; the
// layout stays loaded afterwards. build generates the board a second time from the same want, so
// library and layout fit together only if the generator gives the same script for equal input.
int rlb_writefile(const rj_board &want, const char *file, const char *name, int params,
                 rlb_report *r)
{
    if (planclass != -1 || figlist || strlen(file) > LAY_MAXPATH)
        return fail(RLB_EPARAM);
    sboard b;
    libstate s;
    if (setup(want, &b, &s, r) != 0)
        return -1;
    for (int lib = 0; lib < L_NLIB; lib++) {
        if (lib >= L_PART0 && s.pinsof[lib - L_PART0].empty())
            continue;
        // Each save ends by dropping its plan, which build needs, as it refuses to run over a
        // loaded one.
        if (savelib(s, lib, file) != 0)
            return -1;
    }
    if (build(want, name, file, r) != 0)
        return -1;
    if (l_saveelem(file, planname, 0, 0, 0) != 0)
        return fail(RLB_EFILE);
    if (!params)
        return 0;
    // The job's options: its resolution, distances and one position per
    // layer, as a router program stores them with the layout.
    initroutpar();
    bresol = b.res;
    bmindist = b.mindist * SCALE;
    bstdwidth = b.width * SCALE;
    bsiglayers = b.layers;
    for (int l = 0; l < b.layers; l++) {
        // Even layers get 1 and odd layers 2, so four layers give 1, 2, 1, 2. Positions equal
        // layer numbers, which makes the reverse table the identity as well.
        latab[l] = {l, l % 2 == 0 ? 1 : 2};
        lbacktab[l] = l;
    }
    if (savearpar(file, name) != 0)
        return fail(RLB_EFILE);
    return 0;
}
