// Any bytes as a router job (class 300) and a trace element (class 150) of
// layout "b", read into the router kernel by the batch router's loader,
// through the recording host, then evaluated and the run ended. The first
// byte says where the job's values end and the trace element's begin (in
// values); each value is five bytes: a kind byte (0 small int, 1 int, 2
// real, 3 one-character string, 4 reference to pad stack "a".."p") and four
// bytes of its value. A failed load reports a database (d_errstat) or a
// kernel status (r_errstat); nothing may crash, leak or hang.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "classicrouter/pwcore.h"
#include "router/rkern.h"
#include "router/testhost/rechost.h"
#include "routerprog/rparam/rparam.h"

namespace {

bool storevalues(ddb_handle h, const uint8_t *data, size_t n)
{
    for (size_t i = 0; i + 5 <= n; i += 5) {
        int32_t v;
        memcpy(&v, data + i + 1, 4);
        int ok;
        switch (data[i] % 5) {
        case 0:
            ok = f_storeint(h, (int8_t)data[i + 1]) == 0;
            break;
        case 1:
            ok = f_storeint(h, v) == 0;
            break;
        case 2: {
            float f;
            memcpy(&f, &v, 4);
            ok = f_storedbl(h, f) == 0;
            break;
        }
        case 3: {
            char s[2] = {(char)('a' + (v & 15)), 0};
            ok = f_storestr(h, s, 40) == 0;
            break;
        }
        default: {
            char s[2] = {(char)('a' + (v & 15)), 0};
            ok = f_storeref(h, DDB_CL_PADSTACK, s) == 0;
        }
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const char *t = getenv("KVBTMP");
    std::string file = std::string(t && *t ? t : "/tmp") + "/fuzzrj" + std::to_string(getpid()) +
                       ".ddb";
    unlink(file.c_str());
    size_t split = 1 + (size_t)data[0] * 5;
    if (split > size)
        split = size;
    ddb_handle h = f_open(file.c_str(), 2);
    if (h < 0)
        return 0;
    bool ok = f_storestart(h, DDB_CL_ROUTJOB, "b", 1) == 0 && storevalues(h, data + 1, split - 1) &&
              f_end(h) == 0;
    if (ok && split < size)
        ok = f_storestart(h, DDB_CL_TRACKS, "b", 1) == 0 &&
             storevalues(h, data + split, size - split) && f_end(h) == 0;
    f_close(h);
    if (!ok) {
        unlink(file.c_str());
        return 0;
    }
    pathwiz::pw_reset();
    initroutpar();
    rp_notrouted = -5;
    initlaytab(2);
    snprintf(pathwiz::dfilename, sizeof pathwiz::dfilename, "%s", file.c_str());
    snprintf(pathwiz::dboardname, sizeof pathwiz::dboardname, "b");
    pathwiz::readlaypar(file.c_str(), "b");
    r_rechost host;
    host.stopdefault = 1;
    rh_register(&host);
    int r = pathwiz::loadcore(1);
    if (r == -1 && d_errstat == 0)
        abort();
    if (r == -2 && r_errstat == 0)
        abort();
    if (r == 0 && !pathwiz::loaddone)
        abort();
    if (r == 0)
        r_evalpaths();
    pathwiz::pw_reset();
    r_sethost(nullptr);
    unlink(file.c_str());
    return 0;
}
