// Rule system: the public calls of the registry and the fetch; see
// rulesys.h. The stores are in rulestore.cpp.
#include "layout/rules/rulesys.h"

#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "layout/rules/rulecode_int.h"
#include "layout/rules/rulesys_int.h"

// Registers objects under sets of rule names and later fetches the content of those rules from a
// file. The public calls below first go through rl_enter, which clears the status and stops them
// before rl_init, and then work on the shared tables objtab, combtab and ruletab. Registration
// turns names into rule ids, the ids into one combination, and links the object to it;
// rl_fetchrules then walks ruletab for rules without content. Failures leave their code in these
// globals.
int rl_errstat;
int rl_interr;
char rl_errstring[RL_MAXNAME + 1];
// The loader that rl_fetchrules calls for each rule it still needs. It returns 0 on success and
// otherwise must leave the reason in rl_errstat, because the fetch decides by that code whether to
// go on.
int (*rl_loadrulefn)(ddb_handle h, rl_rule_des *rule) = rl_loadrule;

// Starts a call: clears the status; -1 with status 3 when the system is not
// initialised.
static int rl_enter(void)
{
    // Only the status is cleared here; rl_interr and rl_errstring may still hold values from an
    // earlier call, so read them only together with a status that sets them.
    rl_errstat = 0;
    if (!rl_initdone) {
        rl_errstat = RL_ERRPAR;
        return -1;
    }
    return 0;
}

static int parerr(void)
{
    rl_errstat = RL_ERRPAR;
    return -1;
}

int rl_init(void)
{
    if (rl_initdone)
        return parerr();
    rl_freestores();
    rl_initdone = 1;
    rl_errstat = 0;
    rl_interr = 0;
    rl_errstring[0] = '\0';
    return 0;
}

int rl_clearall(void)
{
    if (rl_enter() < 0)
        return -1;
    rl_freestores();
    return 0;
}

int rl_term(void)
{
    if (rl_enter() < 0)
        return -1;
    rl_freestores();
    rl_initdone = 0;
    return 0;
}

// Does not go through rl_enter, so it neither checks initialisation nor clears an old status; the
// calls here do that first. A null result always comes with a status.
rl_obj_des *rl_addrobj(int objclass, int id)
{
    rl_obj_des *o = nullptr;
    if (objclass >= 0 && id >= 0) {
        int pos = findobj(objclass, id);
        if (pos >= 0)
            o = static_cast<rl_obj_des *>(objtab.ptrl[pos]);
    } else if (objclass == -1 && id >= 0) {
        o = static_cast<rl_obj_des *>(rl_tabget(&objtab, id));
    } else {
        parerr();
        return nullptr;
    }
    if (!o)
        rl_errstat = RL_ERROBJNFND;
    return o;
}

// Inserts v into the ascending list l of n ids unless it is there.
static void insid(int *l, int *n, int v)
{
    // Searches from the end for the insertion point. With l = {2, 5, 9}, v = 7 stops at i = 2 and
    // gives {2, 5, 7, 9}, while v = 5 finds l[1] equal and changes nothing. The caller must
    // provide room for one more id.
    int i = *n;
    while (i > 0 && l[i - 1] > v)
        i--;
    if (i > 0 && l[i - 1] == v)
        return;
    memmove(&l[i + 1], &l[i], (*n - i) * sizeof(int));
    l[i] = v;
    (*n)++;
}

// The combination of the named rules (rules created as needed).
static rl_comb_des *buildcomb(const char *const *names, int count)
{
    // One slot per name is enough, since repeated names add no id.
    int *l = static_cast<int *>(m_malloc(static_cast<size_t>(count) * sizeof(int)));
    if (!l) {
        rl_memerr();
        return nullptr;
    }
    int n = 0;
    char name[RL_MAXNAME + 1];
    for (int i = 0; i < count; i++) {
        strncpy(name, names[i], RL_MAXNAME);
        // strncpy writes no terminator when the name fills all RL_MAXNAME characters.
        name[RL_MAXNAME] = '\0';
        rl_rule_des *r = gcruledes(name);
        if (!r) {
            m_free(l);
            return nullptr;
        }
        // Sorting and dropping repeats makes the list independent of the order in which the names
        // were given, so equal sets reach gccombdes as equal lists.
        insid(l, &n, r->id);
    }
    rl_comb_des *c = gccombdes(l, n);
    m_free(l);
    return c;
}

