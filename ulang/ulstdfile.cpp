// Standard functions on text files. Programs reach files through a table of
// UL_MAXFILES handles, numbered 0 to 9; each slot belongs to the program
// image that opened it and is closed when that program's run ends (a
// termination hook of the machine), by exit, fclose or fcloseall.
//
// Slot: owner (null when free), C stream, mode index (-1 when free). Modes
// of fopen: 0 "r", 1 "w", 2 "a", 3 "rb", 4 "wb", 5 "ab"; a handle may be
// written when its mode index is at least 1.
//
// Failures go through the file error mode: while it is 1 a failing
// function sets uli_errstat to its code (17 access, 18 read, 19 write) and
// stops the run; while 0 it returns its failure result (-1).
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "ulang/ulstd.h"

struct ul_fslot {
    ul_program_image *owner;
    FILE *fp;
    int mode;
};

static ul_fslot ftab[UL_MAXFILES] = {
    {nullptr, nullptr, -1}, {nullptr, nullptr, -1}, {nullptr, nullptr, -1},
    {nullptr, nullptr, -1}, {nullptr, nullptr, -1}, {nullptr, nullptr, -1},
    {nullptr, nullptr, -1}, {nullptr, nullptr, -1}, {nullptr, nullptr, -1},
    {nullptr, nullptr, -1},
};
int ul_ferrmode = 1;

static const char *const fmodes[6] = {"r", "w", "a", "rb", "wb", "ab"};

static void freeslot(ul_fslot *s)
{
    s->owner = nullptr;
    s->fp = nullptr;
    s->mode = -1;
}

void ul_fcloseall(ul_program_image *img)
{
    for (auto &s : ftab)
        if (s.owner == img) {
            if (s.fp)
                fclose(s.fp);
            freeslot(&s);
        }
}

void ul_stdreset()
{
    for (auto &s : ftab) {
        if (s.fp)
            fclose(s.fp);
        freeslot(&s);
    }
    ul_ferrmode = 1;
    ul_dircachereset();
    ul_setstdclock(-1);
}

// A failure with code: through the error mode.
static int fail(ul_value *result, int code)
{
    uli_setint(result, -1);
    if (ul_ferrmode) {
        uli_errstat = code;
        return -1;
    }
    return 0;
}

// The slot of the handle in argument k when it is valid for the running
// program (and writable when asked), else null.
static ul_fslot *handle(ul_program_image *img, int k, bool write)
{
    const ul_value *v = ul_arg(img, k);
    if (!v || v->i < 0 || v->i >= UL_MAXFILES)
        return nullptr;
    ul_fslot *s = &ftab[v->i];
    if (!s->fp || s->owner != img || (write && s->mode < 1))
        return nullptr;
    return s;
}

static int ul_fopen(ul_program_image *img, ul_value *result)
{
    const char *name = ul_argstr(img, 1);
    const ul_value *m = ul_arg(img, 2);
    if (!*name || !m || m->i < 0 || m->i > 5)
        return fail(result, 17);
    int k = 0;
    while (k < UL_MAXFILES && ftab[k].fp)
        k++;
    if (k == UL_MAXFILES)
        return fail(result, 17);
    FILE *fp = fopen(name, fmodes[m->i]);
    if (!fp)
        return fail(result, m->i == 0 || m->i == 3 ? 18 : 19);
    ftab[k].owner = img;
    ftab[k].fp = fp;
    ftab[k].mode = m->i;
    uli_setint(result, k);
    return 0;
}

static int ul_fclose(ul_program_image *img, ul_value *result)
{
    ul_fslot *s = handle(img, 1, false);
    if (!s)
        return fail(result, 17);
    int r = fclose(s->fp);
    freeslot(s);
    if (r != 0)
        return fail(result, 17);
    return 0;
}

static int ul_fcloseallfn(ul_program_image *img, ul_value *)
{
    ul_fcloseall(img);
    return 0;
}

static int ul_feof(ul_program_image *img, ul_value *result)
{
    ul_fslot *s = handle(img, 1, false);
    if (!s)
        return fail(result, 17);
    uli_setint(result, feof(s->fp) ? 1 : 0);
    return 0;
}

static int ul_fgetc(ul_program_image *img, ul_value *result)
{
    ul_fslot *s = handle(img, 1, false);
    if (!s)
        return fail(result, 17);
    int c = fgetc(s->fp);
    uli_setint(result, c == EOF ? -1 : c);
    return 0;
}

