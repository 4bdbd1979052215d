// What the two terminal programs share: the setup defaults, the opening
// lines, the questions for names, and the start and end of the program.
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/sysutil.h"
#include "packager/packdlg.h"

namespace packager {

char projfname[PK_MAXPATH + 1];
char deflibname[PK_MAXPATH + 1];
char defelemname[PK_MAXNAME + 1];

namespace {

// Takes key and value pairs until key 0. An unknown key fails the whole read instead of being
// skipped, and the result of f_end is passed on, so a bad end of the element counts as a failed
// read too.
int readpacksetup(ddb_handle h)
{
    if (f_search(h, 401, "packsetup") != 0)
        return -1;
    for (;;) {
        int key;
        if (f_loadint(h, &key) != 0)
            return -1;
        if (key == 0)
            return f_end(h);
        if (key == 7) {
            if (f_loadstr(h, deflibname, PK_MAXPATH) != 0)
                return -1;
        } else if (key == 8) {
            if (f_loadstr(h, defelemname, PK_MAXNAME) != 0)
                return -1;
        } else {
            return -1;
        }
    }
}

} // namespace

int packsetup(const char *progdir)
{
    deflibname[0] = defelemname[0] = '\0';
    char path[PK_MAXPATH + 16];
    snprintf(path, sizeof path, "%skprefs.dat", progdir);
    ddb_handle h = f_open(path, 0);
    if (h < 0)
        return -1;
    int r = readpacksetup(h);
    f_close(h);
    // The read may fail after one of the names was already filled, so both are cleared again and
    // no half-read setup stays behind.
    if (r != 0)
        deflibname[0] = defelemname[0] = '\0';
    return r;
}

void pk_printf(const char *key, const char *arg)
{
    char line[LA_MAXTEXT + PK_MAXPATH + 8];
    snprintf(line, sizeof line, pk_msg(key), arg);
    pk_print(line);
}

void pk_banner(const pk_term *t)
{
    t->prtheader(t->ctx, pk_msg("MSGHEADER"));
    // An empty string stands for a blank line and is printed without a table lookup.
    const char *lines[] = {"", "MSGSTART0", "MSGSTART1", "MSGSTART2", "", "MSGSTART3", ""};
    for (const char *k : lines)
        pk_print(*k ? pk_msg(k) : "");
}

int pk_askname(const pk_term *t, const char *askkey, int max, const char *dflt,
               void (*form)(char *), char *out)
{
    char buf[PK_MAXPATH + 1];
    // max must not exceed PK_MAXPATH, since the terminal may fill max + 1 bytes of buf.
    t->readtext(t->ctx, pk_msg(askkey), buf, max);
    if (strcmp(buf, PK_ABORT) == 0) {
        pk_print(pk_msg("MSGCANCEL"));
        return -1;
    }
    // The default goes in before form runs, so it is normalised just like a typed answer. out is
    // written only on success.
    if (!buf[0])
        snprintf(buf, sizeof buf, "%s", dflt);
    form(buf);
    if (!buf[0]) {
        pk_print(pk_msg("MSGFNAMECHR"));
        return -1;
    }
    strcpy(out, buf);
    return 0;
}

} // namespace packager
