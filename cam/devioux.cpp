// Device mode of the printer drivers (see devioux.h).
#include "cam/devioux.h"

int dv_setdevmode(int)
{
    return 0;
}
