/*
 * Keeps call counts and failure rules by name in one shared registry, where ShouldFail checks each
 * call it counts.
 */
#include "faults.h"

#include <map>

namespace portable {
namespace {

struct Rule {
  int first;
  int count;
};

struct Registry {
  std::map<std::string, Rule> rules;
  std::map<std::string, int> calls;
};

Registry& State() {
  static Registry registry;
  return registry;
}

}  // namespace

void FailCall(const std::string& name, int nth, int count) {
  // Replaces an earlier rule for the name but keeps its count, so calls already made count towards
  // nth.
  State().rules[name] = Rule{nth, count};
}

void ClearFaults() {
  State().rules.clear();
  State().calls.clear();
}

int CallCount(const std::string& name) {
  const auto it = State().calls.find(name);
  return it == State().calls.end() ? 0 : it->second;
}

bool ShouldFail(const char* name) {
  Registry& r = State();
  const int n = ++r.calls[name];
  const auto it = r.rules.find(name);
  if (it == r.rules.end()) return false;
  const Rule rule = it->second;
  // With first 2 and count 3, calls 2 to 4 fail and call 5 passes.
  return n >= rule.first && (rule.count < 0 || n < rule.first + rule.count);
}

}  // namespace portable
