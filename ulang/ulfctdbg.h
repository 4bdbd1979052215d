// Debug functions of the User Language: the running program's name, the
// depth of the value stack and the length of an array or string
// (ulfctdbg.cpp).
#ifndef ULANG_ULFCTDBG_H
#define ULANG_ULFCTDBG_H

// Enters programid, stackcount and arylength; 0 or -1.
int ul_regdbg();

#endif
