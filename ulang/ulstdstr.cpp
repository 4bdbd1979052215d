// Standard functions on characters and strings. Positions count from 0
// unless a function says they are 1-based; an absent text is the empty
// string. Functions that change a string work on a private copy of its
// text and store the result back into the reference argument.
#include <ctype.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/sysutil.h"
#include "ulang/ulstd.h"

// ---- Characters ----------------------------------------------------------------

// The char argument as the byte the C library classifies.
static int argchr(ul_program_image *img, int k)
{
    const ul_value *v = ul_arg(img, k);
    // The cast keeps the byte in 0 to 255, as the C classifiers require: a signed char of -23
    // becomes 233. That leaves -1 free to mean an absent argument.
    return v ? static_cast<unsigned char>(v->c) : -1;
}

// The C functions may return any nonzero value for true, so it is reduced to 1. With an absent
// argument the result is not set at all.
#define UL_CLASSFN(name)                                                                 \
    static int ul_##name(ul_program_image *img, ul_value *result)                         \
    {                                                                                     \
        int c = argchr(img, 1);                                                           \
        if (c >= 0)                                                                       \
            uli_setint(result, name(c) ? 1 : 0);                                          \
        return 0;                                                                         \
    }
UL_CLASSFN(isalnum)
UL_CLASSFN(isalpha)
UL_CLASSFN(iscntrl)
UL_CLASSFN(isdigit)
UL_CLASSFN(isgraph)
UL_CLASSFN(islower)
UL_CLASSFN(isprint)
UL_CLASSFN(ispunct)
UL_CLASSFN(isspace)
UL_CLASSFN(isupper)
UL_CLASSFN(isxdigit)

static int ul_tolower(ul_program_image *img, ul_value *result)
{
    int c = argchr(img, 1);
    uli_setchr(result, c >= 0 ? tolower(c) : 0);
    return 0;
}

static int ul_toupper(ul_program_image *img, ul_value *result)
{
    int c = argchr(img, 1);
    uli_setchr(result, c >= 0 ? toupper(c) : 0);
    return 0;
}

// ---- Reading strings --------------------------------------------------------------

static int ul_strlen(ul_program_image *img, ul_value *result)
{
    const ul_value *v = ul_arg(img, 1);
    uli_setint(result, v ? uli_strlen(v) : 0);
    return 0;
}

// strcmp and memcmp promise only the sign of their value, so it is reduced to -1, 0 or 1 before a
// program sees it.
static int sign(int v)
{
    return v < 0 ? -1 : v > 0;
}

// The rules for absent texts that strcmp and numstrcmp share: 2 when both
// texts are there and need comparing, else the result.
static int nulltexts(ul_program_image *img, const char **a, const char **b)
{
    *a = ul_argstr(img, 1);
    *b = ul_argstr(img, 2);
    if (!ul_arg(img, 2))
        return **a ? 1 : 0;
    // From here an empty text decides alone: empty against "a" gives -1, "a" against empty gives
    // 1, two empty ones 0. The 2 lies outside the range of comparison results, so callers can tell
    // it from a finished answer.
    if (!**a)
        return **b ? -1 : 0;
    if (!**b)
        return 1;
    return 2;
}

static int ul_strcmp(ul_program_image *img, ul_value *result)
{
    const char *a, *b;
    int r = nulltexts(img, &a, &b);
    uli_setint(result, r == 2 ? sign(strcmp(a, b)) : r);
    return 0;
}

// Numeric string order: digit runs compare as numbers written with their
// leading zeros (the longer run is greater), a digit run is greater than
// any other character, other characters compare as signed bytes, and a
// string that is the start of the other is smaller.
int ul_textnumcmp(const char *a, const char *b)
{
    // Both pointers stand at the start of a digit run or on another character, and everything
    // before them was equal. "a10" against "a9" passes the "a", then finds runs of 2 and 1 digits
    // and returns 1; "a07" is greater than "a7" for the same reason.
    while (*a && *b) {
        bool da = isdigit(static_cast<unsigned char>(*a)), db = isdigit(static_cast<unsigned char>(*b));
        if (da && db) {
            size_t na = 0, nb = 0;
            while (isdigit(static_cast<unsigned char>(a[na])))
                na++;
            while (isdigit(static_cast<unsigned char>(b[nb])))
                nb++;
            // The runs are never converted to integers, so their length cannot cause an overflow.
            if (na != nb)
                return na > nb ? 1 : -1;
            // With equal lengths the byte order of the digits is also their numeric order.
            int c = memcmp(a, b, na);
            if (c)
                return sign(c);
            a += na;
            b += nb;
        } else if (da != db) {
            // This overrides the character codes: "a1" is greater than "ab", although '1' comes
            // before 'b' in ASCII.
            return da ? 1 : -1;
        } else {
            // As signed bytes, characters from 128 up are negative and sort before the ASCII ones,
            // whereas strcmp compares them as unsigned.
            signed char ca = static_cast<signed char>(*a), cb = static_cast<signed char>(*b);
            if (ca != cb)
                return ca > cb ? 1 : -1;
            a++;
            b++;
        }
    }
    return *a ? 1 : *b ? -1 : 0;
}

