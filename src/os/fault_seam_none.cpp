// The fault seam of the shipped program: no step ever fails on purpose. It is
// an object of its own in the os library, so a program that defines
// fault_injected itself (the fault tests) keeps its own.
#include "os/fault_seam.h"

bool fault_injected(std::string_view /*step*/, int /*index*/) { return false; }
