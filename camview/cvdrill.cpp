#include "camview/cvdrill.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "camview/cvmodel.h"
#include "camview/cvtoken.h"

namespace camview {

drill_tool *dtabl;
int dtabn, dtabcap;

void freetooltab()
{
    for (int t = 0; t < dtabn; t++) {
        drill_tool &d = dtabl[t];
        for (int i = 0; i < d.pathn; i++)
            m_free(d.paths[i]);
        m_free(d.paths);
        m_free(d.pathcnt);
        m_free(d.pathcomp);
        m_free(d.psetb);
        m_free(d.holes);
        m_free(d.hsetb);
    }
    m_free(dtabl);
    dtabl = nullptr;
    dtabn = dtabcap = 0;
}

} // namespace camview
