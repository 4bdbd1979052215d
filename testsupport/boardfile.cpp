// Board generator, file side: the library elements and the generated layout
// written into a design file through the element save of the layout model.
#include "testsupport/boardgen.h"
#include "testsupport/boardgen_int.h"

#include <stdio.h>
#include <string.h>

#include "base/filesys.h"
#include "layout/layelem.h"
#include "layout/laykern.h"

static int fileerr(void)
{
    bg_errstat = BG_EFILE;
    return -1;
}

// Library element `lib` as the loaded element, saved as its own element of
// the file and discarded again.
static int savelib(int lib, const char *file)
{
    planclass = bgi_libclass(lib);
    snprintf(planname, sizeof planname, "%s", bgi_libname(lib));
    snprintf(pfname, sizeof pfname, "%s", file);
    li_initpspool();
    double box[4];
    bgi_libbox(lib, box);
    cp.wslx = box[0];
    cp.wsly = box[1];
    cp.wsux = box[2];
    cp.wsuy = box[3];
    cp.wsox = cp.wsoy = 0;
    int items[BGI_MAXLIBITEMS];
    int n = bgi_libitems(lib, items);
    int res = n < 0 ? -1 : 0;
    for (int i = 0; res == 0 && i < n; i++)
        if (!l_creafiglist(figlend, items[i])) {
            for (int k = i; k < n; k++)
                pooll[items[k]]->refs = 0;
            bg_errstat = BG_ENOMEM;
            res = -1;
        }
    if (res == 0) {
        li_resetstate();
        if (l_saveelem(file, planname, 0, 0, 0) != 0)
            res = fileerr();
    }
    delplanbuf();
    return res;
}

int bg_writelib(const bg_params *p, const char *file)
{
    bg_report r;
    if (planclass != -1 || figlist || strlen(file) > LAY_MAXPATH) {
        bg_errstat = BG_EPARAM;
        return -1;
    }
    if (bgi_setup(p, &r) != 0)
        return -1;
    int res = 0;
    for (int lib = 0; res == 0 && lib < BGI_NLIB; lib++)
        res = savelib(lib, file);
    bgi_cleanup();
    bg_freereport(&r);
    return res;
}

int bg_writefile(const bg_params *p, const char *file, bg_report *r)
{
    if (r)
        memset(r, 0, sizeof *r);
    if (bg_writelib(p, file) != 0)
        return -1;
    if (bgi_build(p, r, file) != 0)
        return -1;
    if (l_saveelem(file, planname, 0, 0, 0) != 0)
        return fileerr();
    return 0;
}
