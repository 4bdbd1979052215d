// Layout item stream: reader and writer of single items; see layitem.h.
#include "layout/layitem.h"

#include <ctype.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/layattr.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layphys.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/geometry/polybuf.h"
#include "layout/rules/rulesys.h"

// Turns the coded values of an element's stream into pool entries and writes pool entries back as
// the same codes. On reading, readitem takes a code, rdcode hands its fields to the reader for
// that code, and the result is a pool index, LI_NOITEM or LI_ENDITEMS. On writing, storeitem and
// storepitem pick a writer by entry type and append the object's rule names. Both directions share
// the order of fields, so a change to a reader needs the same change in its writer. Callers set
// the rule context before reading, and clear the saved reference ids with clrrtidx before writing
// a new stream.
#define MAXSTR 40
#define LAYAIRLINE -4           // airline layer: paths on it are not kept
#define LAYOLDDOC -3            // documentary layer code of older files
#define LAYOLDDOCNEW 1025       // what it is read as

// Says what the rule names of the next LI_CRULES code belong to: the element, the last new figure
// element or a pool entry. It is read when the rules arrive, so it must be set before that code is
// read.
int li_rulectx;
// Pool entry that receives rules under LI_RULEPOOL; with -1 the names are read and discarded.
int li_rulepidx = -1;
// Fixed flag of the code read last. Each code overwrites it, so after an item with prefix codes it
// holds the flag of the item itself, not that of its name placements or hatch lines.
int li_itemfixed;
// Font name asked for by the main element. Reading only records it here and loads no font; the 41
// bytes hold MAXSTR characters and the terminator.
char li_reqfont[41] = "standard";
// Kept as read and written back by welement, without being interpreted here. It counts only while
// li_hasconv is 1, because 0 may itself be a value that was read.
int li_convcode;
int li_hasconv;

// Points of the path being read, kept from item to item.
static lay_poly_point *rdptl;
// Allocated points of rdptl, not the points in use; rdpath passes its own count to li_newpath.
static int rdptcap;

// Drops the path buffer and puts the reader's globals back to their starting values. Without it a
// conversion code or font request of one element would still be there when the next one is stored
// or set up.
void li_inititem(void)
{
    m_free(rdptl);
    rdptl = nullptr;
    rdptcap = 0;
    li_rulectx = LI_RULENONE;
    li_rulepidx = -1;
    li_itemfixed = 0;
    strcpy(li_reqfont, "standard");
    li_convcode = 0;
    li_hasconv = 0;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// What one readitem call hands to the field readers. It is built anew for each item and passed as
// const, so a reader returns its result through idx and not through this state.
struct rdstate {
    ddb_handle h;
    double xo, yo;              // offsets of references, texts, drills, points
    int merge, macro;
    int main;                   // neither merge nor macro load
};

}   // namespace

static int nomem(void)
{
    d_errstat = 1;
    return -1;
}

// The stream holds doubles while the pool records hold floats, so the value is narrowed here. On
// failure *v keeps its old value.
static int rdflt(const rdstate *s, float *v)
{
    double d;
    if (f_loaddbl(s->h, &d) != 0)
        return -1;
    *v = static_cast<float>(d);
    return 0;
}

static int rdflts(const rdstate *s, float *v, int n)
{
    for (int i = 0; i < n; i++)
        if (rdflt(s, &v[i]) != 0)
            return -1;
    return 0;
}

// The pool index of the macro header that a reference value names, found or
// made once per reference-table entry.
static int refmac(const rdstate *s, int32_t cls, ddb_ref_entry *e, int32_t id, int *mac)
{
    // The id kept with the reference-table entry is trusted as a pool index only if it is in range
    // and names a macro header that still has data. Any other value leads to a lookup by class and
    // name.
    if (id >= 0 && id < pooln && pooll[id]->type == LAY_PT_MACRO && pooll[id]->data) {
        *mac = id;
        return 0;
    }
    int m = getmacidx(cls, e->name);
    if (m < 0)
        return nomem();
    // Stores the pool index with the reference just read, so that later uses of the same table
    // entry take the short way above. It has to come before another reference is read from the
    // handle.
    if (f_setlastid(s->h, m) != 0)
        return -1;
    *mac = m;
    return 0;
}

// A reference value and its macro header.
static int rdref(const rdstate *s, int *mac)
{
    int32_t cls, id;
    ddb_ref_entry *e;
    if (f_loadrid(s->h, &cls, &e, &id) != 0)
        return -1;
    return refmac(s, cls, e, id, mac);
}

