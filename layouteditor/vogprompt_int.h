// Helpers shared by the prompt files of the frame.
#ifndef LAYOUTEDITOR_VOGPROMPT_INT_H
#define LAYOUTEDITOR_VOGPROMPT_INT_H

#include <stddef.h>

// 1 when a text answer is the cancel answer.
int vf_iscancel(const char *ans);
// Waits in a sub menu until a choice that is not VF_REPEAT: the code.
int vf_menuline(int menu, int defline);
// The prompt format filled with one value (see getdist).
void vf_fillformat(char *out, size_t size, const char *format, double value);

#endif
