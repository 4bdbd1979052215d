// Workspace and parameter functions of the layout programs: origin and
// workspace corners, clearances of the rule check, coordinate display,
// autosave interval, standard placement angle and the part library.
//
// The corner and origin functions open an undo step and switch the
// workspace check of point input off (rangerelflag) until the main loop
// turns it on again. A corner is refused with "Der definierte
// Arbeitsbereich ist ungueltig!" when it is not beyond the other corner in
// x or in y, and also when the workspace, once fitted around the elements
// (l_adjwssize), is still inverted in x or y; the old corners then stay.
#ifndef LAYOUTEDITOR_VOGPARAM_H
#define LAYOUTEDITOR_VOGPARAM_H

int esetnull();
int elowbound();
int eupbound();
int etrtrdist();
int etrcodist();
int ecocodist();
int ecoordunit();
int eautosave();
int edefangle();
int elibrary();
// Layouts only: the top signal layer; the nets of the power layers.
int epartlayer();
int epowlayers();

#endif
