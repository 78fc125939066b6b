// The fault seam of the shipped program: no step ever fails on purpose.
#include "platform/os.h"

bool fault_injected(std::string_view /*step*/, int /*index*/) { return false; }
