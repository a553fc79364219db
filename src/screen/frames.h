// What both platforms' call stacks share: the frames of a walk from the
// failing routine outwards, and a routine's name as the source spells it.
#pragma once

#include <string>
#include <vector>

// The frames of a walk of `count` return addresses, from `where` outwards;
// the whole walk behind `where` if the walk does not hold it.
std::vector<void*> frames_from(void* where, void* const* walked, int count);

// The name of a routine from its mangled (exported) name; the name itself
// where it is no C++ name.
std::string demangled(const char* name);