// Takes the pool index of a record just made; -1 is memory exhausted.
static int newentry(int made, int *idx)
{
    *idx = made;
    return made < 0 ? nomem() : 0;
}

// Drops the count that the reader holds on a chain it made.
static void release(int idx)
{
    if (idx >= 0)
        l_poolrel(idx);
}

// Codes 2, 3, 5, 6 (and, in class 150, the via's net before the reference).
static int rdref56(const rdstate *s, int code, int withnet, int *idx)
{
    lay_refrec r;
    int mac;
    if (l_loadrefrec(s->h, code, withnet, &r) != 0 || refmac(s, r.refclass, r.ref, r.refid, &mac) != 0)
        return -1;
    if (code == LI_CSNREF || code == LI_CNREF) {
        lay_figure_node *after;
        // In a merge, a name for which l_nrefsearch answers 1 has its first character replaced and
        // the rest kept: R12 becomes #12. An empty name is left alone.
        if (s->merge && r.name[0] && l_nrefsearch(r.name, &after) == 1)
            r.name[0] = '#';
        return newentry(li_newnref(mac, r.name, static_cast<float>(r.x + s->xo),
                                   static_cast<float>(r.y + s->yo), r.angle, r.layer, r.mirror),
                        idx);
    }
    return newentry(li_newuref(mac, static_cast<float>(r.x + s->xo),
                               static_cast<float>(r.y + s->yo), r.angle, r.layer, r.mirror, r.net),
                    idx);
}

static int rdintref(const rdstate *s, int *idx)
{
    int kind, mac;
    if (f_loadint(s->h, &kind) != 0 || rdref(s, &mac) != 0)
        return -1;
    // The test stands after both reads, so that a merge or macro load skips the item and still
    // leaves the stream at the next code.
    if (!s->main)
        return 0;               // via types belong to the main element only
    return newentry(li_newiref(mac, kind), idx);
}

// The position is taken as stored: the load offsets are not added here, unlike for the references
// and texts.
static int rdnameplc(const rdstate *s, int *idx)
{
    int reserved, mirror;
    float v[4];
    if (f_loadint(s->h, &reserved) != 0 || rdflts(s, v, 4) != 0 ||
        f_loadint(s->h, &mirror) != 0)
        return -1;
    return newentry(li_newnplc(v[0], v[1], v[2], v[3], mirror, reserved), idx);
}

// Polygon. Every point is read even after the polygon buffer refused one,
// so that the stream stays in step; the polygon is then dropped.
static int rdpoly(const rdstate *s, int *idx)
{
    int n, layer, word;
    if (f_loadint(s->h, &n) != 0 || f_loadint(s->h, &layer) != 0 ||
        f_loadint(s->h, &word) != 0)
        return -1;
    if (n <= 0)
        return D_DAMAGED();
    // The word packs the polygon type in bits 0 to 7 and mirvis in bits 8 to 11. For example 0x204
    // gives type 4 and mirvis 2; wpoly packs them the same way.
    int ptype = word & 0xFF, mirvis = (word >> 8) & 0xF;
    int net = -1;
    // Just these three types carry a net name between the header and the points, and wpoly tests
    // the same three. A change to one list alone would put the stream out of step.
    if (ptype == 4 || ptype == 7 || ptype == 9) {
        char name[MAXSTR + 1];
        if (f_loadstr(s->h, name, MAXSTR) != 0)
            return -1;
        if (name[0]) {
            int t = l_findcontree(name);
            if (t >= 0)
                net = ctreel[t]->treenum;
        }
        // A type 4 polygon whose net name is empty or unknown becomes type 1. Types 7 and 9 keep
        // their type and go on with net -1.
        if (ptype == 4 && net < 0)
            ptype = 1;
    }
    if (layer == LAYOLDDOC)
        layer = LAYOLDDOCNEW;
    // The polygon buffer is shared, so it is emptied before the first point and again on every way
    // out. Points left in it would otherwise run into the next polygon.
    p_clearpoly();
    int refused = 0;
    for (int i = 0; i < n; i++) {
        int kind;
        float xy[2];
        if (f_loadint(s->h, &kind) != 0 || rdflts(s, xy, 2) != 0) {
            p_clearpoly();
            return -1;
        }
        if (refused)
            continue;
        // A result of -2 means memory ran out and ends the load. Any other nonzero result, or a
        // negative kind, only marks this polygon as refused.
        int r = kind < 0 ? -1 : p_storepoly(xy[0] + s->xo, xy[1] + s->yo, kind);
        if (r == -2) {
            p_clearpoly();
            return nomem();
        }
        refused = r != 0;
    }
    // The polygon is dropped without an error when it was refused, has a single point, is of type
    // 0, or is an outline merged into an element that already has a border. Returning 0 with *idx
    // still -1 tells readitem that nothing was made.
    if (refused || n < 2 || ptype == 0 ||
        (s->merge && ptype == LAY_POLY_OUTLINE && li_borderexists())) {
        p_clearpoly();
        return 0;
    }
    // Type 5 is stored with its points as read. The others go through p_termpoly first, and one
    // that it turns down is dropped, unless memory ran out.
    if (ptype != 5) {
        int r = p_termpoly();
        if (r != 0) {
            p_clearpoly();
            return r == -2 ? nomem() : 0;
        }
    }
    int r = li_newpoly(layer, net, ptype, mirvis, p_polyl, p_polyn);
    p_clearpoly();
    return newentry(r, idx);
}

