/*
 * Reads number tokens from a text file with one character of look-ahead. The caller opens the
 * stream, steps to the first character with cv_next and then takes tokens, which collect gathers
 * into a local buffer and strtol or strtod converts. A token that cannot be completed returns -1
 * with its text in err, while a number out of range is a warning and lets reading go on.
 */
#include "camview/cvtoken.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "camview/cvmodel.h"

namespace camview {

int cv_tokany;

// No character is read yet: ch is 0, which ends a token at once, so cv_next has to run before the
// first cv_readcard or cv_readfloat.
int cv_open(cv_tokin *in, const char *path)
{
    in->fp = fopen(path, "r");
    in->ch = 0;
    in->line = 1;
    in->err[0] = 0;
    return in->fp ? 0 : -1;
}

int cv_close(cv_tokin *in)
{
    // The error flag goes with the stream, so it is asked before fclose.
    int r = ferror(in->fp) ? -1 : 0;
    if (fclose(in->fp) != 0)
        r = -1;
    in->fp = nullptr;
    return r;
}

void cv_next(cv_tokin *in)
{
    in->ch = getc_unlocked(in->fp);
    if (in->ch == '\n')
        in->line++;
}

// Collects the characters of a token into buf; 0 and the length, or -1.
static int collect(cv_tokin *in, char *buf, bool dot)
{
    while (in->ch == ' ' || in->ch == '\t')
        cv_next(in);
    int n = 0;
    for (;;) {
        int c = in->ch;
        if (c == EOF) {
            snprintf(in->err, sizeof in->err, "Unerwartetes Dateiende!");
            return -1;
        }
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '&' || (dot && c == '.')))
            break;
        if (n >= CV_TOKMAX) {
            snprintf(in->err, sizeof in->err, "Eingabedatei Dateielement zu lang!");
            return -1;
        }
        buf[n++] = static_cast<char>(c == '&' ? '+' : c);
        cv_next(in);
    }
    buf[n] = 0;
    cv_tokany = n > 0;
    return n;
}

int cv_readcard(cv_tokin *in, int pad, long *value, int *bad)
{
    // 80 characters, at most 10 padding zeros and the terminator fit these 96 bytes.
    char buf[CV_TOKMAX + 16];
    int n = collect(in, buf, false);
    *value = 0;
    *bad = 0;
    if (n < 0)
        return -1;
    int digits = 0;
    for (int i = 0; i < n; i++)
        digits += buf[i] >= '0' && buf[i] <= '9';
    // Padding only matters up to the longest number taken; longer tokens are
    // refused below anyway.
    while (digits < pad && digits < 10) {
        // Zeros go to the right: "+12" with pad 5 becomes "+12000".
        buf[n++] = '0';
        digits++;
    }
    buf[n] = 0;
    if (digits > 9) {
        cv_warn(in->line, "Zahl %.20s zu lang, uebergangen!", buf);
        *bad = 1;
        return 0;
    }
    *value = strtol(buf, nullptr, 10);
    return 0;
}

int cv_readcoord(cv_tokin *in, int pad, double conv, bool mirror, double *v)
{
    long n;
    int bad;
    cv_next(in);
    if (cv_readcard(in, pad, &n, &bad) != 0)
        return -1;
    // *v keeps its old value here.
    if (bad)
        return 1;
    double d = static_cast<double>(n);
    *v = (mirror ? -d : d) / conv;
    return 0;
}

int cv_readfloat(cv_tokin *in, double *value, int *bad)
{
    char buf[CV_TOKMAX + 16];
    int n = collect(in, buf, true);
    *value = 0;
    *bad = 0;
    if (n < 0)
        return -1;
    if (n == 0)
        return 0;
    double v = strtod(buf, nullptr);
    if (!isfinite(v) || fabs(v) > 1e6) {
        cv_warn(in->line, "Zahl %.20s ausserhalb des Bereichs, uebergangen!", buf);
        *bad = 1;
        return 0;
    }
    *value = v;
    return 0;
}

} // namespace camview
