// Formatted text: the format engine that sprintf and fprintf share, and
// sprintf itself.
//
// The format is read in six states: 0 text, 1 after '%', 2 flags, 3 width,
// 4 precision, 5 length letter. Each finished directive goes to the C
// formatter with its '*' values written into it as digits, so that the C
// library never reads an argument of its own. Length letters are matched to
// the real width of the values: a User Language int is 32 bits and a real
// a double, so 'l' and 'L' are dropped and 'h' narrows an integer as the C
// library would; a %ld or %Lf thus prints the value, never a neighbour's
// bytes. A conversion that finds no argument of the call is an error.
#include <limits.h>
#include <string.h>

#include "base/memalloc.h"
#include "compiler/ulopcode.h"
#include "ulang/ulstd.h"

int ul_callargc(ul_program_image *img)
{
    // During a call the program counter stands on the operand of calls.
    int pc = img->pc;
    if (!img->code || pc < 1 || pc >= img->coden || img->code[pc].kind != UL_OKSFCT)
        return -1;
    int op = pc - 1;
    if (img->code[op].kind != UL_OKNONE || img->code[op].value != UL_CALLS)
        return -1;
    if (op >= 1 && img->code[op - 1].kind == UL_OKNONE && img->code[op - 1].value == UL_XCHGT)
        return 2;
    if (op >= 2 && img->code[op - 2].kind == UL_OKNONE && img->code[op - 2].value == UL_SWAP &&
        img->code[op - 1].kind == UL_OKINT && img->code[op - 1].value >= 3)
        return img->code[op - 1].value;
    return -1;
}

void ul_fmtfree(ul_fmtsink *sink)
{
    m_free(sink->buf);
    sink->buf = nullptr;
    sink->len = sink->cap = 0;
}

// Appends n bytes to the sink. 0, -1 out of memory, -3 write failure.
int ul_fmtput(ul_fmtsink *sink, const char *s, size_t n)
{
    if (n == 0)
        return 0;
    if (sink->fp)
        return fwrite(s, 1, n, sink->fp) == n ? 0 : -3;
    if (n > static_cast<size_t>(INT_MAX - 1 - sink->len)) {
        uli_errstat = -1;
        return -1;
    }
    int need = sink->len + static_cast<int>(n) + 1;
    if (need > sink->cap) {
        int cap = sink->cap ? sink->cap : 64;
        while (cap < need)
            cap = cap > INT_MAX / 2 ? need : cap * 2;
        char *b = static_cast<char *>(m_realloc(sink->buf, static_cast<size_t>(cap)));
        if (!b) {
            uli_errstat = -1;
            return -1;
        }
        sink->buf = b;
        sink->cap = cap;
    }
    memcpy(sink->buf + sink->len, s, n);
    sink->len += static_cast<int>(n);
    sink->buf[sink->len] = 0;
    return 0;
}

// One conversion through the C formatter: dir is "%" with flags, width and
// precision (no length letter, no '*'), conv the conversion letter.
static int putconv(ul_fmtsink *sink, const char *dir, char conv, char len, const ul_value *v)
{
    char f[96];
    snprintf(f, sizeof f, "%s%c", dir, conv);
    int need;
    char small[256];
    char *out = small;
    for (int pass = 0; pass < 2; pass++) {
        size_t room = pass ? static_cast<size_t>(need) + 1 : sizeof small;
        switch (conv) {
        case 'd':
        case 'i':
            if (len == 'h')
                need = snprintf(out, room, f, static_cast<short>(v ? v->i : 0));
            else
                need = snprintf(out, room, f, v ? v->i : 0);
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (len == 'h')
                need = snprintf(out, room, f, static_cast<unsigned short>(v ? v->i : 0));
            else
                need = snprintf(out, room, f, static_cast<unsigned>(v ? v->i : 0));
            break;
        case 'c':
            need = snprintf(out, room, f, v ? static_cast<int>(v->c) : 0);
            break;
        case 's':
            need = snprintf(out, room, f, v ? uli_strget(v) : "");
            break;
        default:
            need = snprintf(out, room, f, v ? v->d : 0.0);
            break;
        }
        if (need < 0)
            return 0;               // the C formatter refused the directive
        if (static_cast<size_t>(need) < room)
            break;
        out = static_cast<char *>(m_malloc(static_cast<size_t>(need) + 1));
        if (!out) {
            uli_errstat = -1;
            return -1;
        }
    }
    // A %c of char 0 writes that byte: the length tells, not the terminator.
    int r = ul_fmtput(sink, out, static_cast<size_t>(need));
    if (out != small)
        m_free(out);
    return r;
}

int ul_format(ul_program_image *img, const char *fmt, int first, ul_fmtsink *sink)
{
    return ul_formatn(img, fmt, first, ul_callargc(img), 0, sink);
}