// Path (17) and hatch line (21, no offsets). The point buffer grows with
// the points actually read, so a damaged count cannot claim memory that the
// stream does not hold.
static int rdpath(const rdstate *s, int code, int *idx)
{
    int n, layer, net;
    float width;
    if (f_loadint(s->h, &n) != 0 || f_loadint(s->h, &layer) != 0 || rdflt(s, &width) != 0 ||
        f_loadint(s->h, &net) != 0)
        return -1;
    if (n <= 0)
        return D_DAMAGED();
    double xo = code == LI_CHATCH ? 0 : s->xo, yo = code == LI_CHATCH ? 0 : s->yo;
    for (int i = 0; i < n; i++) {
        int kind;
        float xy[2];
        if (f_loadint(s->h, &kind) != 0 || rdflts(s, xy, 2) != 0)
            return -1;
        // The buffer starts at 16 points and doubles, but does not grow beyond n. With n = 40 it
        // goes 16, 32, 40. Room is lacking only when i has reached rdptcap, which is then below n,
        // so the step is at least 1 whenever it is needed.
        int step = rdptcap < 16 ? 16 : (rdptcap > n - rdptcap ? n - rdptcap : rdptcap);
        if (m_growlist(&rdptl, i, &rdptcap, step) != 0)
            return nomem();
        rdptl[i] = lay_poly_point{static_cast<float>(xy[0] + xo), static_cast<float>(xy[1] + yo),
                                  static_cast<unsigned char>(kind)};
    }
    if (n < 2 || layer == LAYAIRLINE)
        return 0;
    return newentry(li_newpath(width, layer, net, rdptl, n), idx);
}

static int rdtext(const rdstate *s, int *idx)
{
    char text[MAXSTR + 1];
    float v[4];
    int layer, flags;
    if (f_loadstr(s->h, text, MAXSTR) != 0 || rdflts(s, v, 4) != 0 ||
        f_loadint(s->h, &layer) != 0 || f_loadint(s->h, &flags) != 0)
        return -1;
    // Bit 0 of the flags is the mirror, bits 1 to 4 the mode, and bit 5 says that the text keeps
    // its case. Flags 35 (32 + 2 + 1) thus mean mirrored, mode 1, case kept.
    int mode = (flags >> 1) & 0xF;
    if (layer == LAYOLDDOC) {
        layer = LAYOLDDOCNEW;
        mode = 1;
    }
    // Texts stored without bit 5 are turned to upper case. The cast to unsigned char is needed
    // because toupper is undefined for negative values other than EOF.
    if (!(flags & 32))
        for (char *c = text; *c; c++)
            *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    if (newentry(li_newtext(text, static_cast<float>(v[0] + s->xo),
                            static_cast<float>(v[1] + s->yo), v[2], v[3], layer, flags & 1,
                            mode),
                 idx) != 0)
        return -1;
    // On failure the new entry must be released here, since readitem then releases just the prefix
    // chain and does not look at idx.
    if (s->macro && text[0] == '$' && li_assattrdef(*idx) != 0) {
        release(*idx);
        *idx = -1;
        return nomem();
    }
    return 0;
}