static int ul_numstrcmp(ul_program_image *img, ul_value *result)
{
    const char *a, *b;
    int r = nulltexts(img, &a, &b);
    uli_setint(result, r == 2 ? ul_textnumcmp(a, b) : r);
    return 0;
}

static int ul_strmatch(ul_program_image *img, ul_value *result)
{
    uli_setint(result, su_wccomp(ul_argstr(img, 1), ul_argstr(img, 2), 0));
    return 0;
}

static int ul_strcspn(ul_program_image *img, ul_value *result)
{
    uli_setint(result, static_cast<int>(strcspn(ul_argstr(img, 1), ul_argstr(img, 2))));
    return 0;
}

static int ul_strspn(ul_program_image *img, ul_value *result)
{
    uli_setint(result, static_cast<int>(strspn(ul_argstr(img, 1), ul_argstr(img, 2))));
    return 0;
}

// The scan mode: a missing mode or one not 0 looks for characters of the set.
static bool inset(ul_program_image *img)
{
    const ul_value *m = ul_arg(img, 4);
    return !m || m->i != 0;
}

// Start and result are 1-based, and a start of 0 counts as 1. In "ab,c" with the set "," and start
// 1 the scan stops at index 2 and returns 3. Without a match it returns the length plus one, here
// 5; 0 marks an empty text or set, or a start outside the text.
static int ul_strscannext(ul_program_image *img, ul_value *result)
{
    const char *s = ul_argstr(img, 1), *set = ul_argstr(img, 2);
    int start = ul_argint(img, 3), len = static_cast<int>(strlen(s));
    bool want = inset(img);
    if (!*s || !*set || start < 0 || start > len) {
        uli_setint(result, 0);
        return 0;
    }
    int k = start > 0 ? start - 1 : 0;
    // The bound on k also keeps the terminator away from strchr, which would find it in every set.
    while (k < len && (strchr(set, s[k]) != nullptr) != want)
        k++;
    uli_setint(result, k + 1);
    return 0;
}

static int ul_strscanprior(ul_program_image *img, ul_value *result)
{
    const char *s = ul_argstr(img, 1), *set = ul_argstr(img, 2);
    int start = ul_argint(img, 3), len = static_cast<int>(strlen(s));
    bool want = inset(img);
    uli_setint(result, 0);
    if (!*s || !*set || start <= 0)
        return 0;
    // A start beyond the end scans from the last character. The value stored is the index counted
    // from 0, unlike in strscannext: "ab,c" with the set "," and start 4 gives 2.
    for (int k = (start > len ? len : start) - 1; k >= 0; k--)
        if ((strchr(set, s[k]) != nullptr) == want) {
            uli_setint(result, k);
            break;
        }
    return 0;
}

static int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Both ends are included, and a first position behind the last one extracts backwards: from
// "abcd", 1 and 2 give "bc", while 2 and 0 give "cba".
static int ul_strextract(ul_program_image *img, ul_value *result)
{
    const char *s = ul_argstr(img, 1);
    int len = static_cast<int>(strlen(s));
    // Positions are limited to len, not len - 1, so that one past the last character remains a
    // valid value, which the branches below treat separately.
    int first = clamp(ul_argint(img, 2), 0, len), last = clamp(ul_argint(img, 3), 0, len);
    if (!*s)
        return uli_setstr(result, "");
    int n = 0;
    char *buf;
    if (first <= last) {
        // The end position holds no character, so the range stops before it. If first is at the
        // end too, it now exceeds last and n becomes 0.
        if (last == len)
            last = len - 1;
        n = first <= last ? last - first + 1 : 0;
        // The buffer must hold n characters and the terminator written at buf[n]. The source text
        // is read after this call, so it must still be intact then.
        if (!(buf = uli_strbuf(result, n)))
            return -1;
        memcpy(buf, s + first, static_cast<size_t>(n));
    } else {
        // The position of the end stands for an empty reverse extraction.
        n = first == len ? 0 : first - last + 1;
        if (!(buf = uli_strbuf(result, n)))
            return -1;
        for (int k = 0; k < n; k++)
            buf[k] = s[first - k];
    }
    buf[n] = 0;
    return 0;
}

// ---- Changing strings in place -------------------------------------------------------

// A private, changeable copy of the text of reference argument k, with its
// length; null (and *ref null) when the argument is absent. Out of memory
// sets uli_errstat -1 and *ref non-null.
static char *takecopy(ul_program_image *img, int k, ul_value **ref, int *len)
{
    *ref = ul_refarg(img, k);
    if (!*ref)
        return nullptr;
    const char *s = uli_strget(*ref);
    *len = static_cast<int>(strlen(s));
    // The extra byte holds the terminator and makes the request nonzero even for an empty text, so
    // a null pointer here means out of memory.
    char *t = static_cast<char *>(m_malloc(static_cast<size_t>(*len) + 1));
    if (!t) {
        uli_errstat = -1;
        return nullptr;
    }
    memcpy(t, s, static_cast<size_t>(*len) + 1);
    return t;
}

