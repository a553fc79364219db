// How a routine of the game ended, as the in-process tests of both
// platforms compare it: free of the game state, so that tests of the
// Windows calls (whose headers have a POINT of their own) use it too.
#pragma once

#include <functional>
#include <string>

#include "screen/runtime.h"

namespace game_test {

// How a routine ended: "returned", "ended N" (a planned end with status N) or
// "stopped: MESSAGE" (the run-time stop).
inline std::string outcome_of(const std::function<void()>& routine) {
    try {
        routine();
        return "returned";
    } catch (const ProgramEnd& end) {
        return "ended " + std::to_string(end.status);
    } catch (const RunTimeStop& stop) {
        return "stopped: " + stop_message(stop);
    }
}

}  // namespace game_test
