// Layout editor: the menu functions of the dispatch table that are built.
#include "layouteditor/vog/vog.h"

#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"

namespace vog {

void initmenufcts()
{
    const struct {
        vog_fct f;
        vog_menufct fn;
    } tab[] = {
        {F_EREDRAW, [](int) { return eredraw(); }},
        {F_EOVERVIEW, [](int) { return eoverview(); }},
        {F_EZOOMLW, [](int) { return ezoomlw(); }},
        {F_EZOOMOUT, [](int) { return ezoomout(); }},
        {F_EWINZOOM, [](int) { return ewinzoom(); }},
        {F_EWINMID, [](int) { return ewinmid(); }},
        {F_EPREFLAYER, [](int) { return epreflayer(); }},
        {F_ELAYCOLORS, [](int) { return elaycolors(); }},
        {F_ELOADCTAB, [](int) { return eloadctab(0, nullptr); }},
        {F_EWIDEWIDTH, [](int) { return ewidewidth(); }},
        {F_ESEARCHPART, [](int) { return esearchpart(); }},
        {F_EQUERYITEM, [](int) { return equeryitem(); }},
        {F_ELOAD, [](int) { return eload(0, nullptr, nullptr); }},
        {F_ESAVE, [](int ask) { return esave(ask); }},
        {F_ENEWELEM, [](int) { return enewelem(); }},
        {F_EREPLELEM, [](int) { return ereplelem(); }},
        {F_EDELELEM, [](int) { return edelelem(); }},
        {F_EUPDLIB, [](int) { return eupdlib(); }},
        {F_EFILEDIR, [](int) { return efiledir(); }},
        {F_ESAVECTAB, [](int) { return esavectab(); }},
        {F_ECAM, [](int) { return ecam(); }},
    };
    for (const auto &e : tab)
        menufcttab[e.f] = e.fn;
}

} // namespace vog
