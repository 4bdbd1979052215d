// Test helper: the file checker as a gtest assertion that lists every
// problem it found.
#ifndef BASE_TESTS_DBCHECK_H
#define BASE_TESTS_DBCHECK_H

#include <gtest/gtest.h>

#include "base/filecheck.h"

inline ::testing::AssertionResult fileclean(int h, const d_checkopt *opt = nullptr)
{
    int n = d_check(h, opt);
    if (n == 0)
        return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "d_check gave " << n << " (status " << d_errstat << ")";
    for (int i = 0; i < d_checkcount(); i++)
        r << "\n  " << d_checkmsg(i);
    return r;
}

// Options for files whose key values are not record addresses.
inline int norecords(int32_t, const char *, void *)
{
    return 0;
}
inline const d_checkopt *keysonly()
{
    static d_checkopt o = {norecords, nullptr, nullptr, nullptr, 0, 0};
    return &o;
}

#endif
