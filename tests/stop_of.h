// The run-time stop that an action raises, for the tests of the stop itself.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "screen/runtime.h"

// The stop `action` raises; a test failure, and an empty stop, if it raises
// none.
inline RunTimeStop stop_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const RunTimeStop& stop) {
        return stop;
    }
    ADD_FAILURE() << "no run-time stop was raised";
    return {};
}
