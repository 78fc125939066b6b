// The fault seam of morvilka-faults: MORVILKA_FAULT lists the steps that fail,
// separated by commas, each `step` (fails every time) or `step:index` (fails
// only for that index), e.g. MORVILKA_FAULT=write or MORVILKA_FAULT=record:189,rename.
// The list is read once, at the first question. A malformed entry aborts, so
// that a typo in a test cannot quietly inject nothing.
#include "os/fault_seam.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Fault {
  std::string step;
  int index = -1;  // -1: every index
};

std::vector<Fault> parse_faults(std::string_view list) {
  std::vector<Fault> faults;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view entry = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (entry.empty()) continue;
    const std::size_t colon = entry.find(':');
    Fault fault{std::string(entry.substr(0, colon)), -1};
    if (colon != std::string_view::npos) {
      const std::string_view number = entry.substr(colon + 1);
      const auto [end, failure] = std::from_chars(number.data(), number.data() + number.size(), fault.index);
      if (failure != std::errc{} || end != number.data() + number.size() || fault.index < 0 ||
          fault.step.empty()) {
        std::fprintf(stderr, "MORVILKA_FAULT: malformed entry '%.*s'\n", static_cast<int>(entry.size()),
                     entry.data());
        std::abort();
      }
    }
    faults.push_back(fault);
  }
  return faults;
}

}  // namespace

bool fault_injected(std::string_view step, int index) {
  static const std::vector<Fault> faults = [] {
    const char* list = std::getenv("MORVILKA_FAULT");
    return parse_faults(list == nullptr ? "" : list);
  }();
  for (const Fault& fault : faults) {
    if (fault.step == step && (fault.index < 0 || fault.index == index)) return true;
  }
  return false;
}