// Stores the changed copy back and frees it.
static int putback(ul_value *ref, char *t)
{
    // The text is stored without its length, so t must be terminated. It is freed even if storing
    // fails, and callers must not use it afterwards.
    int r = uli_setstr(ref, t);
    m_free(t);
    return r < 0 ? -1 : 0;
}

// Declares ref, len and t in the function that uses it and may return from there: 0 for an absent
// reference, -1 when out of memory. Use it once per function and before acquiring anything else
// that needs freeing. Each path after it must end in putback or m_free.
#define TAKE(k)                                                                         \
    ul_value *ref;                                                                      \
    int len;                                                                            \
    char *t = takecopy(img, k, &ref, &len);                                             \
    if (!t)                                                                             \
        return ref ? -1 : 0;

static int ul_strdelchr(ul_program_image *img, ul_value *)
{
    const char *set = ul_argstr(img, 2);
    int first = ul_argint(img, 3), last = ul_argint(img, 4);
    TAKE(1)
    if (first == 0)
        first = 1;
    if (last > len)
        last = len;
    // An empty text or set, or a range that selects nothing, leaves the argument as it was. Only
    // first has a default for 0; a last of 0 is refused here.
    if (len == 0 || !*set || first < 0 || first > len || last <= 0 || last < first) {
        m_free(t);
        return 0;
    }
    int out = first - 1;
    // Positions are 1-based and inclusive, so index last is the first one behind the range, and
    // from there everything is kept. "a-b-c" with the set "-" and range 1 to 3 becomes "ab-c".
    // Since out never passes k, the text can be compacted in place.
    for (int k = first - 1; k < len; k++)
        if (k >= last || !strchr(set, t[k]))
            t[out++] = t[k];
    t[out] = 0;
    return putback(ref, t);
}

static int ul_strnset(ul_program_image *img, ul_value *)
{
    const ul_value *c = ul_arg(img, 2);
    int n = ul_argint(img, 3);
    // The count is capped at the length, so the text is overwritten but never extended. A missing
    // character or a count below 1 stores it back unchanged.
    TAKE(1)
    if (c && n > 0)
        memset(t, c->c, static_cast<size_t>(n < len ? n : len));
    return putback(ref, t);
}

static int ul_strset(ul_program_image *img, ul_value *)
{
    const ul_value *c = ul_arg(img, 2);
    TAKE(1)
    if (c)
        memset(t, c->c, static_cast<size_t>(len));
    return putback(ref, t);
}

static int ul_strreverse(ul_program_image *img, ul_value *)
{
    // The ends swap until they meet, so the middle character of an odd length stays. For an empty
    // text b starts at -1 and the loop does not run.
    TAKE(1)
    for (int a = 0, b = len - 1; a < b; a++, b--) {
        char x = t[a];
        t[a] = t[b];
        t[b] = x;
    }
    return putback(ref, t);
}

static int ul_strlower(ul_program_image *img, ul_value *)
{
    // The cast to unsigned char is required, because tolower is undefined for negative values
    // other than EOF.
    TAKE(1)
    for (int k = 0; k < len; k++)
        t[k] = static_cast<char>(tolower(static_cast<unsigned char>(t[k])));
    return putback(ref, t);
}

static int ul_strupper(ul_program_image *img, ul_value *)
{
    TAKE(1)
    for (int k = 0; k < len; k++)
        t[k] = static_cast<char>(toupper(static_cast<unsigned char>(t[k])));
    return putback(ref, t);
}

int ul_regstdstr()
{
    // The count comes from the table itself, so a new function needs only its row here. Entries
    // such as ul_isalnum are generated by UL_CLASSFN, so a text search finds no written
    // definition.
    static const ul_stdentry tab[] = {
        {"isalnum", ul_isalnum},         {"isalpha", ul_isalpha},
        {"iscntrl", ul_iscntrl},         {"isdigit", ul_isdigit},
        {"isgraph", ul_isgraph},         {"islower", ul_islower},
        {"isprint", ul_isprint},         {"ispunct", ul_ispunct},
        {"isspace", ul_isspace},         {"isupper", ul_isupper},
        {"isxdigit", ul_isxdigit},       {"tolower", ul_tolower},
        {"toupper", ul_toupper},         {"strlen", ul_strlen},
        {"strcmp", ul_strcmp},           {"numstrcmp", ul_numstrcmp},
        {"strmatch", ul_strmatch},       {"strcspn", ul_strcspn},
        {"strspn", ul_strspn},           {"strscannext", ul_strscannext},
        {"strscanprior", ul_strscanprior}, {"strextract", ul_strextract},
        {"strdelchr", ul_strdelchr},     {"strnset", ul_strnset},
        {"strset", ul_strset},           {"strreverse", ul_strreverse},
        {"strlower", ul_strlower},       {"strupper", ul_strupper},
    };
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