// The descriptor of a new registration (class, extid; -1: a new id) with no
// combination yet; null with status 137 when the object has rules already.
static rl_obj_des *newregobj(int objclass, int extid, rl_attrfunc fn)
{
    int oid = -1;
    // Without an external id, the same free id serves as external id and object id; otherwise oid
    // stays -1.
    if (extid == -1)
        extid = oid = rl_lowfreeid(&objtab);
    rl_obj_des *o = gcobjdes(objclass, extid, oid, fn);
    if (!o)
        return nullptr;
    // A descriptor that exists but has no combination is accepted and gets the new callback.
    if (o->comb >= 0) {
        rl_errstat = RL_ERROBJDBLD;
        return nullptr;
    }
    o->attrfn = fn;
    return o;
}

// Adds object o to combination c.
static int joincomb(rl_obj_des *o, rl_comb_des *c)
{
    // The combination's object list is updated first, so that o->comb never names a combination
    // that refused the object.
    if (regcombobj(c, o->id) < 0)
        return -1;
    o->comb = c->id;
    return 0;
}

int rl_regobject(int objclass, int extid, const char *const *names, int count, rl_attrfunc fn,
                 int *objid)
{
    if (rl_enter() < 0)
        return -1;
    if (objclass < 0 || extid < -1 || count <= 0 || !names)
        return parerr();
    // All names are checked before anything is created, so a bad one leaves the stores unchanged.
    for (int i = 0; i < count; i++) {
        size_t len = names[i] ? strlen(names[i]) : 0;
        if (len < 1 || len > RL_MAXNAME)
            return parerr();
    }
    rl_obj_des *o = newregobj(objclass, extid, fn);
    if (!o)
        return -1;
    rl_comb_des *c = buildcomb(names, count);
    if (!c || joincomb(o, c) < 0)
        return -1;
    if (objid)
        *objid = o->id;
    return 0;
}

int rl_unregobject(int objclass, int id)
{
    if (rl_enter() < 0)
        return -1;
    rl_obj_des *o = rl_addrobj(objclass, id);
    if (!o)
        return -1;
    if (o->comb >= 0) {
        rl_comb_des *c = static_cast<rl_comb_des *>(rl_tabget(&combtab, o->comb));
        // The order matters: the object leaves the list first, and only then does objn tell
        // whether the combination is still used. With two objects sharing it, the first removal
        // leaves objn at 1 and keeps it; the second reaches 0 and deletes it.
        if (!c || unregcombobj(c, o->id) < 0 || (c->objn == 0 && delcomb(c->id) < 0))
            return rl_interror(RL_IE_UNREGCOMB);
        o->comb = -1;
    }
    if (delobj(o->id) < 0)
        return rl_interror(RL_IE_UNREGOBJ);
    return 0;
}

int rl_getobjrules(int objclass, int id, const char ***names, int *count)
{
    if (rl_enter() < 0)
        return -1;
    *names = nullptr;
    *count = 0;
    rl_obj_des *o = rl_addrobj(objclass, id);
    if (!o)
        return -1;
    // An object without a combination is a success with no names, not an error.
    if (o->comb < 0)
        return 0;
    rl_comb_des *c = static_cast<rl_comb_des *>(rl_tabget(&combtab, o->comb));
    if (!c)
        return rl_interror(RL_IE_NODES);
    if (c->rulen == 0)
        return 0;
    const char **l = static_cast<const char **>(
        m_malloc(static_cast<size_t>(c->rulen) * sizeof(const char *)));
    if (!l)
        return rl_memerr();
    for (int i = 0; i < c->rulen; i++) {
        rl_rule_des *r = static_cast<rl_rule_des *>(rl_tabget(&ruletab, c->rulel[i]));
        if (!r) {
            m_free(l);
            return rl_interror(RL_IE_NODES);
        }
        // Borrowed pointer into the descriptor; the caller frees the array but not the strings.
        l[i] = r->name;
    }
    *names = l;
    *count = c->rulen;
    return 0;
}

