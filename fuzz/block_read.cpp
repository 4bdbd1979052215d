// Any bytes, opened as a database file read-only and read/write: every block
// is read through the public calls, a few blocks are allocated and freed, and
// the file is closed. Nothing may crash, leak or hang.
#include <stdint.h>
#include <sys/stat.h>

#include "base/filesys.h"
#include "fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile f(data, size);
    unsigned char buf[DDB_BLOCKSIZE];
    int32_t blocks = static_cast<int32_t>(size / DDB_BLOCKSIZE) + 2;
    for (int mode = 0; mode < 2; mode++) {
        int h = d_open(f.path.c_str(), mode);
        if (h < 0)
            continue;
        for (int32_t n = 0; n < blocks; n++)
            d_read(h, n, buf);
        if (mode == 1) {
            int32_t a = d_alloc(h);
            int32_t b = d_alloc(h);
            if (a > 0)
                d_free(h, a);
            if (b > 0) {
                buf[DDB_BLOCKSIZE - 1] = 0;
                d_write(h, b, buf);
                d_read(h, b, buf);
            }
            d_flush(h);
        }
        d_close(h);
    }
    d_reset();
    return 0;
}
