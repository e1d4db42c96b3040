// Fails any test after which a parse-stack element is still alive (also one
// that ended in an exception).
#include <gtest/gtest.h>

#include "KsYaccU.h"

namespace {

class ElementLeakChecker : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_EQ(KsYaccStackElement::LiveCount(), 0u) << "parse-stack elements still alive after the test";
  }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ElementLeakChecker);
  return true;
}();

}  // namespace
