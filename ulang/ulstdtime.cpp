// Standard functions on time: the wall clock and the local time of the
// operating system. Times are 64-bit inside, so dates past 2038 come out
// right; the int time that timeconv takes counts seconds from 1970 as an
// unsigned 32-bit number (up to the year 2106).
#include <time.h>

#include "ulang/ulstd.h"

// Clock seam for tests: with t >= 0 the current time is t.
static long long fixedclock = -1;

void ul_setstdclock(long long t)
{
    fixedclock = t;
}

static time_t now()
{
    return fixedclock >= 0 ? static_cast<time_t>(fixedclock) : time(nullptr);
}

// Fills the references from argument position first on with the fields of
// tm in the order of localtime, stopping at the first missing argument.
static void filltm(ul_program_image *img, int first, const struct tm *tm)
{
    const int fields[8] = {tm->tm_sec,  tm->tm_min,  tm->tm_hour, tm->tm_mday,
                           tm->tm_mon,  tm->tm_year, tm->tm_wday, tm->tm_yday};
    for (int k = 0; k < 8; k++) {
        ul_value *v = ul_refarg(img, first + k);
        if (!v)
            break;
        uli_setint(v, fields[k]);
    }
}

static int ul_clock(ul_program_image *, ul_value *result)
{
    uli_setdbl(result, static_cast<double>(now()));
    return 0;
}

static int ul_localtime(ul_program_image *img, ul_value *result)
{
    time_t t = now();
    struct tm tm;
    uli_setdbl(result, static_cast<double>(t));
    if (localtime_r(&t, &tm))
        filltm(img, 1, &tm);
    return 0;
}

// Sets the first three references to three fields of the current local
// time, chosen by fn.
static int nowfields(ul_program_image *img, void (*fn)(const struct tm *, int *))
{
    time_t t = now();
    struct tm tm;
    if (!localtime_r(&t, &tm))
        return 0;
    int f[3];
    fn(&tm, f);
    for (int k = 0; k < 3; k++)
        if (ul_value *v = ul_refarg(img, k + 1))
            uli_setint(v, f[k]);
    return 0;
}

static int ul_get_date(ul_program_image *img, ul_value *)
{
    return nowfields(img, [](const struct tm *tm, int *f) {
        f[0] = tm->tm_mday;
        f[1] = tm->tm_mon;
        f[2] = tm->tm_year;
    });
}

static int ul_get_time(ul_program_image *img, ul_value *)
{
    return nowfields(img, [](const struct tm *tm, int *f) {
        f[0] = tm->tm_hour;
        f[1] = tm->tm_min;
        f[2] = tm->tm_sec;
    });
}

static int ul_timeconv(ul_program_image *img, ul_value *result)
{
    uli_setint(result, -1);
    for (int k = 1; k <= 9; k++)
        if (!ul_arg(img, k))
            return 0;
    time_t t = static_cast<time_t>(static_cast<unsigned>(ul_argint(img, 1)));
    struct tm tm;
    if (!localtime_r(&t, &tm))
        return 0;
    filltm(img, 2, &tm);
    uli_setint(result, 0);
    return 0;
}

int ul_regstdtime()
{
    static const ul_stdentry tab[] = {
        {"clock", ul_clock},       {"localtime", ul_localtime}, {"get_date", ul_get_date},
        {"get_time", ul_get_time}, {"timeconv", ul_timeconv},
    };
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
