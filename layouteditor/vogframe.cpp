// Program frame: the running program's description and its message texts.
#include "layouteditor/vogframe.h"

#include <assert.h>

vf_program vf_prog;

void vf_setprogram(const vf_program *p)
{
    vf_prog = p ? *p : vf_program{};
}

const char *vogmsg(const char *key)
{
    const char *t = vf_prog.msgtab ? la_findmsg(vf_prog.msgtab, key) : nullptr;
    assert(t && "message key missing from the program's table");
    return t ? t : "";
}
