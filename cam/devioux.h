// Device mode of the printer drivers: a raster driver switches the output
// device into its mode before it writes. Plain files need no switch, so the
// call only reports success.
#ifndef CAM_DEVIOUX_H
#define CAM_DEVIOUX_H

// 0 on success, anything else when the device refused.
int dv_setdevmode(int fd);

#endif
