// Layout editor: User Language functions of the editor's settings and of
// the point list (vogulset.cpp), and of element creation (vogulcrea.cpp). Each takes the running image and the
// prepared result and returns 0, or -1 to stop the program (out of memory).
#ifndef LAYOUTEDITOR_VOG_VOGULSET_H
#define LAYOUTEDITOR_VOG_VOGULSET_H

#include "layout/laykern.h"
#include "ulang/ulfct.h"

namespace vog {

int ul_vog_getmincon(ul_program_image *img, ul_value *res);
int ul_vog_setmincon(ul_program_image *img, ul_value *res);
int ul_vog_highlnet(ul_program_image *img, ul_value *res);
int ul_vog_getpickpreflay(ul_program_image *img, ul_value *res);
int ul_vog_setpickpreflay(ul_program_image *img, ul_value *res);
int ul_vog_getwidedraw(ul_program_image *img, ul_value *res);
int ul_vog_setwidedraw(ul_program_image *img, ul_value *res);
int ul_vog_getpathwidth(ul_program_image *img, ul_value *res);
int ul_vog_setpathwidth(ul_program_image *img, ul_value *res);
int ul_vog_setplantoplay(ul_program_image *img, ul_value *res);
int ul_vog_clearpoints(ul_program_image *img, ul_value *res);
int ul_vog_storepoint(ul_program_image *img, ul_value *res);

// Element creation and deletion (vogulcrea.cpp).
int ul_vog_storepoly(ul_program_image *img, ul_value *res);
int ul_vog_storepath(ul_program_image *img, ul_value *res);
int ul_vog_storedrill(ul_program_image *img, ul_value *res);
int ul_vog_delelem(ul_program_image *img, ul_value *res);
int ul_vog_groupselect(ul_program_image *img, ul_value *res);
int ul_vog_layergrpchg(ul_program_image *img, ul_value *res);
int ul_vog_elemgrpchg(ul_program_image *img, ul_value *res);
// Element changes through a copy (vogulchg.cpp).
int ul_vog_elemposchg(ul_program_image *img, ul_value *res);
int ul_vog_elemangchg(ul_program_image *img, ul_value *res);
int ul_vog_elemsizechg(ul_program_image *img, ul_value *res);
int ul_vog_elemmirrchg(ul_program_image *img, ul_value *res);
int ul_vog_elemfixchg(ul_program_image *img, ul_value *res);
// The figure element at pool index idx replaced by a changed-to-be copy:
// the copy's node with *res 0, or null with *res -1 (no figure node, a
// type that is not copied), -2 (out of memory) or the negative result of
// the hand-over of flags and rules.
lay_figure_node *copyfelem(int idx, int *res);

// Layer class of a layer code: bits 1 traces, 2 copper areas, 4
// documentary lines and areas, 8 texts and keepouts, 16 split power planes.
int laytyp(int layer);

} // namespace vog

#endif