static int ul_fgets(ul_program_image *img, ul_value *result)
{
    ul_value *line = ul_refarg(img, 1);
    int n = ul_argint(img, 2);
    if (line && uli_setstr(line, "") < 0)
        return -1;
    ul_fslot *s = handle(img, 3, false);
    if (!s || n <= 0)
        return fail(result, 17);
    // The line grows in pieces, so that a large n costs only what is read.
    ul_fmtsink text = {nullptr, nullptr, 0, 0};
    char piece[4096];
    int left = n - 1;
    bool got = n == 1;          // as the C library: an empty line, read
    while (left > 0) {
        int want = left + 1 < static_cast<int>(sizeof piece) ? left + 1 : static_cast<int>(sizeof piece);
        if (!fgets(piece, want, s->fp))
            break;
        got = true;
        int len = static_cast<int>(strlen(piece));
        if (ul_fmtput(&text, piece, len) < 0) {
            ul_fmtfree(&text);
            return -1;
        }
        left -= len;
        if (len == 0 || piece[len - 1] == '\n')
            break;
    }
    int r = 0;
    if (!got)
        r = fail(result, 18);
    else if (line && uli_setstr(line, text.buf ? text.buf : "") < 0)
        r = -1;
    ul_fmtfree(&text);
    return r;
}

static int ul_fputc(ul_program_image *img, ul_value *result)
{
    const ul_value *c = ul_arg(img, 1);
    ul_fslot *s = handle(img, 2, true);
    if (!s)
        return fail(result, 17);
    if (fputc(c ? c->c : 0, s->fp) == EOF)
        return fail(result, 19);
    return 0;
}

static int ul_fputs(ul_program_image *img, ul_value *result)
{
    const char *text = ul_argstr(img, 1);
    ul_fslot *s = handle(img, 2, true);
    if (!s)
        return fail(result, 17);
    if (*text && fputs(text, s->fp) == EOF)
        return fail(result, 19);
    return 0;
}

static int ul_fprintf(ul_program_image *img, ul_value *result)
{
    ul_fslot *s = handle(img, 1, true);
    if (!s)
        return fail(result, 17);
    const char *fmt = ul_argstr(img, 2);
    if (!*fmt)
        return 0;
    ul_fmtsink sink = {s->fp, nullptr, 0, 0};
    int r = ul_format(img, fmt, 3, &sink);
    if (r == -2) {
        // More conversions than values: a fault of the program, whatever
        // the file error mode.
        uli_setint(result, -1);
        uli_errstat = 9;
        return -1;
    }
    if (r == -1)
        return -1;
    if (r == -3 || ferror(s->fp))
        return fail(result, 19);
    return 0;
}

static int ul_rewind(ul_program_image *img, ul_value *result)
{
    ul_fslot *s = handle(img, 1, false);
    if (!s)
        return fail(result, 17);
    rewind(s->fp);
    return 0;
}

static int ul_remove(ul_program_image *img, ul_value *result)
{
    const char *name = ul_argstr(img, 1);
    if (!*name || remove(name) != 0)
        return fail(result, 17);
    return 0;
}

static int ul_rename(ul_program_image *img, ul_value *result)
{
    const char *from = ul_argstr(img, 1), *to = ul_argstr(img, 2);
    if (!*from || rename(from, to) != 0)
        return fail(result, 17);
    return 0;
}

static int ul_fseterrmode(ul_program_image *img, ul_value *)
{
    ul_ferrmode = ul_argint(img, 1) != 0;
    return 0;
}

int ul_regstdfile()
{
    static const ul_stdentry tab[] = {
        {"fopen", ul_fopen},     {"fclose", ul_fclose},   {"fcloseall", ul_fcloseallfn},
        {"feof", ul_feof},       {"fgetc", ul_fgetc},     {"fgets", ul_fgets},
        {"fputc", ul_fputc},     {"fputs", ul_fputs},     {"fprintf", ul_fprintf},
        {"rewind", ul_rewind},   {"remove", ul_remove},   {"rename", ul_rename},
        {"fseterrmode", ul_fseterrmode},
    };
    if (uli_addtermhook(ul_fcloseall) < 0)
        return -1;
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
