// Plot entry point: a Gerber plot of the loaded element for one layer
// selection, with the settings of camset.h and the loaded aperture table,
// into a file. The caller (the program's menu, a User Language function or
// a test) shows cam_errmsg on failure and the report afterwards.
#ifndef CAM_CAMRUN_H
#define CAM_CAMRUN_H

extern char cam_errmsg[120];

// Plots layer selection `code` (plot code `plotcode` with -98, -1 all) into
// path. conv: output units per database unit, 0 for the format of
// gbunitmode. 0, or -1 with cam_errmsg.
int cam_plotgerber(const char *path, int code, int plotcode, double conv);

// The report of the last plot, eight lines, into buf.
void cam_gbreport(char *buf, int size);

#endif
