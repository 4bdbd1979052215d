// Main loop and post-processing of the layout programs without editor data
// of their own.
#include "layouteditor/vogmainloop.h"

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogelfile.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogparam.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"

namespace {

int startupload(int entnum, const char *file, const char *name)
{
    // While the count is raised, vf_runmenufct accepts just the codes 1 to 199 and skips its
    // post-processing. That is why vf_genpostproc follows once the count is lowered, whatever the
    // load returned.
    menufctactive++;
    int old = menufctentnum;
    menufctentnum = entnum;
    int r = vf_elload(1, file, name);
    menufctentnum = old;
    menufctactive--;
    vf_genpostproc();
    return r;
}

} // namespace

void vf_runmainloop(const vf_mainloop *m, int loadflag, const char *file, const char *name)
{
    m->bldmainmenu();
    menufctactive = 0;
    menufctentnum = -1;
    selsubmenu = m->startsub;
    hg_setdefmenusel(m->mainmenu, m->defsel);
    rangerelflag = 0;
    hg_showmenu(selsubmenu);
    runulstartup();
    for (;;) {
        // Cleared on each pass, so a released range does not outlast the menu function that set
        // it.
        rangerelflag = 0;
        if (vi_outmemflag)
            selsubmenu = m->oompulldown;
        hg_showmenu(selsubmenu);
        if (loadflag) {
            // Cleared before the load, which therefore runs once, on the first pass and after the
            // start-up program.
            loadflag = 0;
            startupload(m->codestartload, file, name);
        }
        int code = vi_outmemflag ? hg_getmainmenusel(0) : stdmenumouse(m->mainmenu, -1, 1);
        // The flag is read again because memory may have run out during the menu input; the code
        // just chosen is then restricted too.
        if (!vi_outmemflag) {
            hg_clrdialog();
        } else {
            if (m->oomfree)
                m->oomfree();
            if (code != m->codeend && code != m->codesave)
                continue;
        }
        // 1 ends the program loop, 0 continues it, and any other answer shows the message.
        int r = m->runmenufct(code, 0);
        if (r == 1)
            return;
        if (r != 0)
            hg_prtdialog(vogmsg("MSGNOTIMPL"));
    }
}

void vf_updpartused()
{
    // Old marks drop to 2 first and the walk below raises placed parts to 1 again: a part still
    // placed goes 1, 2, 1, a removed one stays at 2, and a mark of 0 is left alone unless the part
    // is found.
    for (int i = 0; i < cpartn; i++)
        if (cpartl[i]->work == 1)
            cpartl[i]->work = 2;
    int hint = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0)
            break;
        lay_pool_entry *e = pooll[f->poolidx];
        if (e->type == LAY_PT_NREF) {
            const lay_named_ref *r = static_cast<lay_named_ref *>(e->data);
            int i = l_findnextpart(r->name, hint);
            if (i >= 0) {
                cpartl[i]->work = 1;
                hint = i;
            }
        } else if (!(e->type == LAY_PT_POLY &&
                     static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_OUTLINE) &&
                   e->type != LAY_PT_INTREF) {
            // Relies on the named references standing before other elements in the list; a
            // reference behind this point would not be marked.
            break;
        }
    }
}

int vf_genpostproc()
{
    if (hg_wtextflag) {
        if (planclass < 0)
            prtcopyright();
        else
            updatescreen();
    }
    int r = l_setupflist();
    // The flag is taken and cleared before any error return. A new element forces the full update
    // even when the figure list reports no change.
    int whole = vf_newelem;
    vf_newelem = 0;
    if (r == 0 && whole)
        r = 1;
    if (r == 1) {
        if (vf_prog.laychanged)
            vf_prog.laychanged(vf_prog.ctx);
        hg_defelembounds(cp.wslx, cp.wsly, cp.wsux, cp.wsuy);
        vf_updpartused();
        // A failure returns here, before the display update and the rule check.
        if (mc_minallcon(dispfix) != 0) {
            vi_sizeerr();
            return -1;
        }
        updnewelemdisp();
    } else if (r != 0) {
        vi_sizeerr();
        return -1;
    }
    // Runs for an unchanged layout as well.
    if (l_chkruleerr() != 0)
        ruleerr();
    return 0;
}
