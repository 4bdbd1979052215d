// Grammar functions of the User Language: a program parses a text file or
// a string with the grammar tables it carries, its own functions serving as
// the grammar's actions (ulfctsyn.cpp).
#ifndef ULANG_ULFCTSYN_H
#define ULANG_ULFCTSYN_H

// Enters the six grammar functions (after ul_synreset); 0 or -1.
int ul_regsyn();
// No parse, no open input, line ends not recognised, status 0.
void ul_synreset();

#endif
