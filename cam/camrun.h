// Output entry points: Gerber, drill, tool table, insertion, HP-GL,
// Postscript and raster plots of the loaded element, with the settings of
// camset.h (and for Gerber the loaded aperture table), each into a file or
// onto the printer. Every check that can fail before the file is opened
// does so first. The caller (the program's menu, a User Language function
// or a test) shows cam_errmsg on failure, cam_donemsg or the report after
// success.
#ifndef CAM_CAMRUN_H
#define CAM_CAMRUN_H

extern char cam_errmsg[120];

// Plots layer selection `code` (plot code `plotcode` with -98, -1 all) into
// path. conv: output units per database unit, 0 for the format of
// gbunitmode. 0, or -1 with cam_errmsg.
int cam_plotgerber(const char *path, int code, int plotcode, double conv);

// Drill data in format (0 tape, 1 Excellon) for the holes of drill class
// dclass (0 none, 1..26 A..Z). 0, or -1 with cam_errmsg.
int cam_plotdrill(const char *path, int format, int dclass);
// The drill tool table. 0 or -1.
int cam_plottools(const char *path);
// Insertion data of the texts on a layer selection. 0 or -1.
int cam_plotinsert(const char *path, int code, int plotcode);
// HP-GL plot with pen `pen` (1..10), or with code -98 one pass per pen that
// the plot layer table uses. 0 or -1.
int cam_plothpgl(const char *path, int code, int pen);
// Postscript plot. 0 or -1.
int cam_plotps(const char *path, int code, int plotcode);
// LaserJet raster plot. 0 or -1.
int cam_plotlaser(const char *path, int code, int plotcode);
// Plot on the generic system printer. 0 or -1.
int cam_plotgeneric(int code, int plotcode);

// The message a successful output shows.
extern char cam_donemsg[120];

// The report of the last plot, eight lines, into buf.
void cam_gbreport(char *buf, int size);

#endif