static int rddrill(const rdstate *s, int *idx)
{
    float v[3];
    int dclass;
    if (rdflts(s, v, 3) != 0 || f_loadint(s->h, &dclass) != 0)
        return -1;
    return newentry(li_newdrill(static_cast<float>(v[0] + s->xo),
                                static_cast<float>(v[1] + s->yo), v[2], dclass),
                    idx);
}

// Registers rule names where the rule context says; failures are latched.
static void regrules(const char *const *names, int n)
{
    if (n <= 0)
        return;
    int r = 0;
    switch (li_rulectx) {
    case LI_RULEELEM:
        r = rl_regobject(RL_OBJELEM, 0, names, n, nullptr, nullptr);
        break;
    // The object id that the rule system gives out is kept in the figure element, from where rules
    // can be found again. Without a last new figure element the names are dropped and no error is
    // latched.
    case LI_RULEFIG:
        if (lastnewfigelem) {
            int objid;
            r = rl_regobject(RL_OBJFIGURE, -1, names, n, l_ruleattrfunc, &objid);
            if (r == 0)
                lastnewfigelem->ruleobj = objid;
        }
        break;
    case LI_RULEPOOL:
        if (li_rulepidx >= 0)
            r = rl_regobject(RL_OBJPOOL, li_rulepidx, names, n, nullptr, nullptr);
        break;
    default:
        break;
    }
    if (r != 0)
        li_struleerr();
}

static int rdrules(const rdstate *s)
{
    int n;
    if (f_loadint(s->h, &n) != 0)
        return -1;
    if (n < 0)
        return D_DAMAGED();
    // Names are held in one growing block of 41-byte slots, so a damaged
    // count claims no more than the stream holds.
    char *buf = nullptr;
    int cap = 0, ret = 0;
    for (int i = 0; i < n; i++) {
        if (i == cap) {
            // Capacity goes from 8 slots by doubling and ends at exactly n: for n = 20 it is 8,
            // 16, 20. Comparing with n / 2 also keeps cap * 2 from overflowing.
            int ncap = cap ? (cap > n / 2 ? n : cap * 2) : (n < 8 ? n : 8);
            char *nb = static_cast<char *>(m_realloc(buf, static_cast<size_t>(ncap) * (MAXSTR + 1)));
            if (!nb) {
                ret = nomem();
                break;
            }
            buf = nb;
            cap = ncap;
        }
        if (f_loadstr(s->h, buf + static_cast<size_t>(i) * (MAXSTR + 1), MAXSTR) != 0) {
            ret = -1;
            break;
        }
    }
    if (ret == 0 && n > 0) {
        // The pointers are set up only after the last name is in, because m_realloc may move the
        // block and would leave earlier pointers dangling.
        const char **names = static_cast<const char **>(m_malloc(sizeof(char *) * n));
        if (!names) {
            ret = nomem();
        } else {
            for (int i = 0; i < n; i++)
                names[i] = buf + static_cast<size_t>(i) * (MAXSTR + 1);
            regrules(names, n);
            m_free(names);
        }
    }
    m_free(buf);
    return ret;
}

// Codes 32 to 35 and 46: the element's own settings, taken only in the
// main element.
static int rdelemcode(const rdstate *s, int code)
{
    int v;
    char name[MAXSTR + 1];
    switch (code) {
    case LI_CTOPLAY:
        if (f_loadint(s->h, &v) != 0)
            return -1;
        if (s->main)
            cp.toplayer = v;
        return 0;
    case LI_CPOWNET:
        if (f_loadint(s->h, &v) != 0)
            return -1;
        // The count is checked before the loop because i indexes cp.powlaynet. A short list is
        // accepted and leaves the remaining layers as they were.
        if (v < 0 || v > LAY_NPOWLAY)
            return D_DAMAGED();
        for (int i = 0; i < v; i++) {
            if (f_loadstr(s->h, name, MAXSTR) != 0)
                return -1;
            // What is kept is the index in ctreel, not the tree number that rdpoly stores;
            // welement uses it as an index again. An empty or unknown name leaves the layer's
            // entry unchanged.
            int t = name[0] ? l_findcontree(name) : -1;
            if (s->main && t >= 0)
                cp.powlaynet[i] = t;
        }
        return 0;
    case LI_CCLEAR: {
        float d[3];
        if (f_loadint(s->h, &v) != 0)
            return -1;
        // The values are preceded by their count, which must be 3. All of them are read before the
        // first is assigned, so a failed read changes none of the distances.
        if (v != 3)
            return D_DAMAGED();
        if (rdflts(s, d, 3) != 0)
            return -1;
        if (s->main) {
            chkttdist = d[0];
            chktcdist = d[1];
            chkccdist = d[2];
        }
        return 0;
    }
    case LI_CFONT:
        if (f_loadstr(s->h, name, MAXSTR) != 0)
            return -1;
        if (s->main)
            strcpy(li_reqfont, name);
        return 0;
    case LI_CCONV:
        if (f_loadint(s->h, &v) != 0)
            return -1;
        if (s->main) {
            li_convcode = v;
            li_hasconv = 1;
        }
        return 0;
    default:
        return D_DAMAGED();
    }
}

