// Helpers shared by the packager modules: sorted pointer lists, names and
// number parsing.
#ifndef PACKAGER_PACK_INT_H
#define PACKAGER_PACK_INT_H

#include <string.h>

#include "base/filedamage.h"
#include "packager/pack.h"

namespace packager {

#define PK_STEP 20             // growth of the pointer lists
#define PK_ATTRSTEP 5          // attribute and alternative-name lists
#define PK_LIBSTEP 10          // library entries

// Inserts p at pos of a pointer list of *n entries (capacity *cap, grown by
// step); 0, or -1 with nothing changed.
int pk_insptr(void ***list, int *n, int *cap, int step, int pos, void *p);

template <typename T>
inline int pk_insert(T ***list, int *n, int *cap, int step, int pos, T *p)
{
    void **l = reinterpret_cast<void **>(*list);
    int r = pk_insptr(&l, n, cap, step, pos, p);
    *list = reinterpret_cast<T **>(l);
    return r;
}

// Binary search over n entries with cmp(i) = entry i compared with the key:
// the index found, or -(insertion position) - 1.
template <typename F>
inline int pk_bsearch(int n, F cmp)
{
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = cmp(mid);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -lo - 1;
}

// Copies src into a name buffer, cut at PK_MAXNAME characters.
inline void pk_cpy(char *dst, const char *src)
{
    size_t n = strnlen(src, PK_MAXNAME);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Values of an element being loaded: 0, or -1 after reporting the
// database error.
int pk_rdint(ddb_handle h, int *v);
int pk_rdstr(ddb_handle h, char *s);
// Ends a failed step on h: the file closed, the database error of the
// step reported; -1.
int pk_fail(ddb_handle h);
// Reports a damaged element (status 6, the place recorded as by
// D_DAMAGED); -1. PK_DAMAGED() names the line where it stands.
int pk_damagedat(const char *where);
#define PK_DAMAGED() pk_damagedat(D_WHERE)
// Records of an element being loaded, each `code`, name and value, until
// 0; fn(name, value) takes each. Another code is a damaged element.
template <typename F>
inline int pk_rdattrs(ddb_handle h, int code, F fn)
{
    for (;;) {
        int c;
        char name[PK_MAXNAME + 1], value[PK_MAXNAME + 1];
        if (pk_rdint(h, &c) != 0)
            return -1;
        if (c == 0)
            return 0;
        if (c != code)
            return PK_DAMAGED();
        if (pk_rdstr(h, name) != 0 || pk_rdstr(h, value) != 0 || fn(name, value) != 0)
            return -1;
    }
}

// The value of a request attribute (a package or a physical part) in the
// current attribute list, blanks removed at both ends and normalised, into
// out (empty without one); -1 when a value normalises to nothing.
int pk_reqattr(const char *name, char *out);

// Removes blanks at both ends, in place.
void pk_trim(char *s);

// A decimal number in millimetres: 0 and the value in database units when
// it exceeds 0.01, else -1.
int pk_parsemm(const char *s, double *units);
// A whole number not below 0; 0, else -1.
int pk_parseprio(const char *s, int32_t *v);

// Tags of kind 1 for the part being packed (into curattrl), of kind 2 for
// the pins of a logical part just packed.
int applyparttags(const char *plain);
int applypintags(log_part *lp);

// The capacity owned by the lists of pack.h (kept beside each count).
extern int ctreecap, cpartcap, lpartcap, llibcap, otreecap, patrnumcap, aepartcap, descap,
    oldasscap, ophpasscap;

// Frees one record of each kind with what it owns.
void freecontree(con_tree *t);
void freeconpart(con_part *cp);
void freelogpart(log_part *lp);

} // namespace packager

#endif
