// An instrumented run of the text tests: with KESTROM_REDUCE_COVERAGE set,
// every production reduced on the road and every Pascal text it gave are
// watched over the whole run. At its end every production that the C token
// set can reach must have been reduced, and no text may hold the default
// mark "{n}" of such a production: all of them have actions.
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

#include "text_cases.h"

namespace {

// Productions that only the typedef-name token reaches; the scanner never
// delivers it. Production 0 is the accept rule, never reduced.
bool Reachable(int production) {
  if (production < 1 || production > 315) return false;
  if (production == 26 || production == 103 || production == 106 || production == 187 || production == 194 ||
      production == 201)
    return false;
  if (production >= 130 && production <= 135) return false;
  if (production >= 261 && production <= 281) return false;
  return true;
}

std::string List(const std::set<int>& numbers) {
  std::ostringstream out;
  for (int n : numbers) out << ' ' << n;
  return out.str();
}

class ReduceCoverage : public testing::Environment, public RoadWatch {
 public:
  void SetUp() override { CurrentRoadWatch() = this; }

  void TearDown() override {
    CurrentRoadWatch() = nullptr;
    std::set<int> missing, unreachableReduced;
    for (int n = 0; n <= 315; ++n) {
      if (Reachable(n) && !reduced_.count(n)) missing.insert(n);
      if (!Reachable(n) && reduced_.count(n)) unreachableReduced.insert(n);
    }

    int reachable = 0;
    for (int n = 0; n <= 315; ++n) reachable += Reachable(n);
    std::cout << "Reduce coverage: " << reachable - missing.size() << " of " << reachable
              << " reachable productions reduced\n";
    EXPECT_TRUE(missing.empty()) << "never reduced:" << List(missing);
    EXPECT_TRUE(unreachableReduced.empty()) << "reduced though unreachable:" << List(unreachableReduced);
    EXPECT_TRUE(marks_.empty()) << "default marks of productions without an action:" << List(marks_);
  }

  void Reduced(int32_t production) override { reduced_.insert(production); }
  void Translated(const std::string& pascal) override {
    for (int n : DefaultMarks(pascal))
      if (Reachable(n)) marks_.insert(n);
  }

 private:
  std::set<int> reduced_;
  std::set<int> marks_;
};

const bool registered = [] {
  if (std::getenv("KESTROM_REDUCE_COVERAGE")) testing::AddGlobalTestEnvironment(new ReduceCoverage);
  return true;
}();

}  // namespace
