// Fixture of the routing tests: a fresh kernel with the recording host
// registered, boards of a given size in cells with every cell free, one-cell
// pads, one-cell vias and connections made directly as records.
#ifndef ROUTER_TESTS_RROUTEFIX_H
#define ROUTER_TESTS_RROUTEFIX_H

#include <gtest/gtest.h>

#include "router/testhost/rechost.h"
#include "router/tests/rtestboard.h"

class RouteFixture : public ::testing::Test {
protected:
    r_rechost host;
    void SetUp() override { restart(); }
    void TearDown() override
    {
        if (callseq > 0)
            r_term();
        r_sethost(nullptr);
        tb_reset();
    }
    // A new kernel process with a fresh host.
    void restart()
    {
        if (callseq > 0)
            r_term();
        tb_reset();
        host = r_rechost{};
        rh_register(&host);
    }
    // A board of w x h cells on two layers, all cells free.
    void board(int w, int h, int res = 0)
    {
        ASSERT_EQ(tb_init(res, 40, 60, 2), 0);
        double r = restab[res];
        ASSERT_EQ(tb_border(0, 0, (w - 5) * r, (h - 5) * r), 0);
        ASSERT_EQ(rv_xsize, w);
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < rv_xsize; x++)
                for (int y = 0; y < rv_ysize; y++)
                    ru_psetlmat(x, y, l, 0);
    }
    // Shape placement of a one-cell pad on layer l.
    int pad(int l) { return tb_shape(tb_padstack(30, l, l), {{0, 0, (uint8_t)l, 0}}); }
    int con(int pin1, int pin2)
    {
        rt_connection *c = ru_mc_alcptrlelem(rv_lcon, 100);
        c->pin1 = pin1;
        c->pin2 = pin2;
        c->net = rv_pin[pin1]->net;
        c->riplevel = -1;
        c->next = rv_lec[c->net]->firstcon;
        rv_lec[c->net]->firstcon = rv_lcon.n - 1;
        return rv_lcon.n - 1;
    }
    // A via definition of one cell on both layers.
    void onecellvia()
    {
        int ps = tb_padstack(30, 0, 1, 20);
        int plc = tb_shape(ps, tb_square(0, 0, 1), 1);
        rt_via_def *v = ru_mc_alcptrlelem(rv_viadef, 10);
        const rt_shape *s = rv_shape[rv_plcoff[plc]->shape];
        v->padlay[0] = v->padlay[1] = v->conlay[0] = v->conlay[1] = 1;
        v->padstack = ps;
        v->shapeplc = plc;
        v->paddots = v->routedots = s->dots;
        v->paddotn = v->routedotn = s->dotn;
    }
};

#endif
