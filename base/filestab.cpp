// Token tables of the SQL scanner: keywords, operators and comment marks,
// each in token-number order (see fsynstr.h).
#include "base/fsynstr.h"

const char *const ds_keywords[DS_NKEYWORDS] = {
    "create", "table", "drop", "insert", "into", "values", "delete", "from", "select",
    "help", "integer", "float", "string", "date", "boolean", "where", "OR", "AND",
    "NOT", "LIKE", "NEXTTO", "PREVTO", "UPPER", "LOWER", "NULL", "TRUE", "FALSE",
};

const char *const ds_op2[DS_NOP2] = {"<>", ">=", "<="};

const char ds_op1[DS_NOP1 + 1] = "();,=><+-*/%.";

const char *const ds_comment[2] = {"/*", "*/"};