int ul_formatn(ul_program_image *img, const char *fmt, int first, int argc, int lenient,
               ul_fmtsink *sink)
{
    int next = first;           // position of the next value
    int state = 0;
    size_t ps = 0;              // start of the current piece
    int dirarg = first;        // next value when the directive began
    // The directive being collected, without '%' and '*': flags, width
    // and precision as text.
    char dir[64];
    int sn = 0;
    int wstar = 0, pstar = 0, haveprec = 0;
    char lenc = 0;
    auto take = [&](const ul_value **v) {
        if (argc >= 0 && next > argc) {
            if (!lenient)
                return -2;
            *v = nullptr;           // counts as 0, or as the empty text
            next++;
            return 0;
        }
        *v = ul_arg(img, next++);
        return 0;
    };
    auto add = [&](const char *s) {
        size_t n = strlen(s);
        if (sn + n < sizeof dir - 1) {
            memcpy(dir + sn, s, n);
            sn += static_cast<int>(n);
        }
    };
    for (size_t i = 0; fmt[i]; i++) {
        char ch = fmt[i];
        if (state == 0) {
            if (ch != '%')
                continue;
            int r = ul_fmtput(sink, fmt + ps, i - ps);
            if (r < 0)
                return r;
            ps = i;
            state = 1;
            sn = 0;
            dir[sn++] = '%';
            wstar = pstar = haveprec = 0;
            lenc = 0;
            dirarg = next;
            continue;
        }
        bool discard = false;
        switch (ch) {
        case '%': {
            int r = ul_fmtput(sink, "%", 1);
            if (r < 0)
                return r;
            state = 0;
            ps = i + 1;
            continue;
        }
        case ' ':
        case '#':
        case '+':
        case '-':
            if (state == 1 || state == 2) {
                state = 2;
                char t[2] = {ch, 0};
                add(t);
            } else if (state == 4 && ch == '-' && !haveprec) {
                // kept without a change of state; the C library ignores it
            } else {
                discard = true;
            }
            break;
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            if (ch == '0' && (state == 1 || state == 2)) {
                state = 2;
                add("0");
            } else if (state >= 1 && state <= 3 && !wstar) {
                state = 3;
                char t[2] = {ch, 0};
                add(t);
            } else if (state == 4 && !pstar) {
                haveprec = 1;
                char t[2] = {ch, 0};
                add(t);
            } else {
                discard = true;
            }
            break;
        case '.':
            if (state >= 1 && state <= 3) {
                state = 4;
                add(".");
            } else {
                discard = true;
            }
            break;
        case '*': {
            if ((state == 1 || state == 2) || (state == 4 && !haveprec && !pstar)) {
                const ul_value *v;
                if (take(&v) < 0)
                    return -2;
                int n = v ? v->i : 0;
                char t[16];
                if (state == 4) {
                    // A negative precision counts as none, as in C.
                    pstar = haveprec = 1;
                    snprintf(t, sizeof t, "%d", n < 0 ? 0 : n);
                    if (n < 0)
                        sn--;           // drop the '.'
                    else
                        add(t);
                } else {
                    wstar = 1;
                    state = 3;
                    // A negative width is the '-' flag and its magnitude.
                    if (n < 0) {
                        add("-");
                        n = n == INT_MIN ? INT_MAX : -n;
                    }
                    snprintf(t, sizeof t, "%d", n);
                    add(t);
                }
            } else {
                discard = true;
            }
            break;
        }
        case 'h':
        case 'l':
        case 'L':
            if (state >= 1 && state <= 4) {
                state = 5;
                lenc = ch;
            } else {
                discard = true;
            }
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'c':
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
        case 's': {
            const ul_value *v;
            if (take(&v) < 0)
                return -2;
            dir[sn] = 0;
            int r = putconv(sink, dir, ch, lenc, v);
            if (r < 0)
                return r;
            state = 0;
            ps = i + 1;
            continue;
        }
        default:
            discard = true;
            break;
        }
        if (discard) {
            next = dirarg;
            state = 0;
            ps = i + 1;
        }
    }
    // The rest of the text, an unfinished directive included, as it is.
    return ul_fmtput(sink, fmt + ps, strlen(fmt + ps));
}

// sprintf (target by reference, format, values): the formatted text's length.
static int ul_sprintf(ul_program_image *img, ul_value *result)
{
    ul_value *target = ul_refarg(img, 1);
    if (!target)
        return 0;
    if (uli_setstr(target, "") < 0)
        return -1;
    const char *fmt = ul_argstr(img, 2);
    if (!*fmt)
        return 0;
    ul_fmtsink sink = {nullptr, nullptr, 0, 0};
    int r = ul_format(img, fmt, 3, &sink);
    if (r == 0 && uli_setstrn(target, sink.buf ? sink.buf : "", sink.len) < 0)
        r = -1;
    int len = sink.len;
    ul_fmtfree(&sink);
    if (r == -2) {
        uli_errstat = 9;
        return -1;
    }
    if (r < 0)
        return -1;
    uli_setint(result, len);
    return 0;
}

int ul_regstdfmt()
{
    static const ul_stdentry tab[] = {
        {"sprintf", ul_sprintf},
    };
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