// One code and its fields. *idx: the new entry, -1 none; *kind: LI_NOITEM
// or LI_ENDITEMS when the code makes no item of its own.
static int rdcode(const rdstate *s, int pclass, int code, int *idx, int *kind)
{
    *idx = -1;
    *kind = 0;
    // For loadpitem just five codes are valid; name placements and hatch lines are not among them,
    // so no prefix chain arises there. pclass also serves below as the flag that a net precedes
    // the reference.
    if (pclass && code != LI_CEND && code != LI_CSUREF && code != LI_CUREF &&
        code != LI_CPATH && code != LI_CRULES)
        return D_DAMAGED();
    switch (code) {
    case LI_CEND:
        *kind = LI_ENDITEMS;
        return 0;
    case LI_CSUREF:
    case LI_CSNREF:
    case LI_CUREF:
    case LI_CNREF:
        return rdref56(s, code, pclass, idx);
    case LI_CIREF:
        return rdintref(s, idx);
    case LI_CNPLC:
        return rdnameplc(s, idx);
    case LI_CPOLY:
        return rdpoly(s, idx);
    case LI_CPATH:
    case LI_CHATCH:
        return rdpath(s, code, idx);
    case LI_CTEXT:
        return rdtext(s, idx);
    case LI_CDRILL:
        return rddrill(s, idx);
    case LI_CRULES:
        *kind = LI_NOITEM;
        return rdrules(s);
    case LI_CTOPLAY:
    case LI_CPOWNET:
    case LI_CCLEAR:
    case LI_CFONT:
    case LI_CCONV:
        *kind = LI_NOITEM;
        return rdelemcode(s, code);
    default:
        return D_DAMAGED();
    }
}

// Name placements and hatch lines may stand before a reference code or a type 8 polygon. For a
// polygon the entry itself is examined, so idx must be valid for the answer to be yes.
static int takesprefix(int code, int idx)
{
    if (code >= LI_CSUREF && code <= LI_CNREF)
        return 1;
    return code == LI_CPOLY && idx >= 0 &&
           static_cast<lay_poly_rec *>(pooll[idx]->data)->ptype == 8;
}

// Loops because prefix codes make no item of their own: their entries are chained from head to
// tail until another code arrives and takes them over. Until then the reader owns the chain and
// must release it on every failure.
static int readitem(ddb_handle h, double xoff, double yoff, int merge, int macro, int pclass)
{
    rdstate s{h, xoff, yoff, merge, macro, !merge && !macro};
    int head = -1, tail = -1;
    for (;;) {
        int code, idx, kind;
        if (f_loadint(h, &code) != 0) {
            release(head);
            return -1;
        }
        li_itemfixed = (code & LI_CFIXED) != 0;
        code &= ~LI_CFIXED;
        if (rdcode(&s, pclass, code, &idx, &kind) != 0) {
            release(head);
            return -1;
        }
        if (code == LI_CNPLC || code == LI_CHATCH) {
            if (idx >= 0) {
                if (head < 0)
                    head = idx;
                else
                    pooll[tail]->next = idx;
                tail = idx;
            }
            continue;
        }
        if (head >= 0) {
            // A prefix chain followed by an item that cannot take it, by a settings or rules code,
            // or by the end code is damaged structure. A following item that was read but dropped
            // has idx -1 and kind 0; this is no damage, and the chain goes with it.
            if (!takesprefix(code, idx) && (idx >= 0 || kind != 0)) {
                release(head);
                release(idx);
                return D_DAMAGED();
            }
            if (idx < 0) {
                release(head);
            } else {
                // The prefixes are put in front of what the item already has in sub. For a
                // reference they so come before its macro header, where wreference looks for them
                // when writing.
                pooll[tail]->next = pooll[idx]->sub;
                pooll[idx]->sub = head;
            }
        }
        if (kind != 0)
            return kind;
        return idx >= 0 ? idx : LI_NOITEM;
    }
}

