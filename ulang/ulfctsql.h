// SQL functions of the User Language: preparing a design database file for
// relational tables, running one SQL statement with selected fields handed
// to a user function, and the status of the last statement (ulfctsql.cpp).
#ifndef ULANG_ULFCTSQL_H
#define ULANG_ULFCTSQL_H

// Enters sqlinit, sqlcmd and sqlerr (after ul_sqlreset); 0 or -1.
int ul_regsql();
// No statement running.
void ul_sqlreset();

#endif
