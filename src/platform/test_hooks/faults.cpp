/*
 * Decides by call counts whether a named call fails. FailCall stores a rule, ShouldFail counts the
 * call and tests it against that rule, and ClearFaults drops both. The registry they share has no
 * lock, so calls must not overlap across threads.
 */
#include "faults.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace portable {
namespace {

struct Rule {
  int first;
  int count;
};

struct Registry {
  std::map<std::string, Rule, std::less<>> rules;
  std::map<std::string, int, std::less<>> calls;
};

Registry& State() {
  static Registry registry;
  return registry;
}

bool Known(std::string_view name) {
  return std::find(std::begin(FaultNames), std::end(FaultNames), name) != std::end(FaultNames);
}

void Check(const std::string& name, const char* caller) {
  if (!Known(name))
    throw std::invalid_argument(std::string("portable::") + caller + ": no call named \"" + name +
                                "\" can be made to fail (see FaultNames in faults.h)");
}

}  // namespace

void FailCall(const std::string& name, int nth, int count) {
  Check(name, "FailCall");
  // Replaces an earlier rule but keeps the count: after two calls, nth 1 with count 1 no longer
  // fires until ClearFaults.
  State().rules[name] = Rule{nth, count};
}

void ClearFaults() {
  State().rules.clear();
  State().calls.clear();
}

int CallCount(const std::string& name) {
  Check(name, "CallCount");
  const auto it = State().calls.find(name);
  return it == State().calls.end() ? 0 : it->second;
}

bool ShouldFail(const char* name) {
  if (!Known(name)) {
    // A call site of our own under a name tests cannot reach: a slip in the layer.
    std::fprintf(stderr, "portable::ShouldFail: \"%s\" is not in FaultNames\n", name);
    std::abort();
  }
  Registry& r = State();
  const int n = ++r.calls[name];
  const auto it = r.rules.find(std::string_view(name));
  if (it == r.rules.end()) return false;
  const Rule rule = it->second;
  // With first 3 and count 2, calls 3 and 4 fail and call 5 goes through.
  return n >= rule.first && (rule.count < 0 || n < rule.first + rule.count);
}

}  // namespace portable