int loaditem(ddb_handle h, double xoff, double yoff, int merge, int macro)
{
    return readitem(h, xoff, yoff, merge, macro, 0);
}

int loadpitem(ddb_handle h, double xoff, double yoff, int merge)
{
    return readitem(h, xoff, yoff, merge, 0, 1);
}

// ---------------------------------------------------------------------------
// Writing

void clrrtidx(void)
{
    // A saved id is valid just for the stream that gave it out, and wref cannot tell streams
    // apart. Setting all to -1 makes the first use of each macro in the new stream store its name
    // again.
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->type == LAY_PT_MACRO && pooll[i]->data)
            static_cast<lay_macro_header *>(pooll[i]->data)->saveid = -1;
}

static int wflts(ddb_handle h, const float *v, int n)
{
    for (int i = 0; i < n; i++)
        if (f_storedbl(h, v[i]) != 0)
            return -1;
    return 0;
}

// Adds the fixed flag to the code, which readitem strips again before choosing a reader.
static int wcode(ddb_handle h, int code, int fixed)
{
    return f_storeint(h, code | (fixed ? LI_CFIXED : 0));
}

static int wref(ddb_handle h, int mac)
{
    lay_macro_header *m = static_cast<lay_macro_header *>(pooll[mac]->data);
    // The first use of a macro registers its class and name and remembers the id; later references
    // store the id alone. A failed registration leaves saveid negative.
    if (m->saveid < 0) {
        int id = f_storenid(h, m->ddbclass, m->name);
        if (id < 0)
            return -1;
        m->saveid = id;
    }
    return f_storetid(h, m->saveid);
}

static int wpoints(ddb_handle h, const lay_poly_point *pts, int n)
{
    for (int i = 0; i < n; i++)
        if (f_storeint(h, pts[i].kind) != 0 || f_storedbl(h, pts[i].x) != 0 ||
            f_storedbl(h, pts[i].y) != 0)
            return -1;
    return 0;
}

static int wpath(ddb_handle h, int code, const lay_path_rec *p, int fixed)
{
    if (wcode(h, code, fixed) != 0 || f_storeint(h, p->npoints) != 0 ||
        f_storeint(h, p->layer) != 0 || f_storedbl(h, p->width) != 0 ||
        f_storeint(h, p->net) != 0)
        return -1;
    return wpoints(h, p->points, p->npoints);
}

// Polygons hold a tree number, which is first mapped to an index in ctreel. A missing tree gives
// an empty name, which rdpoly reads back as no net.
static const char *treename(int treenum)
{
    int t = treenum >= 0 ? l_gettreeidx(treenum) : -1;
    return t >= 0 ? ctreel[t]->name : "";
}

// Rule names of an object as code 31; an object without rules writes
// nothing, and other rule system errors are latched.
static int wrules(ddb_handle h, int objclass, int id)
{
    const char **names;
    int n;
    if (rl_getobjrules(objclass, id, &names, &n) != 0) {
        // An object that the rule system does not know is the normal case of no rules. Other
        // errors are latched and the item still counts as stored, so -1 from here means that
        // writing failed.
        if (rl_errstat != RL_ERROBJNFND)
            li_struleerr();
        return 0;
    }
    int ret = 0;
    if (n > 0) {
        ret = f_storeint(h, LI_CRULES) != 0 || f_storeint(h, n) != 0 ? -1 : 0;
        for (int i = 0; ret == 0 && i < n; i++)
            ret = f_storestr(h, names[i], MAXSTR);
    }
    m_free(names);
    return ret;
}

