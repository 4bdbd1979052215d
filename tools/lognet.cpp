// Logical netlist model and writers; see lognet.h.
#include "tools/lognet.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/sysutil.h"
#include "layout/loglib/loglutil.h"
#include "tools/namelist.h"
#include "compilers/cmdframe.h"

using namespace compilers;

namespace tools {

namespace {

#define LN_STEP 20             // growth of the part, net and waiting lists

#define LN_ATTRCLASS 850
#define LN_LIBCLASS 900

// dst must have LN_MAXNAME + 1 bytes; a longer source is cut at 40 characters.
void copyname(char *dst, const char *src)
{
    snprintf(dst, LN_MAXNAME + 1, "%.*s", LN_MAXNAME, src);
}

void error2(const char *key, const char *item)
{
    strerritem(item);
    prterr(cf_msg(key));
}

// The net number a pin takes on net i.
int pinnet(const ln_model *m, int i)
{
    // Pins keep the net's number, not its index: an index shifts when a net is inserted before it,
    // the number stays.
    return strcmp(m->nets[i].name, "nc") == 0 ? LN_NC : m->nets[i].number;
}

// Finds or creates the net of that name; its index or -1.
int getnet(ln_model *m, const char *name)
{
    int i = nl_search(m->nets, m->nnets, sizeof(ln_net), offsetof(ln_net, name), name);
    if (i >= 0)
        return i;
    // A miss comes back as -(position) - 1, so -3 means "insert at 2". The offset by one keeps
    // position 0 apart from a hit at index 0.
    i = -i - 1;
    void *p = m->nets;
    if (nl_grow(&p, m->nnets, &m->capnets, sizeof(ln_net), LN_STEP) != 0)
        return -1;
    // Taken over only after success, since growing may have moved the array.
    m->nets = static_cast<ln_net *>(p);
    memmove(&m->nets[i + 1], &m->nets[i], sizeof(ln_net) * static_cast<size_t>(m->nnets - i));
    ln_net &n = m->nets[i];
    // The number is the count before the insertion. Creating "b" and then "a" gives the order a, b
    // with the numbers 1, 0.
    n.number = m->nnets;
    n.tree = -1;
    n.npins = 0;
    copyname(n.name, name);
    m->nnets++;
    return i;
}

// Makes net i the statement's net: every collected pin joins it.
void takenet(ln_model *m, int i)
{
    m->curnet = i;
    int num = pinnet(m, i);
    for (int w = 0; w < m->nwait; w++) {
        ln_part &p = m->parts[m->wait[w].part];
        // The pin is searched again by name because its index may have changed: after u1.2 is
        // collected, u1.1 is inserted in front of it.
        int k = nl_search(p.pins, p.npins, sizeof(ln_pin), offsetof(ln_pin, name), m->wait[w].pin);
        if (k >= 0) {
            p.pins[k].net = num;
            m->nets[i].npins++;
        }
    }
    m->nwait = 0;
}

// The model as the plan netlist writer walks it.
void plannet(const void *ctx, int i, const char **name, int *number)
{
    // The name handed out points into the model, so the model must stay unchanged while the writer
    // walks it. The same holds for the parts and pins below.
    const ln_net &n = static_cast<const ln_model *>(ctx)->nets[i];
    *name = n.name;
    *number = n.number;
}

void planpart(const void *ctx, int i, const char **name, const char **symbol, int *npins)
{
    const ln_part &p = static_cast<const ln_model *>(ctx)->parts[i];
    *name = p.name;
    *symbol = p.symbol;
    *npins = p.npins;
}

void planpin(const void *ctx, int part, int k, const char **name, int *net)
{
    const ln_pin &p = static_cast<const ln_model *>(ctx)->parts[part].pins[k];
    *name = p.name;
    *net = p.net;
}

int fail(ddb_handle h)
{
    // Saved across f_close, so that dberr reports the first cause. A negative h means that there
    // is nothing to close.
    int st = d_errstat;
    if (h >= 0)
        f_close(h);
    d_errstat = st;
    s_linenumber = 0;
    dberr();
    return -1;
}

} // namespace

void ln_init(ln_model *m)
{
    memset(m, 0, sizeof *m);
    // Zero would be a valid net index, so "unknown" needs its own value. Nothing is released here;
    // a filled model goes through ln_free instead.
    m->curnet = -1;
}

void ln_free(ln_model *m)
{
    // The pin arrays hang on the parts, so they go before the part array. The ln_init at the end
    // leaves an empty model that can be filled again.
    for (int i = 0; i < m->nparts; i++)
        m_free(m->parts[i].pins);
    m_free(m->parts);
    m_free(m->nets);
    m_free(m->wait);
    ln_init(m);
}

int ln_findpart(const ln_model *m, const char *name)
{
    int i = nl_search(m->parts, m->nparts, sizeof(ln_part), offsetof(ln_part, name), name);
    // The insert position that a miss carries is of no use to callers, so every miss becomes -1.
    return i < 0 ? -1 : i;
}

int ln_findnet(const ln_model *m, const char *name)
{
    int i = nl_search(m->nets, m->nnets, sizeof(ln_net), offsetof(ln_net, name), name);
    return i < 0 ? -1 : i;
}

// ---- Action routines ---------------------------------------------------------

// The token as a name: at most 40 characters, lower case, without '~'.
int p_name(ln_model *m, int)
{
    size_t n = 0;
    // Only characters kept count towards the 40, so a dropped "~" takes no room.
    for (const char *s = s_scanstr; *s && n < LN_MAXNAME; s++)
        if (*s != '~')
            m->name[n++] = *s;
    m->name[n] = '\0';
    su_lowercase(m->name);
    return 0;
}

int p_namepiece(ln_model *m, int)
{
    copyname(m->piece, s_scanstr);
    su_lowercase(m->piece);
    return 0;
}

int p_namepcfirst(ln_model *m, int)
{
    strcpy(m->name, m->piece);
    return 0;
}

int p_namepcnext(ln_model *m, int)
{
    size_t n = strlen(m->name);
    // The size is what remains with the closing zero. With 38 characters present it is 3, so of
    // "abcd" only "ab" is added.
    snprintf(m->name + n, LN_MAXNAME + 1 - n, "%s", m->piece);
    return 0;
}

int p_partname(ln_model *m, int)
{
    strcpy(m->partname, m->name);
    return 0;
}

int p_newpart(ln_model *m, int)
{
    // The part name comes from p_partname and the symbol from the current name, so the symbol must
    // be read between p_partname and this call. A repeated part is reported and its first
    // definition stays, whatever symbol the second one gives.
    int i = nl_search(m->parts, m->nparts, sizeof(ln_part), offsetof(ln_part, name), m->partname);
    if (i >= 0) {
        error2("MSGMULPART", m->partname);
        return 0;
    }
    i = -i - 1;
    void *p = m->parts;
    if (nl_grow(&p, m->nparts, &m->capparts, sizeof(ln_part), LN_STEP) != 0)
        return -1;
    m->parts = static_cast<ln_part *>(p);
    memmove(&m->parts[i + 1], &m->parts[i], sizeof(ln_part) * static_cast<size_t>(m->nparts - i));
    ln_part &np = m->parts[i];
    // Clears the bytes left by the shifted entry, above all its pins pointer, which now belongs to
    // the part one place up.
    memset(&np, 0, sizeof np);
    copyname(np.name, m->partname);
    copyname(np.symbol, m->name);
    m->nparts++;
    // Collected pins name parts by index: indices behind i moved up.
    for (int w = 0; w < m->nwait; w++)
        if (m->wait[w].part >= i)
            m->wait[w].part++;
    return 0;
}

int p_partattrname(ln_model *m, int)
{
    strcpy(m->attrname, m->name);
    return 0;
}

int p_conpart(ln_model *m, int)
{
    strcpy(m->conpart, m->name);
    return 0;
}

int p_conpin(ln_model *m, int)
{
    int pi = ln_findpart(m, m->conpart);
    if (pi < 0) {
        error2("MSGNOPART", m->conpart);
        return 0;
    }
    ln_part &p = m->parts[pi];
    int k = nl_search(p.pins, p.npins, sizeof(ln_pin), offsetof(ln_pin, name), m->name);
    if (k < 0) {
        k = -k - 1;
        // No capacity is kept for pins: the array is taken as full at npins and grows by one for
        // each new pin.
        int cap = p.npins;
        void *v = p.pins;
        if (nl_grow(&v, p.npins, &cap, sizeof(ln_pin), 1) != 0)
            return -1;
        p.pins = static_cast<ln_pin *>(v);
        memmove(&p.pins[k + 1], &p.pins[k], sizeof(ln_pin) * static_cast<size_t>(p.npins - k));
        p.pins[k].net = LN_NONE;
        copyname(p.pins[k].name, m->name);
        p.npins++;
    } else if (p.pins[k].net != LN_NONE) {
        // Any value but LN_NONE counts as used, so a pin named twice within one statement is
        // caught too, while it is still LN_COLLECTED. Two lines name first the part, then the pin;
        // the parse goes on.
        error2("MSGQUESTPART", p.name);
        error2("MSGMULPIN", m->name);
        return 0;
    }
    // Once the statement's net is known the pin joins it directly. Otherwise it waits for takenet,
    // called from p_conname or, for a statement without a name, from p_conend.
    if (m->curnet >= 0) {
        p.pins[k].net = pinnet(m, m->curnet);
        m->nets[m->curnet].npins++;
        return 0;
    }
    p.pins[k].net = LN_COLLECTED;
    void *v = m->wait;
    if (nl_grow(&v, m->nwait, &m->capwait, sizeof(ln_waiting), LN_STEP) != 0)
        return -1;
    m->wait = static_cast<ln_waiting *>(v);
    // An index rather than a pointer, since the part array may move; p_newpart corrects it when it
    // inserts a part.
    m->wait[m->nwait].part = pi;
    copyname(m->wait[m->nwait].pin, m->name);
    m->nwait++;
    return 0;
}

// A second net name in one statement stops the parse; an empty name names
// nothing, so the statement's end makes a net "@n".
int p_conname(ln_model *m, int)
{
    if (m->curnet >= 0) {
        s_errstat = 4;
        return -1;
    }
    if (!m->name[0])
        return 0;
    // Reached only while curnet is -1, so inserting a net cannot shift the index of a current one.
    // p_conend keeps to the same rule.
    int i = getnet(m, m->name);
    if (i < 0)
        return -1;
    takenet(m, i);
    return 0;
}

int p_conend(ln_model *m, int)
{
    if (m->curnet < 0) {
        char nm[LN_MAXNAME + 1];
        // Counted up before use, so the first unnamed connection makes "@1".
        snprintf(nm, sizeof nm, "@%d", ++m->gencount);
        int i = getnet(m, nm);
        if (i < 0)
            return -1;
        takenet(m, i);
    }
    // Without this reset the next statement's pins would join this net, and its own name would be
    // refused by p_conname.
    m->curnet = -1;
    m->nwait = 0;
    return 0;
}

// ---- Writers -----------------------------------------------------------------

int writecon(const ln_model *m, const char *project, const char *elname)
{
    ll_plannet src = {m->nnets, m->nparts, m, plannet, planpart, planpin};
    ddb_handle h = f_open(project, 1);
    if (h < 0 || ll_storeplannet(h, elname, &src) != 0)
        return fail(h);
    // A failed close counts as a failed write. fail gets -1 so that the handle is not closed a
    // second time.
    return f_close(h) == 0 ? 0 : fail(-1);
}

int writeattr(const ln_model *m, const char *project, const char *planname)
{
    ddb_handle h = f_open(project, 1);
    if (h < 0)
        return fail(h);
    for (int i = 0; i < m->nparts; i++) {
        const ln_part &p = m->parts[i];
        int r = f_storestart(h, LN_ATTRCLASS, p.name, 1) || f_storeint(h, 1) ||
                f_storestr(h, planname, LN_MAXNAME);
        // The type group is left out for a part without a physical type; its element then holds
        // just 1, the plan name and the final 0.
        if (r == 0 && p.phys[0])
            r = f_storeint(h, 2) || f_storestr(h, "$plname", LN_MAXNAME) ||
                f_storestr(h, p.phys, LN_MAXNAME);
        if (r != 0 || f_storeint(h, 0) != 0 || f_end(h) != 0)
            return fail(h);
    }
    return f_close(h) == 0 ? 0 : fail(-1);
}

int writesymletdef(ln_model *m, const char *project)
{
    ddb_handle h = f_open(project, 1);
    if (h < 0)
        return fail(h);
    // The marks of an earlier call would make parts be skipped, so they are cleared first; this is
    // why the model is not const here.
    for (int i = 0; i < m->nparts; i++)
        m->parts[i].done = 0;
    for (int i = 0; i < m->nparts; i++) {
        if (m->parts[i].done)
            continue;
        const char *sym = m->parts[i].symbol;
        int typed = 1;
        // Starting at i is enough: an earlier part with this symbol would already have marked part
        // i as done.
        for (int j = i; j < m->nparts; j++)
            if (strcmp(m->parts[j].symbol, sym) == 0) {
                m->parts[j].done = 1;
                // One part without a type rules out the symbol. If u1 and u2 share "7400" and only
                // u1 has "dip14", typed ends as 0 and no entry is stored for "7400".
                typed &= m->parts[j].phys[0] != '\0';
            }
        if (!typed)
            continue;
        if (f_storestart(h, LN_LIBCLASS, sym, 1) != 0 || f_storeint(h, 7) != 0 ||
            f_storestr(h, "*", LN_MAXNAME) != 0 || f_storeint(h, 6) != 0 ||
            f_storeint(h, 0) != 0 || f_end(h) != 0)
            return fail(h);
    }
    return f_close(h) == 0 ? 0 : fail(-1);
}

} // namespace tools
