// The look-up of a routine's name in the table the build embeds.
#include "screen/dos/routines.h"

Text routine_name(std::uint16_t address) {
    std::uint16_t low = 0;
    std::uint16_t high = torvane_routine_count;
    // The last routine that starts at or before the address.
    while (low < high) {
        std::uint16_t middle = static_cast<std::uint16_t>((low + high) / 2);
        if (torvane_routines[middle].start <= address) {
            low = static_cast<std::uint16_t>(middle + 1);
        } else {
            high = middle;
        }
    }
    if (low == 0) return Text();
    return Text(torvane_routine_names + torvane_routines[low - 1].name);
}
