// Layout editor: the menu functions of the dispatch table that are built.
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogarea.h"
#include "layouteditor/vog/vogjob.h"
#include "layouteditor/vog/vogpart.h"
#include "layouteditor/vog/vogtrc.h"

#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogdrc.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogparam.h"
#include "layouteditor/vogundo.h"

namespace vog {

// Runs before main, from the initializer of menufctsready. Code added here or in the four init
// functions it calls should do no more than fill the table: objects of other source files may not
// be constructed yet, and there is no editor state to work on.
void initmenufcts()
{
    // The wrappers give functions of different signatures the one form the table needs; they
    // capture nothing, so they convert to plain function pointers. Only F_ESAVE passes its
    // argument on: code 201 calls esave(0) and code 202 calls esave(1). eload and eloadctab get 0
    // and null pointers, so eload started from the menu asks for its names.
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
        {F_ELOCKANGGRID, [](int) { return elockanggrid(); }},
        {F_EUNDO, [](int) { return eundo(); }},
        {F_ESETNULL, [](int) { return esetnull(); }},
        {F_ELOWBOUND, [](int) { return elowbound(); }},
        {F_EUPBOUND, [](int) { return eupbound(); }},
        {F_ETRTRDIST, [](int) { return etrtrdist(); }},
        {F_ETRCODIST, [](int) { return etrcodist(); }},
        {F_ECOCODIST, [](int) { return ecocodist(); }},
        {F_ECOORDUNIT, [](int) { return ecoordunit(); }},
        {F_EAUTOSAVE, [](int) { return eautosave(); }},
        {F_EDEFANGLE, [](int) { return edefangle(); }},
        {F_ELIBRARY, [](int) { return elibrary(); }},
        {F_EPARTLAYER, [](int) { return epartlayer(); }},
        {F_EPOWLAYERS, [](int) { return epowlayers(); }},
        {F_EREPORT, [](int) { return ereport(); }},
        {F_ECOMPDRC, [](int) { return ecompdrc(); }},
        {F_EUNDOSTEP, [](int) { return eundostep(); }},
        {F_EREDOSTEP, [](int) { return eredostep(); }},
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
        {F_ESHELL, [](int) { return eshell(); }},
        {F_EAUTOPLACE, [](int) { return eautoplace(); }},
        {F_EAUTOROUTER, [](int) { return eautorouter(); }},
    };
    // Each row names its own index, so the order of rows is free. A function missing from all the
    // tables keeps its null entry and its code ends in -1.
    for (const auto &e : tab)
        menufcttab[e.f] = e.fn;
    // These run after the loop, so an entry set in both places ends up with the function of the
    // later call.
    inittrcfcts();
    initareafcts();
    initpartfcts();
    initgrpfcts();
}

} // namespace vog
