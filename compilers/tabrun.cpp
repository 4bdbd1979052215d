// List generator: the netlist model read from the physical netlist, and the
// runner of the command tree; see tabulair.h.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "compilers/tabulair.h"
#include "layout/layphys.h"

namespace compilers {

// Loads one job's netlist into arrays of nets, parts and attribute instances, then walks the
// compiled command tree over them and writes the list as text. tb_readnet fills the arrays through
// the callbacks takenet and takepart, and finishnet derives the tree index, pin counts and
// instances from them. tb_writelist runs tb_top through runlist, loop and printitems, which share
// one context holding the current net, part, pin and instance. The arrays are module-wide, so the
// netlist has to be loaded before a list is written, and a new load or tb_reset discards the old
// one.
tb_net *tb_nets;
int tb_netn;
tb_part *tb_parts;
int tb_partn;
tb_inst *tb_insts;
int tb_instn;

namespace {

#define TB_STEP 32

int tb_netcap, tb_partcap, tb_instcap;
// Built by finishnet once the nets are complete; findtree searches it, so tb_nets itself can stay
// in reading order.
int *tb_treeix;                 // net indexes by tree number

// Leaves the cause in d_errstat, where tb_main looks to choose its message, and returns -1 so that
// a caller can fail in one statement.
int neterr(int status)
{
    d_errstat = status;
    return -1;
}

// Cuts src at TB_MAXNAME characters and terminates the copy, so dst needs room for TB_MAXNAME + 1.
void cpytext(char *dst, const char *src)
{
    size_t n = strnlen(src, TB_MAXNAME);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Pins and attributes belong to their part and go before the part array. The capacities return to
// zero with the pointers; otherwise the next m_growlist would count on room that is already freed.
void freenet(void)
{
    for (int i = 0; i < tb_partn; i++) {
        m_free(tb_parts[i].pins);
        m_free(tb_parts[i].attrs);
    }
    m_free(tb_nets);
    m_free(tb_parts);
    m_free(tb_insts);
    m_free(tb_treeix);
    tb_nets = nullptr;
    tb_parts = nullptr;
    tb_insts = nullptr;
    tb_treeix = nullptr;
    tb_netn = tb_partn = tb_instn = 0;
    tb_netcap = tb_partcap = tb_instcap = 0;
}

// ---- Reading ------------------------------------------------------------------------

int takenet(void *, const lay_nlnet *n)
{
    // The list is grown before the pointer to the new entry is taken, because growing may move the
    // array.
    if (m_growlist(&tb_nets, tb_netn, &tb_netcap, TB_STEP) < 0)
        return neterr(DDB_ENOMEM);
    tb_net *t = &tb_nets[tb_netn++];
    memset(t, 0, sizeof *t);
    cpytext(t->name, n->name);
    // Pins name their net by this number, not by array index; pincount stays 0 until finishnet
    // counts them.
    t->treenum = n->number;
    t->priority = n->priority;
    t->mindist = n->mindist;
    return 0;
}

// Sets attribute name of part p to value, keeping the names sorted.
int setattr(tb_part *p, const char *name, const char *value)
{
    // When the name is absent, lo ends at its insertion point. With "$a" and "$c" stored, "$b"
    // first meets "$c" (hi = 1), then "$a" (lo = 1), and goes in at index 1.
    int lo = 0, hi = p->attrn;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(p->attrs[mid].name, name);
        if (c == 0) {
            // A repeated name keeps one entry, and the later value wins.
            cpytext(p->attrs[mid].value, value);
            return 0;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (m_growlist(&p->attrs, p->attrn, &p->attrcap, 4) < 0)
        return neterr(DDB_ENOMEM);
    // Moves the attrn - lo entries from the insertion point up by one; this needs the old attrn,
    // so the count is raised afterwards.
    memmove(&p->attrs[lo + 1], &p->attrs[lo], sizeof(tb_attr) * static_cast<size_t>(p->attrn - lo));
    p->attrn++;
    cpytext(p->attrs[lo].name, name);
    cpytext(p->attrs[lo].value, value);
    // No instance yet; finishnet fills in the index, which loop relies on.
    p->attrs[lo].inst = -1;
    return 0;
}

// A part with its attributes (and "$plname", its package) and its pins.
int takepart(void *, const lay_nlpart *q)
{
    if (m_growlist(&tb_parts, tb_partn, &tb_partcap, TB_STEP) < 0)
        return neterr(DDB_ENOMEM);
    // The part is counted before its lists are filled, and the memset makes their pointers null.
    // If a later step fails, freenet therefore still finds the part and frees what it got.
    tb_part *p = &tb_parts[tb_partn++];
    memset(p, 0, sizeof *p);
    cpytext(p->name, q->name);
    cpytext(p->package, q->macro);
    for (int i = 0; i < q->nattrs; i++)
        if (setattr(p, q->attrs[i].name, q->attrs[i].value) < 0)
            return -1;
    // Set after the netlist's own attributes, so the package replaces a "$plname" given there.
    if (setattr(p, "$plname", p->package) < 0)
        return -1;
    // A part without pins keeps a null list and pinn 0, which the loops over pins pass over.
    if (q->pinn > 0) {
        p->pins = static_cast<tb_pin *>(m_malloc(sizeof(tb_pin) * static_cast<size_t>(q->pinn)));
        if (!p->pins)
            return neterr(DDB_ENOMEM);
        p->pincap = q->pinn;
    }
    for (int i = 0; i < q->pinn; i++) {
        tb_pin *pin = &p->pins[p->pinn++];
        memset(pin, 0, sizeof *pin);
        cpytext(pin->name, q->pins[i].name);
        pin->treenum = q->pins[i].net;
        pin->width = q->pins[i].width;
    }
    return 0;
}

// Orders indexes into tb_nets by tree number. Comparing instead of subtracting avoids integer
// overflow with numbers far apart.
int treecmp(const void *a, const void *b)
{
    int x = tb_nets[*static_cast<const int *>(a)].treenum;
    int y = tb_nets[*static_cast<const int *>(b)].treenum;
    return x < y ? -1 : x > y;
}

// The net of a tree number, -1 none.
int findtree(int treenum)
{
    // Depends on the sorted index from finishnet. Without nets the loop does not start, so the
    // null index is not touched.
    int lo = 0, hi = tb_netn;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int t = tb_nets[tb_treeix[mid]].treenum;
        if (t == treenum)
            return tb_treeix[mid];
        if (t < treenum)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// Tree index, pin counts, free pins and attribute instances.
int finishnet(void)
{
    if (tb_netn > 0) {
        tb_treeix = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(tb_netn)));
        if (!tb_treeix)
            return neterr(DDB_ENOMEM);
        for (int i = 0; i < tb_netn; i++)
            tb_treeix[i] = i;
        qsort(tb_treeix, static_cast<size_t>(tb_netn), sizeof(int), treecmp);
    }
    for (int i = 0; i < tb_partn; i++) {
        tb_part *p = &tb_parts[i];
        for (int j = 0; j < p->pinn; j++) {
            int t = p->pins[j].treenum;
            // A negative tree number marks a pin on no net. A number that is not negative but
            // matches no net adds to neither count.
            if (t < 0)
                p->freepins++;
            int n = findtree(t);
            if (n >= 0)
                tb_nets[n].pincount++;
        }
        for (int j = 0; j < p->attrn; j++) {
            tb_attr *a = &p->attrs[j];
            // Looks for an instance with the same name and the same value. Three parts whose
            // "$plname" is "so14" thus share one instance with count 3, while "so16" gets its own.
            int k = 0;
            while (k < tb_instn &&
                   (strcmp(tb_insts[k].name, a->name) != 0 || strcmp(tb_insts[k].value, a->value) != 0))
                k++;
            if (k == tb_instn) {
                if (m_growlist(&tb_insts, tb_instn, &tb_instcap, TB_STEP) < 0)
                    return neterr(DDB_ENOMEM);
                tb_instn++;
                cpytext(tb_insts[k].name, a->name);
                cpytext(tb_insts[k].value, a->value);
                tb_insts[k].count = 0;
            }
            tb_insts[k].count++;
            // An index, not a pointer, because tb_insts may still move as further instances are
            // added.
            a->inst = k;
        }
    }
    return 0;
}

int readelement(ddb_handle h)
{
    lay_nlreader rd{nullptr, nullptr, takenet, takepart};
    if (l_rdnetlist(h, &rd) < 0)
        return -1;
    // Runs after the reader has delivered everything. Pins hold tree numbers until then, so it
    // does not matter whether nets or parts come first.
    return finishnet();
}

// ---- Running ------------------------------------------------------------------------

const tb_net tb_nonet = {0.0, 0, 0, 0, ""};

// What the values refer to while the tree runs.
struct tb_ctx {
    FILE *f;
    const char *job;
    // Set to 0 and raised by commands of kind 1 and 2; loop hands it on when it restores the rest
    // of the context.
    long counter;
    int failed;                 // a write failed: nothing more is printed
    int net, part, pin;         // indexes, -1 none (net -1: the empty net)
    // Points into tb_insts, which does not grow while the tree runs.
    const tb_inst *inst;        // current attribute instance
};

// Without a current net the empty net stands in, so net values read as "" or 0 and callers need no
// test. A pin loop gets here for pins on no net.
const tb_net *curnet(const tb_ctx *c)
{
    return c->net >= 0 ? &tb_nets[c->net] : &tb_nonet;
}

// Binary search in the strcmp order kept by setattr. The name must carry its leading "$", as
// p_value builds it; the result is null without a current part or without the attribute.
const char *partattr(const tb_ctx *c, const char *name)
{
    if (c->part < 0)
        return nullptr;
    const tb_part *p = &tb_parts[c->part];
    int lo = 0, hi = p->attrn;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int r = strcmp(p->attrs[mid].name, name);
        if (r == 0)
            return p->attrs[mid].value;
        if (r < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

// A string value; null when a part attribute is absent.
const char *strvalue(const tb_ctx *c, int id, const char *attr)
{
    // Id 1 is the one case that can give null; the others fall back to "" when their element is
    // not set, so printing and comparing can tell an absent attribute from an empty text.
    switch (id) {
    case 1:
        return partattr(c, attr);
    case 3:
        return c->inst ? c->inst->name : "";
    case 4:
        return c->inst ? c->inst->value : "";
    case 8:
        return curnet(c)->name;
    case 12:
        return c->part >= 0 ? tb_parts[c->part].name : "";
    case 13:
        return c->part >= 0 && c->pin >= 0 ? tb_parts[c->part].pins[c->pin].name : "";
    case 17:
        return c->job;
    default:
        return "";
    }
}

// Values of a part or instance that is not set read as 0.
long intvalue(const tb_ctx *c, int id)
{
    const tb_part *p = c->part >= 0 ? &tb_parts[c->part] : nullptr;
    switch (id) {
    case 2:
        return c->inst ? c->inst->count : 0;
    case 5:
        return c->counter;
    case 6:
        return p ? p->freepins : 0;
    case 9:
        return curnet(c)->treenum;
    case 10:
        return curnet(c)->pincount;
    case 11:
        return p ? p->attrn : 0;
    case 15:
        return p ? p->pinn : 0;
    case 16:
        return curnet(c)->priority;
    default:
        return 0;
    }
}

// Gives the stored value unscaled; printitems divides it by the item's scale, and p_scale converts
// script constants the other way.
double floatvalue(const tb_ctx *c, int id)
{
    if (id == 7)
        return curnet(c)->mindist;
    if (id == 14 && c->part >= 0 && c->pin >= 0)
        return tb_parts[c->part].pins[c->pin].width;
    return 0.0;
}

void put(tb_ctx *c, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

void put(tb_ctx *c, const char *fmt, ...)
{
    // After the first failure further output is dropped, so fwrerr reports the fault once.
    if (c->failed)
        return;
    va_list ap;
    va_start(ap, fmt);
    int r = vfprintf(c->f, fmt, ap);
    va_end(ap);
    // Output is buffered, so ferror is tested as well as the result of this call.
    if (r < 0 || ferror(c->f)) {
        c->failed = 1;
        fwrerr();
    }
}

void printitems(tb_ctx *c, const tb_item *it)
{
    for (; it && !c->failed; it = it->next) {
        if (it->kind == 1) {
            // Script text goes through "%s", so a percent sign in it is printed as it stands.
            put(c, "%s", it->text);
            continue;
        }
        const char *zero = it->zero ? "0" : "";
        // The width is written into the format itself: len 5 with zero gives "%05ld" and prints 12
        // as 00012, and len -8 gives "%-8s", which aligns left. Even two full-length negative ints
        // leave the format below 30 characters.
        char fmt[48];
        int type = tb_valtype(it->value);
        if (type == 0) {
            const char *s = strvalue(c, it->value, it->text);
            // An absent part attribute prints nothing at all, not even the blanks of its field.
            if (!s)
                continue;
            if (it->haslen)
                snprintf(fmt, sizeof fmt, "%%%s%ds", zero, it->len);
            else
                snprintf(fmt, sizeof fmt, "%%s");
            put(c, fmt, s);
        } else if (type == 1) {
            if (it->haslen)
                snprintf(fmt, sizeof fmt, "%%%s%dld", zero, it->len);
            else
                snprintf(fmt, sizeof fmt, "%%ld");
            put(c, fmt, intvalue(c, it->value));
        } else {
            if (it->haslen && it->hasdec)
                snprintf(fmt, sizeof fmt, "%%%s%d.%df", zero, it->len, it->dec);
            else if (it->haslen)
                snprintf(fmt, sizeof fmt, "%%%s%d.3f", zero, it->len);
            else
                snprintf(fmt, sizeof fmt, "%%.3f");
            put(c, fmt, floatvalue(c, it->value) / it->scale);
        }
    }
}

// Codes of cmp: 1 equal, 2 attribute present, 3 greater, 4 greater or equal, 5 less, 6 less or
// equal, anything else not equal. vtype, taken from the left value, selects how both sides are
// read.
int compare(const tb_cmd *cmd, const tb_ctx *c)
{
    int cmp = cmd->cmp;
    if (cmd->vtype == 0) {
        const char *l = strvalue(c, cmd->lval, cmd->lattr);
        if (cmp == 2)
            return l != nullptr;
        // Value ids start at 1, so rval 0 means that the right side is the constant from the
        // script.
        const char *r = cmd->rval ? strvalue(c, cmd->rval, cmd->rattr) : cmd->sconst;
        // This holds for "not equal" too: with the attribute missing the condition is false and
        // the else list runs.
        if (!l || !r)
            return 0;           // an absent attribute compares with nothing
        int d = strcmp(l, r);
        return cmp == 1 ? d == 0 : cmp == 3 ? d > 0 : cmp == 4 ? d >= 0 : cmp == 5 ? d < 0
               : cmp == 6 ? d <= 0 : d != 0;
    }
    if (cmd->vtype == 1) {
        long l = intvalue(c, cmd->lval);
        long r = cmd->rval ? intvalue(c, cmd->rval) : cmd->iconst;
        return cmp == 1 ? l == r : cmp == 3 ? l > r : cmp == 4 ? l >= r : cmp == 5 ? l < r
               : cmp == 6 ? l <= r : l != r;
    }
    // Floats compare within a tolerance of a ten-millionth of the left value.
    double l = floatvalue(c, cmd->lval);
    double r = cmd->rval ? floatvalue(c, cmd->rval) : cmd->fconst;
    double t = l / 10000000.0;
    switch (cmp) {
    case 1:
        return l - t <= r && r <= l + t;
    case 3:
        return r < l + t;
    case 4:
        return r <= l + t;
    case 5:
        return r > l - t;
    case 6:
        return r >= l - t;
    default:
        return r < l - t || r > l + t;
    }
}

// Declared ahead because loops run bodies and bodies contain loops.
void runlist(tb_ctx *c, const tb_cmd *cmd);

// Runs the body (a loop) or prints the items (a list print) for the
// current element; first tells whether a separator goes before it.
void element(tb_ctx *c, const tb_cmd *cmd, int *first)
{
    if (cmd->kind == 3) {
        runlist(c, cmd->body);
        return;
    }
    // Separators go between elements, not after the last: nets A, B and C with the separator ","
    // give A,B,C, and a loop that meets no element prints nothing.
    if (!*first)
        printitems(c, cmd->seps);
    *first = 0;
    printitems(c, cmd->elems);
}

void loop(tb_ctx *c, const tb_cmd *cmd)
{
    // The copy puts net, part, pin and instance back at the end, so an enclosing loop or a
    // following command sees the element it had before.
    tb_ctx save = *c;
    int first = 1;
    switch (cmd->range) {
    case 1:
        // Instances come in the order finishnet first met them, one pass for each distinct value
        // of the attribute.
        for (int i = 0; i < tb_instn && !c->failed; i++)
            if (strcmp(tb_insts[i].name, cmd->rangeattr) == 0) {
                c->inst = &tb_insts[i];
                element(c, cmd, &first);
            }
        break;
    case 2:
        for (int i = 0; i < tb_netn && !c->failed; i++) {
            c->net = i;
            element(c, cmd, &first);
        }
        break;
    case 3:
        for (int i = 0; i < tb_partn && !c->failed; i++) {
            c->part = i;
            // A pin index left from outside would refer to another part, so it is cleared with
            // each new part.
            c->pin = -1;
            element(c, cmd, &first);
        }
        break;
    case 4:
        if (c->part >= 0) {
            const tb_part *p = &tb_parts[c->part];
            for (int i = 0; i < p->attrn && !c->failed; i++) {
                // The instance counts over all parts, so its count here tells how many parts share
                // this part's value.
                c->inst = &tb_insts[p->attrs[i].inst];
                element(c, cmd, &first);
            }
        }
        break;
    case 5:
        if (cmd->parent == 3 && c->part >= 0) {
            const tb_part *p = &tb_parts[c->part];
            // Taken before the loop, because c->net changes with each pin and the filter below
            // must keep comparing with the enclosing net.
            int tree = curnet(c)->treenum;
            for (int i = 0; i < p->pinn && !c->failed; i++) {
                if (cmd->innets && p->pins[i].treenum != tree)
                    continue;
                c->pin = i;
                // The net follows the pin, so net values work inside a pin loop; a pin on no net
                // gets -1, the empty net.
                c->net = findtree(p->pins[i].treenum);
                element(c, cmd, &first);
            }
        } else if (cmd->parent == 2 && c->net >= 0) {
            // Pins are stored by part, so the pins of one net are found by going through those of
            // every part.
            int tree = tb_nets[c->net].treenum;
            for (int i = 0; i < tb_partn && !c->failed; i++)
                for (int j = 0; j < tb_parts[i].pinn && !c->failed; j++)
                    if (tb_parts[i].pins[j].treenum == tree) {
                        c->part = i;
                        c->pin = j;
                        element(c, cmd, &first);
                    }
        }
        break;
    }
    // The counter and the failure flag must outlive the loop: a count raised in the body is
    // normally printed after it, and a write error has to stop the outer lists too.
    save.counter = c->counter;
    save.failed = c->failed;
    *c = save;
}

void runlist(tb_ctx *c, const tb_cmd *cmd)
{
    for (; cmd && !c->failed; cmd = cmd->next) {
        switch (cmd->kind) {
        case 1:
            c->counter = 0;
            break;
        case 2:
            c->counter++;
            break;
        case 3:
        case 6:
            loop(c, cmd);
            break;
        case 4:
            // Without an else part elselist is null, and the call returns at once.
            runlist(c, compare(cmd, c) ? cmd->body : cmd->elselist);
            break;
        case 5:
            printitems(c, cmd->elems);
            break;
        }
    }
}

} // namespace

int tb_readnet(const char *project, const char *job)
{
    freenet();
    ddb_handle h = f_open(project, 0);
    if (h < 0)
        return -1;
    int r = f_search(h, TB_NETCLASS, job);
    if (r == 0) {
        r = readelement(h);
        // f_end may overwrite d_errstat, so the cause of a failed read is kept and put back. If
        // the read went well and f_end fails, the status of f_end stands.
        int st = d_errstat;
        if (f_end(h) != 0 && r == 0)
            r = -1;
        else
            d_errstat = r != 0 ? st : d_errstat;
    }
    // The same care for closing: an earlier failure keeps its own status, such as the
    // DDB_ENOTFOUND that tb_main tests for.
    int st = d_errstat;
    if (f_close(h) != 0 && r == 0)
        r = -1;
    else
        d_errstat = st;
    // A half-read netlist is discarded, so a failure leaves the arrays empty.
    if (r != 0)
        freenet();
    return r;
}

int tb_writelist(const char *path, const char *job)
{
    tb_ctx c;
    memset(&c, 0, sizeof c);
    // 0 is a valid index, so "none" has to be set after the memset.
    c.net = c.part = c.pin = -1;
    c.job = job;
    s_linenumber = 0;
    c.f = fopen(path, "w");
    if (!c.f) {
        fwrerr();
        return -1;
    }
    runlist(&c, tb_top);
    // Closing flushes the last buffered text, so a full disk may show only here. It is reported
    // unless an earlier write already was.
    if (fclose(c.f) != 0 && !c.failed) {
        c.failed = 1;
        fwrerr();
    }
    return c.failed ? -1 : 0;
}

// The command tree holds no pointers into the netlist, so the two can be freed in either order.
void tb_reset(void)
{
    tb_freescript();
    freenet();
}

} // namespace compilers
