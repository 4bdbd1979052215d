// Steps that an X test runs from a program's idle hook while the program
// waits for input: one step per idle call, a step that returns false is
// tried again at the next call. A wait that outlasts the limit of idle calls
// fails the test, keeps a screenshot of the screen and ends the wait by
// throwing, so that a wait that never ends cannot hang the test.
#ifndef GRAPHICS_XTEST_XSTEPS_H
#define GRAPHICS_XTEST_XSTEPS_H

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "graphics/xtest/xvfbfix.h"

typedef std::deque<std::function<bool()>> xt_steps;

// One idle call: counts it in idles, runs the front step. Past `limit`
// calls the failure names `what`, the steps left and detail() when given.
inline void xt_idlestep(XvfbFixture &x, xt_steps &steps, int &idles, int limit, const char *what,
                        const std::function<std::string()> &detail = nullptr)
{
    if (++idles > limit) {
        ADD_FAILURE() << what << "; steps left " << steps.size() << (detail ? detail() : "");
        x.screenshot(DefaultRootWindow(x.display()), "failed_wait");
        idles = 0;
        steps.clear();
        throw std::runtime_error("wait did not end");
    }
    if (!steps.empty() && steps.front()())
        steps.pop_front();
}

#endif
