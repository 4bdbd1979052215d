// The converters' shared opening of the project; see convmsg.h.
#include "tools/convmsg.h"

#include "base/fileacc.h"
#include "compilers/cmdframe.h"

namespace tools {

ddb_handle conv_openproject(const char *db, int *created)
{
    *created = !compilers::cf_fileexists(db);
    ddb_handle h = f_open(db, 1);
    if (h < 0 || f_close(h) != 0 || (h = f_open(db, 0)) < 0) {
        compilers::cf_dropcreated(db, *created);
        *created = 0;
        compilers::dberr();
        compilers::cf_print("MSGREADSTOP");
        return -1;
    }
    return h;
}

} // namespace tools
