// Fails every test after which a lexeme or a parse-stack element is still
// alive (also one that ended in an exception). Link the ks_leak_check
// target into any test program that scans or parses: its static
// registration needs no call.
#include <gtest/gtest.h>

#include "KsLexU.h"
#include "KsYaccU.h"

namespace {

class LeakChecker : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_EQ(KsLexLexeme::LiveCount(), 0u) << "lexemes still alive after the test";
    EXPECT_EQ(KsYaccStackElement::LiveCount(), 0u) << "parse-stack elements still alive after the test";
  }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeakChecker);
  return true;
}();

}  // namespace
