// Definitions of the shared state declared in shared_state.h.
#include "model/shared_state.h"

PositionTable pos;
TypeCodes rec;
std::string ifile;
std::string ofile;
