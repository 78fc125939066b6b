// The moment a made file says it was made, for files that must come out the
// same bytes on every run: SOURCE_DATE_EPOCH, as reproducible builds set it.
#pragma once

#include <string>

namespace os {

// SOURCE_DATE_EPOCH (whole seconds since 1970 UTC) as "YYYY-MM-DDThh:mm:ssZ";
// empty when it is unset or not such a number.
std::string source_date();

}  // namespace os