// Unnamed and named references; with modifiers (name placements) first
// when wanted, and the via's net before the reference in class 150.
static int wreference(ddb_handle h, int idx, int fixed, int modifiers, int withnet)
{
    int mac = l_getrefmac(idx);
    if (mac < 0)
        return 0;
    lay_pool_entry *e = pooll[idx];
    if (modifiers)
        for (int i = e->sub; i >= 0 && i != mac; i = pooll[i]->next) {
            if (pooll[i]->type != LAY_PT_NAMEPLC || !pooll[i]->data)
                continue;
            const lay_name_place *np = static_cast<lay_name_place *>(pooll[i]->data);
            const float v[4] = {np->x, np->y, np->angle, np->size};
            if (f_storeint(h, LI_CNPLC) != 0 || f_storeint(h, np->reserved) != 0 ||
                wflts(h, v, 4) != 0 || f_storeint(h, np->mirror) != 0)
                return -1;
        }
    if (e->type == LAY_PT_UNREF) {
        const lay_unnamed_ref *r = static_cast<lay_unnamed_ref *>(e->data);
        // Layer and mirror are written only when one of them is nonzero, and the code tells the
        // reader which form follows. With both 0 the short code is used and the two values are
        // left out.
        int longf = r->layer != 0 || r->mirror != 0;
        const float v[3] = {r->x, r->y, r->angle};
        if (wcode(h, longf ? LI_CUREF : LI_CSUREF, fixed) != 0 || wflts(h, v, 3) != 0)
            return -1;
        if (longf && (f_storeint(h, r->layer) != 0 || f_storeint(h, r->mirror) != 0))
            return -1;
        if (withnet && f_storeint(h, r->net) != 0)
            return -1;
    } else {
        const lay_named_ref *r = static_cast<lay_named_ref *>(e->data);
        int longf = r->layer != 0 || r->mirror != 0;
        const float v[3] = {r->x, r->y, r->angle};
        if (wcode(h, longf ? LI_CNREF : LI_CSNREF, fixed) != 0 ||
            f_storestr(h, r->name, MAXSTR) != 0 || wflts(h, v, 3) != 0)
            return -1;
        if (longf && (f_storeint(h, r->layer) != 0 || f_storeint(h, r->mirror) != 0))
            return -1;
    }
    return wref(h, mac);
}

static int wpoly(ddb_handle h, int idx, int fixed)
{
    const lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[idx]->data);
    if (p->ptype == 0 || p->ptype == 16)
        return 0;
    // The hatch lines of a type 8 polygon go out before it as prefix codes, without the fixed
    // flag, since readitem keeps the flag of the polygon's own code.
    if (p->ptype == 8)
        for (int i = pooll[idx]->sub; i >= 0; i = pooll[i]->next)
            if (pooll[i]->type == LAY_PT_PATH && pooll[i]->data &&
                wpath(h, LI_CHATCH, static_cast<lay_path_rec *>(pooll[i]->data), 0) != 0)
                return -1;
    if (wcode(h, LI_CPOLY, fixed) != 0 || f_storeint(h, p->npoints) != 0 ||
        f_storeint(h, p->layer) != 0 || f_storeint(h, p->ptype | (p->mirvis << 8)) != 0)
        return -1;
    if ((p->ptype == 4 || p->ptype == 7 || p->ptype == 9) &&
        f_storestr(h, treename(p->net), MAXSTR) != 0)
        return -1;
    return wpoints(h, p->points, p->npoints);
}

static int wtext(ddb_handle h, const lay_text_rec *t, int fixed)
{
    const float v[4] = {t->x, t->y, t->angle, t->size};
    // Bit 5 is always set, so that the text is read back in the case it has now. Mirror 1 and mode
    // 1 give 1 + 2 + 32 = 35.
    int flags = (t->mirror & 1) | ((t->mode & 0xF) << 1) | 32;
    if (wcode(h, LI_CTEXT, fixed) != 0 || f_storestr(h, t->text, MAXSTR) != 0 ||
        wflts(h, v, 4) != 0 || f_storeint(h, t->layer) != 0 || f_storeint(h, flags) != 0)
        return -1;
    return 0;
}

static int wdrill(ddb_handle h, const lay_drill_rec *d, int fixed)
{
    const float v[3] = {d->x, d->y, d->radius};
    if (wcode(h, LI_CDRILL, fixed) != 0 || wflts(h, v, 3) != 0 || f_storeint(h, d->dclass) != 0)
        return -1;
    return 0;
}

