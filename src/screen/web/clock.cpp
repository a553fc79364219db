// The clock that seeds the random source in the browser and under node: the
// microseconds of the time of day, cut to 32 bits, as on Linux and Windows,
// from the engine's own clock (the hosted library's clock brings its error
// reports, a third of the page's module, for a call that cannot fail here).
#include <emscripten.h>

#include "screen/console.h"

namespace {

EM_JS(double, engine_microseconds, (),
      { return Math.floor((performance.timeOrigin + performance.now()) * 1000); });

}  // namespace

uint32_t clock_seed() {
    double now = engine_microseconds();
    return static_cast<uint32_t>(static_cast<uint64_t>(now));
}
