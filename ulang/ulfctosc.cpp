// Console functions of every interactive program: key tests and reads, text
// output to the workspace text window (through uif_prtwsstr, so that the
// first output switches the workspace into text mode), and questions in the
// dialog line for a text, an integer, a real number or a distance.
//
// printf formats with the engine of sprintf (ulstdfmt.cpp): length letters
// are matched to the real width of User Language values, and a conversion
// without an argument takes 0 or the empty text.
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/ulstd.h"

// Without a screen (a host that never opened the graphics layer) every wait
// is answered as cancelled and nothing is shown.
static bool screen()
{
    return gr_dev != nullptr;
}

static int ul_kbhit(ul_program_image *, ul_value *result)
{
    uli_setint(result, c_kbhit() ? 1 : 0);
    return 0;
}

static int ul_getchr(ul_program_image *, ul_value *result)
{
    uli_setchr(result, screen() ? hg_waitkey() & 0xff : 0);
    return 0;
}

// Reads an answer of at most n characters after prompt into a new block
// (freed by the caller), or null when out of memory (uli_errstat -1).
static char *ask(const char *prompt, int n)
{
    char *buf = static_cast<char *>(m_malloc(static_cast<size_t>(n) + 1));
    if (!buf) {
        uli_errstat = -1;
        return nullptr;
    }
    buf[0] = 0;
    if (screen()) {
        hg_readtext(prompt, buf, n);
    } else if (n > 0) {
        buf[0] = 3;                 // the answer of a cancelled request
        buf[1] = 0;
    }
    return buf;
}

static int ul_getstr(ul_program_image *img, ul_value *result)
{
    ul_value *s = ul_refarg(img, 1);
    int n = ul_argint(img, 2);
    uli_setint(result, -1);
    if (!s || (s->type != UL_TSTR && s->type != UL_TCHR) || n <= 0)
        return 0;
    if (uli_setstr(s, "") < 0)
        return -1;
    char *buf = ask("> ", n - 1);
    if (!buf)
        return -1;
    int r = uli_setstr(s, buf);
    m_free(buf);
    if (r < 0)
        return -1;
    uli_setint(result, 0);
    return 0;
}

static int ul_perror(ul_program_image *img, ul_value *)
{
    const ul_value *v = ul_arg(img, 1);
    if (v && uli_strlen(v) > 0 && screen())
        hg_prtdialog(uli_strget(v));
    return 0;
}

// Prints text of n bytes: a 0 byte (a %c of char 0) ends a piece.
static void printbytes(const char *s, int n)
{
    for (int k = 0; k < n;) {
        const char *p = s + k;
        int l = static_cast<int>(strnlen(p, static_cast<size_t>(n - k)));
        if (l > 0)
            uif_prtwsstr(p);
        k += l + 1;
    }
}

static int ul_printf(ul_program_image *img, ul_value *)
{
    const char *fmt = ul_argstr(img, 1);
    if (!*fmt)
        return 0;
    // A call with the format alone has no reordering before it.
    int argc = ul_callargc(img);
    ul_fmtsink sink = {nullptr, nullptr, 0, 0};
    int r = ul_formatn(img, fmt, 2, argc < 0 ? 1 : argc, 1, &sink);
    if (r == 0 && sink.len > 0)
        printbytes(sink.buf, sink.len);
    ul_fmtfree(&sink);
    return r < 0 ? -1 : 0;
}

static int ul_putchr(ul_program_image *img, ul_value *result)
{
    char t[2] = {static_cast<char>(ul_argint(img, 1)), 0};
    if (t[0])
        uif_prtwsstr(t);
    uli_setint(result, 0);
    return 0;
}

static int ul_puts(ul_program_image *img, ul_value *result)
{
    const char *t = ul_argstr(img, 1);
    if (*t)
        uif_prtwsstr(t);
    uif_prtwsstr("\n");
    uli_setint(result, 0);
    return 0;
}

static int ul_putstr(ul_program_image *img, ul_value *result)
{
    const char *t = ul_argstr(img, 1);
    if (*t)
        uif_prtwsstr(t);
    uli_setint(result, 0);
    return 0;
}

static const char *prompt(ul_program_image *img, int k)
{
    const char *p = ul_argstr(img, k);
    return *p ? p : " ? ";
}

static int ul_askstr(ul_program_image *img, ul_value *result)
{
    int n = ul_argint(img, 2);
    if (n <= 0)
        return uli_setstr(result, "") < 0 ? -1 : 0;
    char *buf = ask(prompt(img, 1), n);
    if (!buf)
        return -1;
    int r = uli_setstr(result, buf);
    m_free(buf);
    return r < 0 ? -1 : 0;
}

// askint and askdbl: the answer converted like strtol with base 0 or strtod;
// 1 when characters follow the number.
static int asknum(ul_program_image *img, ul_value *result, int real)
{
    int n = ul_argint(img, 3);
    if (n <= 0)
        return 0;
    char *buf = ask(prompt(img, 2), n);
    if (!buf)
        return -1;
    char *end = buf;
    ul_value *v = ul_refarg(img, 1);
    if (real) {
        double d = strtod(buf, &end);
        if (v)
            uli_setdbl(v, d);
    } else {
        long l = strtol(buf, &end, 0);
        if (v)
            uli_setint(v, static_cast<int>(l));
    }
    uli_setint(result, *end ? 1 : 0);
    m_free(buf);
    return 0;
}

static int ul_askint(ul_program_image *img, ul_value *result)
{
    return asknum(img, result, 0);
}

static int ul_askdbl(ul_program_image *img, ul_value *result)
{
    return asknum(img, result, 1);
}

static int ul_askdist(ul_program_image *img, ul_value *result)
{
    int mode = ul_argint(img, 3);
    ul_value *v = ul_refarg(img, 1);
    uli_setint(result, -1);
    if (mode < 0 || mode > 1)
        return 0;
    double d = v ? v->d : 0.0;
    int r = uif_getdist(&d, ul_argstr(img, 2), mode);
    if (r == 0 && v)
        uli_setdbl(v, d);
    uli_setint(result, r == 0 ? 0 : -1);
    return 0;
}

int ul_regosc()
{
    static const ul_stdentry tab[] = {
        {"askdbl", ul_askdbl},   {"askdist", ul_askdist}, {"askint", ul_askint},
        {"askstr", ul_askstr},   {"getchr", ul_getchr},   {"getstr", ul_getstr},
        {"kbhit", ul_kbhit},     {"perror", ul_perror},   {"printf", ul_printf},
        {"putchr", ul_putchr},   {"puts", ul_puts},       {"putstr", ul_putstr},
    };
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
