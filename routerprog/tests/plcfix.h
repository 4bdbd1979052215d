// Fixture of the placement kernel tests: a kernel in its start state with the
// recording host registered, and helpers that enter boxes and parts.
#ifndef ROUTERPROG_TESTS_PLCFIX_H
#define ROUTERPROG_TESTS_PLCFIX_H

#include <gtest/gtest.h>

#include "base/memalloc.h"
#include "routerprog/aplc.h"
#include "routerprog/tests/support/plchost.h"

class Placer : public ::testing::Test {
protected:
    plc_rechost host;

    void SetUp() override
    {
        m_setfaillimit(-1);
        a_reset();
        host.install();
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        a_reset();
    }
    // A rectangle into the polygon buffer, counter-clockwise.
    static void rect(double x1, double y1, double x2, double y2)
    {
        a_clrpoly();
        a_polypoint(x1, y1, 0);
        a_polypoint(x2, y1, 0);
        a_polypoint(x2, y2, 0);
        a_polypoint(x1, y2, 0);
    }
    // a_init in database units, with a rectangular outline unless x2 <= x1.
    static void start(double x1 = 0, double y1 = 0, double x2 = 0, double y2 = 0)
    {
        ASSERT_EQ(a_init(1.0 / 960), 0);
        if (x2 > x1) {
            rect(x1, y1, x2, y2);
            ASSERT_EQ(a_border(), 0) << a_errstat;
        }
    }
    // An unplaced part with its origin at the lower left of a w x h box.
    static int part(int id, double w, double h, int macro = 1, int mask = 7)
    {
        return a_plcpart(id, macro, 0, 0, 0, 0, mask, 0, 0, -1, 0, 0, w, h);
    }
    // A part placed with its origin at the lower left corner of its box.
    static int placed(int id, double x, double y, double w, double h, int macro = 1,
                      int fixed = 0, int swapclass = -1)
    {
        return a_plcpart(id, macro, x, y, 0, 0, 7, 1, fixed, swapclass, 0, 0, w, h);
    }
    static int pin(int num, int part, double dx, double dy, int net)
    {
        return a_plcpin(num, part, dx, dy, net, -1, -1, -1, -1, -1);
    }
    const rh_part *outpart(int id) const
    {
        const rh_part *r = nullptr;
        for (const auto &p : host.parts)
            if (p.id == id)
                r = &p;
        return r;
    }
};

#endif