// The element's own part: its rules, and for a layout the codes 32 to 35;
// a conversion code that was read is written back last.
static int welement(ddb_handle h)
{
    if (wrules(h, RL_OBJELEM, 0) != 0)
        return -1;
    if (planclass == DDB_CL_LAYOUT) {
        if (f_storeint(h, LI_CTOPLAY) != 0 || f_storeint(h, cp.toplayer) != 0 ||
            f_storeint(h, LI_CPOWNET) != 0 || f_storeint(h, LAY_NPOWLAY) != 0)
            return -1;
        // All LAY_NPOWLAY names are written, as the count before them promises; a layer without a
        // valid net gets an empty one, which the reader passes over.
        for (int i = 0; i < LAY_NPOWLAY; i++) {
            int t = cp.powlaynet[i];
            if (f_storestr(h, t >= 0 && t < ctreen ? ctreel[t]->name : "", MAXSTR) != 0)
                return -1;
        }
        if (f_storeint(h, LI_CCLEAR) != 0 || f_storeint(h, 3) != 0 ||
            f_storedbl(h, chkttdist) != 0 || f_storedbl(h, chktcdist) != 0 ||
            f_storedbl(h, chkccdist) != 0 || f_storeint(h, LI_CFONT) != 0 ||
            f_storestr(h, fontname, MAXSTR) != 0)
            return -1;
    }
    if (li_hasconv && (f_storeint(h, LI_CCONV) != 0 || f_storeint(h, li_convcode) != 0))
        return -1;
    return 0;
}

static int validentry(int idx)
{
    return idx >= 0 && idx < pooln && pooll[idx]->data;
}

int storeitem(ddb_handle h, int idx, int ruleobj, int fixed)
{
    // Index -1 stands for the element itself. Other invalid indexes, and entries without data,
    // write nothing and count as success.
    if (idx == -1)
        return welement(h);
    if (!validentry(idx))
        return 0;
    lay_pool_entry *e = pooll[idx];
    // Set to 0 when the entry puts nothing into the stream. Its rules must then be left out as
    // well, or on reading they would be taken for those of the item before.
    int r = 0, written = 1;
    switch (e->type) {
    case LAY_PT_INTREF: {
        int mac = l_getrefmac(idx);
        if (mac < 0) {
            written = 0;
            break;
        }
        r = wcode(h, LI_CIREF, fixed) != 0 ||
                    f_storeint(h, static_cast<lay_int_ref *>(e->data)->kind) != 0 ||
                    wref(h, mac) != 0
                ? -1
                : 0;
        break;
    }
    case LAY_PT_UNREF:
        // In a layout, unnamed references and paths are passed over here; storepitem is the writer
        // that takes these two types, with the net of the reference.
        if (planclass == DDB_CL_LAYOUT || l_getrefmac(idx) < 0) {
            written = 0;
            break;
        }
        r = wreference(h, idx, fixed, 1, 0);
        break;
    case LAY_PT_NREF:
        if (l_getrefmac(idx) < 0) {
            written = 0;
            break;
        }
        r = wreference(h, idx, fixed, 1, 0);
        break;
    case LAY_PT_POLY: {
        int t = static_cast<lay_poly_rec *>(e->data)->ptype;
        // Repeats the test of wpoly, which returns 0 both for a polygon it wrote and for one it
        // passed over.
        written = t != 0 && t != 16;
        r = wpoly(h, idx, fixed);
        break;
    }
    case LAY_PT_PATH:
        if (planclass == DDB_CL_LAYOUT) {
            written = 0;
            break;
        }
        r = wpath(h, LI_CPATH, static_cast<lay_path_rec *>(e->data), fixed);
        break;
    case LAY_PT_TEXT:
        r = wtext(h, static_cast<lay_text_rec *>(e->data), fixed);
        break;
    case LAY_PT_DRILL:
        r = wdrill(h, static_cast<lay_drill_rec *>(e->data), fixed);
        break;
    default:
        written = 0;
        break;
    }
    if (r != 0)
        return -1;
    if (written && ruleobj >= 0)
        return wrules(h, -1, ruleobj);
    return 0;
}

// Counterpart of loadpitem: it writes only unnamed references and paths. The net goes before the
// reference value, and name placements are left out because loadpitem refuses their code.
int storepitem(ddb_handle h, int idx, int ruleobj, int fixed)
{
    if (!validentry(idx))
        return 0;
    lay_pool_entry *e = pooll[idx];
    int r;
    if (e->type == LAY_PT_UNREF) {
        if (l_getrefmac(idx) < 0)
            return 0;
        r = wreference(h, idx, fixed, 0, 1);
    } else if (e->type == LAY_PT_PATH) {
        r = wpath(h, LI_CPATH, static_cast<lay_path_rec *>(e->data), fixed);
    } else {
        return 0;
    }
    if (r != 0)
        return -1;
    return ruleobj >= 0 ? wrules(h, -1, ruleobj) : 0;
}
