// Helpers of the polygon tests: points of the point model and a comparison
// of point lists with a coordinate tolerance.
#ifndef LAYOUT_TESTS_POLYTEST_H
#define LAYOUT_TESTS_POLYTEST_H

#include <gtest/gtest.h>

#include <vector>

#include "layout/geometry/polycalc.h"

typedef std::vector<lay_poly_point> Pts;

inline lay_poly_point pt(double x, double y, int kind = 0)
{
    lay_poly_point p;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    p.kind = static_cast<unsigned char>(kind);
    return p;
}

inline void expect_pts(const lay_poly_point *got, int n, const Pts &want, double tol = 1e-4)
{
    ASSERT_EQ(n, static_cast<int>(want.size()));
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, want[i].x, tol);
        EXPECT_NEAR(got[i].y, want[i].y, tol);
        EXPECT_EQ(got[i].kind, want[i].kind);
    }
}

inline void expect_pts(const Pts &got, const Pts &want, double tol = 1e-4)
{
    expect_pts(got.data(), static_cast<int>(got.size()), want, tol);
}

#endif