int rl_copyobjreg(int newclass, int newextid, int objclass, int id, int *objid)
{
    if (rl_enter() < 0)
        return -1;
    if (newclass < 0 || newextid < -1)
        return parerr();
    rl_obj_des *src = rl_addrobj(objclass, id);
    if (!src)
        return -1;
    // Both values are read before newregobj can add a descriptor, and src is not used after that.
    int comb = src->comb;
    rl_attrfunc fn = src->attrfn;
    rl_obj_des *o = newregobj(newclass, newextid, fn);
    if (!o)
        return -1;
    // A source without a combination yields a copy that has only the callback.
    if (comb >= 0) {
        rl_comb_des *c = static_cast<rl_comb_des *>(rl_tabget(&combtab, comb));
        if (!c)
            return rl_interror(RL_IE_NODES);
        if (joincomb(o, c) < 0)
            return -1;
    }
    if (objid)
        *objid = o->id;
    return 0;
}

// Maps the element layer's d_errstat to rl_errstat; -1.
int rl_dberr(void)
{
    // Always returns -1, so callers can return its result directly. The two format cases share one
    // status and are told apart by rl_interr, 1000 or 1001.
    switch (d_errstat) {
    case DDB_ENOMEM:
        rl_errstat = RL_ERRMEM;
        break;
    case DDB_ECREATE:
        rl_errstat = RL_ERRFCR;
        break;
    case DDB_EIO:
        rl_errstat = RL_ERRFRW;
        break;
    case DDB_EMAGIC:
        rl_errstat = RL_ERRNODDB;
        break;
    case DDB_EDAMAGED:
        rl_errstat = RL_ERRFSTRUCT;
        break;
    case DDB_ETYPE:
        rl_errstat = RL_ERRRULBFMT;
        rl_interr = 1000;
        break;
    case DDB_EOLDFMT:
        rl_errstat = RL_ERRRULBFMT;
        rl_interr = 1001;
        break;
    case DDB_ENOFILE:
        rl_errstat = RL_ERRNFILE;
        break;
    default:
        rl_errstat = RL_ERRFOTH;
        break;
    }
    return -1;
}

int rl_fetchrules(const char *path)
{
    if (rl_enter() < 0)
        return -1;
    ddb_handle h = -1;
    // The initialiser zeroes the whole array, so the strncpy below stays terminated even for a
    // name of full length.
    char missing[RL_MAXNAME + 1] = "";
    for (int id = 0; id < ruletab.idxn; id++) {
        rl_rule_des *r = static_cast<rl_rule_des *>(rl_tabget(&ruletab, id));
        // Skips ids without a descriptor and rules whose content is already there.
        if (!r || r->loaded)
            continue;
        if (h < 0) {
            if (!rl_loadrulefn)
                return parerr();
            h = f_open(path, 0);
            if (h < 0)
                return rl_dberr();
        }
        if (rl_loadrulefn(h, r) == 0) {
            r->loaded = 1;
        } else if (rl_errstat == RL_ERRRULNFND) {
            if (!missing[0])
                strncpy(missing, r->name, RL_MAXNAME);
            // A missing rule does not end the loop. If rules 1 and 3 are missing, rule 2 is still
            // loaded and the name of rule 1 is reported; both stay unloaded and are tried again by
            // the next fetch.
            rl_errstat = 0;
        } else {
            // Rules loaded before the failure keep their mark, so a repeated fetch continues with
            // the rest.
            f_close(h);
            return -1;
        }
    }
    // A failing close is reported in preference to a missing rule.
    if (h >= 0 && f_close(h) < 0)
        return rl_dberr();
    if (missing[0]) {
        rl_errstat = RL_ERRRULNFND;
        memcpy(rl_errstring, missing, sizeof rl_errstring);
        return -1;
    }
    return 0;
}
