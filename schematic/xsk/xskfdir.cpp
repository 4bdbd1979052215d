// Schematic editor: the paged listing of the element names of one class in
// a file.
#include "schematic/xsk/xskview.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/filesys.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capkern.h"
#include "schematic/xsk/xsk.h"

namespace xsk {

namespace {

#define DIRCOL 20             // column width of the listing

// The walk over the names of a class: the name that did not fit the last
// page waits in `name`.
struct dirwalk {
    ddb_handle h;
    int eclass;
    int started;              // f_first done
    int waiting;              // 1 `name` holds a name not shown yet, 2 the
                              // end mark is still to be shown
    char name[XSK_MAXNAME + 1];
};

// The next name: 1, 0 at the end of the list (the next call starts again),
// -1 on a database error.
int nextname(dirwalk *w)
{
    if (w->waiting) {
        int r = w->waiting == 1;
        w->waiting = 0;
        return r;
    }
    int r = w->started ? f_next(w->h) : f_first(w->h, w->eclass);
    w->started = 1;
    if (r != 0) {
        if (d_errstat != DDB_ENOTFOUND)
            return -1;
        w->started = 0;
        return 0;
    }
    snprintf(w->name, sizeof w->name, "%s", f_curkey);
    return f_end(w->h) == 0 ? 1 : -1;
}

// Places a text of the listing at *row, *col: 0, or 1 when the page is
// full (the text is not shown).
int place(const char *text, int *row, int *col, int last)
{
    int len = (int)strlen(text);
    if (*col > 0 && *col + len > hg_twcols) {
        (*row)++;
        *col = 0;
    }
    if (*row > last)
        return 1;
    hg_prtwstext(*row, *col, text);
    *col += DIRCOL * (len / DIRCOL) + DIRCOL;
    if (*col + DIRCOL - 1 >= hg_twcols) {
        (*row)++;
        *col = 0;
    }
    return 0;
}

// One page: 1 when it showed the end of the list, 0 when it is full, -1
// on a database error.
int page(dirwalk *w, const char *head)
{
    hg_clrwstext();
    hg_prtwstext(0, 0, head);
    int row = 2, col = 0, last = hg_twrows - 2;
    if (hg_twcols < DIRCOL)
        return 1;
    for (;;) {
        int r = nextname(w);
        if (r < 0)
            return -1;
        if (r == 0) {
            // The end mark goes where the next name would, on the next page
            // when this one is full.
            if (place(xskmsg("MSGNETLEND"), &row, &col, last) == 0)
                return 1;
            w->waiting = 2;
            return 0;
        }
        char text[XSK_MAXNAME + 8];
        snprintf(text, sizeof text, xskmsg("MSGDIRENT"), w->name);
        if (place(text, &row, &col, last) != 0) {
            w->waiting = 1;
            return 0;
        }
    }
}

} // namespace

int efiledir()
{
    int eclass = askeclass();
    if (eclass < 0)
        return -1;
    char file[sizeof xsklibpath];
    snprintf(file, sizeof file, "%s", schematic::pfname);
    if (eclass == XSK_COLCLASS)
        snprintf(file, sizeof file, "%s", xsklibpath);
    else if (vi_askpfname(file, 1) != 0)
        return -1;
    dirwalk w = {};
    w.eclass = eclass;
    w.h = f_open(file, 0);
    if (w.h < 0) {
        vi_fileerr();
        return -1;
    }
    char cname[VI_MSGLEN + 1] = "", head[sizeof file + 2 * VI_MSGLEN];
    vi_classnamemsg(eclass, cname);
    snprintf(head, sizeof head, xskmsg("MSGFDIRHEAD"), cname, file);
    int r = page(&w, head);
    if (r == 1) {
        waitkeypress();
    } else {
        while (r >= 0 && contdisp())
            r = page(&w, head);
    }
    int st = d_errstat;
    updatescreen();
    f_close(w.h);
    if (r < 0) {
        d_errstat = st;
        vi_fileerr();
        return -1;
    }
    return 0;
}

} // namespace xsk
