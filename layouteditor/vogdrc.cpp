// The batch design rule check and the element report.
#include "layouteditor/vogdrc.h"

#include <stdarg.h>
#include <stdio.h>

#include "base/ddbclass.h"
#include "base/langload.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laydrc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"

// One report row from a message with one value of the kind of proto.
static void row(int r, const char *key, const char *proto, ...)
{
    char t[HG_MAXDIALTEXT + 1];
    const char *fmt = vogmsg(key);
    // The message text is loaded, so it serves as a format only if its conversions match proto.
    // Otherwise the else branch prints it literally, and a stray percent sign cannot read a
    // missing argument.
    if (la_sameformat(fmt, proto)) {
        va_list ap;
        va_start(ap, proto);
        vsnprintf(t, sizeof t, fmt, ap);
        va_end(ap);
    } else {
        snprintf(t, sizeof t, "%s", fmt);
    }
    hg_prtwstext(r, 0, t);
}

void writereport()
{
    char cls[HG_MAXDIALTEXT + 1] = "";
    char t[HG_MAXDIALTEXT + 1];
    hg_clrwstext();
    row(0, "MSGRPHEAD1", "%s", pfname);
    // Without a loaded element cls stays empty, and row 1 is still written.
    if (planclass >= 0)
        vi_classnamemsg(planclass, cls);
    const char *fmt = vogmsg("MSGRPHEAD2");
    if (la_sameformat(fmt, "%s%s"))
        snprintf(t, sizeof t, fmt, cls, planname);
    else
        snprintf(t, sizeof t, "%s", fmt);
    hg_prtwstext(1, 0, t);
    row(3, "MSGRPSTAT1", "%d", ctreen);
    row(4, "MSGRPSTAT2", "%d", lr_getunrcnt());
    row(5, "MSGRPSTAT3", "%d", lr_getshortcnt());
    row(6, "MSGRPSTAT4", "%d", lr_getdviolcnt());
    row(7, "MSGRPSTAT5", "%d", lr_getpowlayerrcnt());
    row(8, "MSGRPSTAT6", "%d", lr_getunplccnt());
    row(9, "MSGRPSTAT7", "%d", lr_getwrongmaccnt());
    hg_endwstext();
}

int ereport()
{
    writereport();
    waitkeypress();
    // The report has taken the place of the drawing, so it is drawn again after the key.
    updatescreen();
    return 0;
}

int ecompdrc()
{
    if (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART)
        return illcall();
    if (!vi_confirm())
        return 0;
    // disperrmark is passed as a callback, so the check itself can draw marks. The size error is
    // reported only if no memory error is already flagged, and the report follows even after a
    // failure.
    if (lr_newdrc(disperrmark, dispdrcmsg) != 0 && vi_outmemflag == 0)
        vi_sizeerr();
    return ereport();
}
