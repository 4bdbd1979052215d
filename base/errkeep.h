// Clean-up after a failure: the clean-up calls (closing a handle, freeing a
// half-built element) may set d_errstat themselves, but the caller must
// report the status of the failure that led there. d_keeperr runs the
// clean-up and puts the status back.
#ifndef BASE_ERRKEEP_H
#define BASE_ERRKEEP_H

#include "base/filesys.h"

template <typename F>
inline void d_keeperr(F cleanup)
{
    int st = d_errstat;
    cleanup();
    d_errstat = st;
}

#endif
