// Plot settings and their defaults (see camset.h).
#include "cam/camset.h"

// Holds the plot settings as plain globals, gives them their defaults, and turns coordinates,
// angles and arc directions into output orientation. The mapping functions read the mirror and
// rotate modes at each call, so a mode changed during a plot would split it between two
// orientations.
double pltaccuracy, pltpowhtmdist, pltpowismdist, pltpowhtrange, pltpowisrange;
double pltpowbordwd, pltpowplanewd;
int pltalllaymode, pltbordermode, pltrotatemode, pltmirrormode, pltmrklaymode;
double pltxorg, pltyorg;
double hpcurpenwidth;
int gbmultifill, gbarcmode, gbunitmode, gboptmode, gbextmode;
double gbstdlinewd;
double drillaccuracy;
double hpcurspeed, hpcurscaling;
int hpfillmode;

void initplotstat()
{
    pltaccuracy = 0.15 * CAM_MM;
    pltpowhtmdist = 0.4 * CAM_MM;
    pltpowismdist = 0.4 * CAM_MM;
    pltpowhtrange = 0.5 * CAM_MM;
    pltpowisrange = 0.5 * CAM_MM;
    pltpowbordwd = 2.1 * CAM_MM;
    pltpowplanewd = 0.3 * CAM_MM;
    pltalllaymode = 1;
    pltbordermode = 1;
    pltrotatemode = 0;
    pltmirrormode = 0;
    pltmrklaymode = 1;
    pltxorg = pltyorg = 0;
    hpcurpenwidth = 0.3 * CAM_MM;
    gbmultifill = 1;
    gbarcmode = 0;
    gbunitmode = 0;
    gboptmode = 0;
    gbextmode = 0;
    gbstdlinewd = 0.3 * CAM_MM;
    drillaccuracy = 0.1 * CAM_MM;
    hpcurspeed = -1;
    hpcurscaling = 1.0;
    hpfillmode = 1;
}

#include <math.h>

int pltmirrored()
{
    return pltmirrormode == 1 || pltmirrormode == 2 || pltmirrormode == 4;
}

void trpltcoord(double *x, double *y)
{
    // The order matters: with mirror mode 1 and rotation, (3, 5) becomes (3, -5) and then (5, 3).
    if (pltmirrored())
        *y = -*y;
    if (pltrotatemode) {
        double t = *x;
        *x = -*y;
        *y = t;
    }
}

double trpltangle(double angle)
{
    if (pltrotatemode)
        angle += M_PI / 2;
    angle = fmod(angle, 2 * M_PI);
    // fmod keeps the sign of its argument, so a negative angle needs one more turn: -pi/2
    // unrotated gives 3 pi/2.
    if (angle < 0)
        angle += 2 * M_PI;
    return angle;
}

int trpltcwflag(int clockwise)
{
    // A mirror reverses the sense of an arc but a quarter turn keeps it, so the rotation mode
    // plays no part.
    return pltmirrored() ? !clockwise : clockwise;
}
