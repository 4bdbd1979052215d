// Symbol tables of the job record; see wucsym.h.
#include "compiler/wucsym.h"

#include <string.h>

#include "base/memalloc.h"
#include "compiler/wuc_if.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucsearch.h"

namespace compiler {

// ---- Operands ------------------------------------------------------------------

void wuc_freevalue(expr_operand *op)
{
    // The pointer is nulled after the free, so a second call on the same operand finds no text to
    // release.
    m_free(op->sval);
    op->sval = nullptr;
}

// Overwrites every field without freeing anything, so an operand that still owns text must go
// through wuc_freevalue first.
void wuc_clearvalue(expr_operand *op, int kind)
{
    memset(op, 0, sizeof *op);
    op->number = -1;
    op->accstart = op->accend = -1;
    op->kind = static_cast<unsigned char>(kind);
}

int wuc_copyvalue(const expr_operand *from, expr_operand *to)
{
    // Copying onto itself must stop here: further down the target's text is freed, and that would
    // be the source's text too.
    if (from == to)
        return 0;
    char *text = nullptr;
    // Empty text is stored as null, so the copy's sval is either null or a non-empty string it
    // owns.
    if (from->sval && *from->sval) {
        text = static_cast<char *>(wuc_malloc(strlen(from->sval) + 1));
        if (!text)
            return -1;
        strcpy(text, from->sval);
    }
    // The duplicate already exists at this point, so a failed allocation returns with the target
    // unchanged. The structure assignment then copies the source's pointer, which the next line
    // replaces; otherwise both operands would own one block.
    m_free(to->sval);
    *to = *from;
    to->sval = text;
    return 0;
}

// ---- Look-ups ------------------------------------------------------------------

// Compares (class, name) with a record's (class, name).
static int wuc_cmpclassname(int cls, const char *name, int rcls, const char *rname)
{
    // The class decides first and names are compared only within one class, so the own entries of
    // class 0 form a run before those of class 1.
    if (cls != rcls)
        return cls < rcls ? -1 : 1;
    return strcmp(name, rname);
}

// Globals and functions: for a non-static name the library entries one by
// one (skipping static ones), then the own entries by (class, name).
template <typename T>
static int wuc_findclassed(T *const *list, int libbase, int count, const char *name,
                           int storeclass, int *pos)
{
    // Library entries are scanned one by one, and a hit there wins over an own entry of the same
    // name. A static look-up skips this loop and sees own entries only.
    if (storeclass == 0)
        for (int i = 0; i < libbase && i < count; i++)
            if (list[i]->storeclass == 0 && strcmp(list[i]->name, name) == 0) {
                if (pos)
                    *pos = i;
                return i;
            }
    // Positions are absolute, so a miss yields an insertion point at or after libbase. With
    // libbase 3, count 5 and own entries (0,"b"), (1,"a"), the key (0,"c") goes right of 3, then
    // left of 4, and *pos becomes 4.
    return wuc_bsearch(libbase, count - 1, [&](int k) {
        return wuc_cmpclassname(storeclass, name, list[k]->storeclass, list[k]->name);
    }, pos);
}

int wuc_findgvar(const char *name, int storeclass, int *pos)
{
    wuc_prog *pp = curpp;
    return wuc_findclassed(pp->gvarl, pp->libgvarbase, pp->gvarn, name, storeclass, pos);
}

int wuc_findufct(const char *name, int storeclass, int *pos)
{
    wuc_prog *pp = curpp;
    return wuc_findclassed(pp->ufctl, pp->libufctbase, pp->ufctn, name, storeclass, pos);
}

int wuc_findufctpar(const char *name, const wuc_ufct *fp)
{
    // Parameters are not sorted by name, so this is a linear scan; with duplicate names the first
    // one declared is found.
    for (int i = 0; i < fp->parn; i++)
        if (strcmp(fp->parl[i]->name, name) == 0)
            return i;
    return -1;
}

int wuc_findufctvar(const char *name, const wuc_ufct *fp, int *pos)
{
    return wuc_bsearch(0, fp->varn - 1, [&](int k) { return strcmp(name, fp->varl[k]->name); },
                       pos);
}

int wuc_findltypedef(const char *name, const wuc_ufct *fp, int *pos)
{
    return wuc_bsearch(0, fp->typedefn - 1,
                       [&](int k) { return strcmp(name, fp->typedefl[k]->name); }, pos);
}

int wuc_findgtypedef(const char *name, int *pos)
{
    wuc_prog *pp = curpp;
    return wuc_bsearch(0, pp->gtypedefn - 1,
                       [&](int k) { return strcmp(name, pp->gtypedefl[k]->name); }, pos);
}

// Every structure type counts, the linked libraries' ones too: a program
// names a library's structure as it names its functions and globals.
int wuc_findstruct(const char *name)
{
    wuc_prog *pp = curpp;
    for (int i = 0; i < pp->structn; i++)
        if (strcmp(pp->structl[i]->name, name) == 0)
            return i;
    return -1;
}

int wuc_findmember(const wuc_struct *sp, const char *name)
{
    for (int i = 0; i < sp->membern; i++)
        if (strcmp(sp->memberl[i]->name, name) == 0)
            return i;
    return -1;
}

int wuc_findmacro(const char *name, int *pos)
{
    wuc_prog *pp = curpp;
    return wuc_bsearch(0, pp->macron - 1,
                       [&](int k) { return strcmp(name, pp->macrol[k]->name); }, pos);
}

int wuc_findfct(const char *name, int *sys)
{
    // System functions are asked first, so a user function of the same name is not found through
    // this call. The result indexes a different table depending on *sys.
    int n = wuc_findsfct(name);
    if (n >= 0) {
        *sys = 1;
        return n;
    }
    *sys = 0;
    n = wuc_findufct(name, 0, nullptr);
    return n >= 0 ? n : wuc_findufct(name, 1, nullptr);
}

// ---- Creators ------------------------------------------------------------------

// A zeroed record of that head size with the name.
template <typename T>
static T *wuc_newnamed(const char *name)
{
    T *r = static_cast<T *>(wuc_namedblk(sizeof(T), name));
    if (r) {
        // Only the head is zeroed; the part of the name that runs past name[1] is written by the
        // strcpy, which therefore has to come second.
        memset(r, 0, sizeof(T));
        strcpy(r->name, name);
    }
    return r;
}

// Inserts the record at pos of the list, or frees it on failure.
template <typename T>
static int wuc_insertrec(T ***list, int *count, int *cap, int pos, T *r, int step)
{
    // Takes over the record: on failure it is freed here and the caller must not touch it again.
    // Only the block itself is released, not text or lists hanging from it.
    if (wuc_insertslot(list, count, cap, pos, step) < 0) {
        m_free(r);
        return -1;
    }
    (*list)[pos] = r;
    return pos;
}

// Returns an existing global unchanged. A new one goes in at its sorted place, which shifts the
// later entries, so positions obtained before the call may be one too low afterwards.
int wuc_gcgvar(const char *name, int storeclass)
{
    int pos;
    int i = wuc_findgvar(name, storeclass, &pos);
    if (i >= 0)
        return i;
    wuc_prog *pp = curpp;
    wuc_var *v = wuc_newnamed<wuc_var>(name);
    if (!v)
        return -1;
    // The zeroed record is not enough: number and the access positions need -1, and the kind marks
    // the operand as a global.
    wuc_clearvalue(&v->val, WUC_KGVAR);
    v->storeclass = storeclass;
    v->area = curcaidx;
    if (wuc_insertrec(&pp->gvarl, &pp->gvarn, &pp->maxgvar, pos, v, WUC_AREASTEP) < 0)
        return -1;
    // Everything from the insertion point on has moved up by one, so its stored number is
    // rewritten. Inserting at 4 into six entries renumbers 4, 5 and 6.
    for (int k = pos; k < pp->gvarn; k++)
        pp->gvarl[k]->val.number = k;
    return pos;
}

int wuc_gcufct(const char *name, int storeclass)
{
    int i = wuc_findufct(name, storeclass, nullptr);
    // The other storage class is tried as well, so a name declared once as static and once not
    // shares one record, which keeps its first class. The subtraction relies on storeclass being 0
    // or 1.
    if (i < 0)
        i = wuc_findufct(name, 1 - storeclass, nullptr);
    if (i >= 0)
        return i;
    int pos;
    // The first search did not keep its insertion point, so it is repeated for the requested
    // class; the order of the list depends on that class.
    wuc_findufct(name, storeclass, &pos);
    wuc_prog *pp = curpp;
    wuc_ufct *f = wuc_newnamed<wuc_ufct>(name);
    if (!f)
        return -1;
    f->area = curcaidx;
    f->storeclass = storeclass;
    f->start = f->end = WUC_NOADDR;
    f->idxnum = -1;
    f->type = WUC_TINT;
    return wuc_insertrec(&pp->ufctl, &pp->ufctn, &pp->maxufct, pos, f, WUC_AREASTEP);
}

int wuc_gcufctpar(wuc_ufct *fp, const char *name)
{
    // No look-up is made, so a repeated name adds a second record; a caller that wants names to be
    // unique has to call wuc_findufctpar first.
    wuc_ufct_par *p = wuc_newnamed<wuc_ufct_par>(name);
    if (!p)
        return -1;
    p->idxnum = -1;
    p->type = WUC_TINT;
    return wuc_insertrec(&fp->parl, &fp->parn, &fp->maxpar, fp->parn, p, WUC_TYPESTEP);
}

int wuc_gcufctvar(wuc_ufct *fp, const char *name)
{
    int pos;
    int i = wuc_findufctvar(name, fp, &pos);
    if (i >= 0)
        return i;
    wuc_var *v = wuc_newnamed<wuc_var>(name);
    if (!v)
        return -1;
    wuc_clearvalue(&v->val, WUC_KLVAR);
    v->storeclass = 1;
    v->area = curcaidx;
    if (wuc_insertrec(&fp->varl, &fp->varn, &fp->maxvar, pos, v, WUC_AREASTEP) < 0)
        return -1;
    // Locals after the new one have shifted, and their number must again equal their index in
    // varl.
    for (int k = pos; k < fp->varn; k++)
        fp->varl[k]->val.number = k;
    return pos;
}

// Fills a typedef; char with dimensions becomes string with one less.
static void wuc_settypedef(wuc_typedef *t, int type, int idxnum, int dim)
{
    // A character array counts as a string, which absorbs one dimension: char with dim 2 becomes
    // string with dim 1, char with dim 1 a plain string with dim 0. A char without dimensions
    // stays as it is.
    if (type == WUC_TCHR && dim > 0) {
        type = WUC_TSTR;
        dim--;
    }
    t->type = type;
    t->idxnum = idxnum;
    t->dim = dim;
}

int wuc_gcgtypedef(const char *name, int type, int idxnum, int dim)
{
    int pos;
    // A name already defined returns its old record as it stands; the type, index number and
    // dimensions passed in are then ignored.
    int i = wuc_findgtypedef(name, &pos);
    if (i >= 0)
        return i;
    wuc_typedef *t = wuc_newnamed<wuc_typedef>(name);
    if (!t)
        return -1;
    wuc_settypedef(t, type, idxnum, dim);
    wuc_prog *pp = curpp;
    return wuc_insertrec(&pp->gtypedefl, &pp->gtypedefn, &pp->maxgtypedef, pos, t, WUC_TYPESTEP);
}

int wuc_gcltypedef(wuc_ufct *fp, const char *name, int type, int idxnum, int dim)
{
    int pos;
    int i = wuc_findltypedef(name, fp, &pos);
    if (i >= 0)
        return i;
    wuc_typedef *t = wuc_newnamed<wuc_typedef>(name);
    if (!t)
        return -1;
    wuc_settypedef(t, type, idxnum, dim);
    return wuc_insertrec(&fp->typedefl, &fp->typedefn, &fp->maxtypedef, pos, t, WUC_TYPESTEP);
}

int wuc_gcstruct(const char *name)
{
    wuc_prog *pp = curpp;
    wuc_struct *s = wuc_newnamed<wuc_struct>(name);
    if (!s)
        return -1;
    // The count before the insertion is the position the record will get. Names are not checked
    // here, and wuc_findstruct returns the first of several equal ones.
    s->number = pp->structn;
    s->area = curcaidx;
    return wuc_insertrec(&pp->structl, &pp->structn, &pp->maxstruct, pp->structn, s,
                         WUC_TYPESTEP);
}

int wuc_gcmember(wuc_struct *sp, const char *name, int type, int idxnum, int dim)
{
    wuc_member *m = wuc_newnamed<wuc_member>(name);
    if (!m)
        return -1;
    // The type is stored as given, without the char-to-string conversion that typedefs get.
    m->type = type;
    m->idxnum = idxnum;
    m->dim = dim;
    return wuc_insertrec(&sp->memberl, &sp->membern, &sp->maxmember, sp->membern, m,
                         WUC_TYPESTEP);
}

int wuc_gcmacro(const char *name)
{
    int pos;
    int i = wuc_findmacro(name, &pos);
    if (i >= 0)
        return i;
    wuc_macro *m = wuc_newnamed<wuc_macro>(name);
    if (!m)
        return -1;
    wuc_clearvalue(&m->val, WUC_KNONE);
    wuc_prog *pp = curpp;
    if (wuc_insertrec(&pp->macrol, &pp->macron, &pp->maxmacro, pos, m, WUC_AREASTEP) < 0)
        return -1;
    // Inserting in name order moves the later macros, so their pos is brought back in line with
    // their index.
    for (int k = pos; k < pp->macron; k++)
        pp->macrol[k]->pos = k;
    return pos;
}

// ---- Freeing -------------------------------------------------------------------

template <typename T>
static void wuc_freelist(T **list, int n)
{
    // Frees the records but neither the pointer array nor text they own; callers release operand
    // values beforehand, while the records can still be read.
    for (int i = 0; i < n; i++)
        m_free(list[i]);
}

// Does not take the function out of any list; the caller has to drop the pointer or reset the
// count.
void wuc_freeufct(wuc_ufct *f)
{
    wuc_freelist(f->parl, f->parn);
    for (int i = 0; i < f->varn; i++)
        wuc_freevalue(&f->varl[i]->val);
    wuc_freelist(f->varl, f->varn);
    wuc_freelist(f->typedefl, f->typedefn);
    m_free(f->parl);
    m_free(f->varl);
    m_free(f->typedefl);
    m_free(f);
}

void wuc_freesymbols(wuc_prog *pp)
{
    wuc_freelist(pp->gtypedefl, pp->gtypedefn);
    pp->gtypedefn = 0;
    for (int i = 0; i < pp->macron; i++)
        wuc_freevalue(&pp->macrol[i]->val);
    wuc_freelist(pp->macrol, pp->macron);
    pp->macron = 0;
    // Pool operands own their text, so each value is freed before the record that holds it.
    for (int i = 0; i < pp->exprn; i++) {
        wuc_freevalue(pp->exprl[i]);
        m_free(pp->exprl[i]);
    }
    pp->exprn = 0;
    for (int i = 0; i < pp->structn; i++) {
        wuc_struct *s = pp->structl[i];
        wuc_freelist(s->memberl, s->membern);
        m_free(s->memberl);
        m_free(s);
    }
    pp->structn = 0;
    for (int i = 0; i < pp->gvarn; i++) {
        wuc_freevalue(&pp->gvarl[i]->val);
        m_free(pp->gvarl[i]);
    }
    pp->gvarn = 0;
    for (int i = 0; i < pp->ufctn; i++)
        wuc_freeufct(pp->ufctl[i]);
    pp->ufctn = 0;
    // Only these three pointer arrays are released here. Those of structures, globals and
    // functions stay attached to the job record with their capacity, and just their counts drop to
    // 0.
    m_free(pp->gtypedefl);
    m_free(pp->macrol);
    m_free(pp->exprl);
    pp->gtypedefl = nullptr;
    pp->macrol = nullptr;
    pp->exprl = nullptr;
    // The capacities have to go to zero together with the pointers, or a later insertion would
    // take the null arrays for allocated room.
    pp->maxgtypedef = pp->maxmacro = pp->maxexpr = 0;
}

// ---- Job list ------------------------------------------------------------------

int wuc_findprog(int kind, const char *name, wuc_prog *const *list, int count, int *pos)
{
    return wuc_bsearch(0, count - 1, [&](int k) {
        return wuc_cmpclassname(kind, name, list[k]->kind, list[k]->name);
    }, pos);
}

int wuc_gcprog(wuc_prog ***list, int *count, int *capacity, int kind, const char *name)
{
    if (kind < 0 || kind > 9) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "wuc_gcprog");
        return -1;
    }
    // The comparison uses strcmp and needs a real string, so a null name is looked up and stored
    // as an empty one.
    if (!name)
        name = "";
    int pos;
    int i = wuc_findprog(kind, name, *list, *count, &pos);
    if (i >= 0)
        return i;
    wuc_prog *pp = wuc_newprog(kind, name);
    if (!pp)
        return -1;
    return wuc_insertrec(list, count, capacity, pos, pp, WUC_PROGSTEP);
}

void wuc_delprog(wuc_prog **list, int *count, int pos)
{
    if (pos < 0 || pos >= *count)
        return;
    wuc_prog *pp = list[pos];
    // The symbol look-ups read through curpp, so it must not keep pointing at a record about to be
    // freed. Another job has to be made current before they are used again.
    if (curpp == pp)
        curpp = nullptr;
    // The symbol lists are reached through the job record, so they go first.
    wuc_freesymbols(pp);
    wuc_freeprog(pp);
    // Closes the gap: with 5 records and pos 2, two pointers move down; for the last record the
    // length is 0. Records behind pos change position, so indexes kept by callers shift by one.
    memmove(list + pos, list + pos + 1, sizeof(wuc_prog *) * static_cast<size_t>(*count - pos - 1));
    (*count)--;
}

} // namespace compiler
