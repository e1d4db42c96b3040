// Registers a test listener that fails any test after which a lexeme is
// still alive (also one that ended in an exception).
#include <gtest/gtest.h>

#include "KsLexU.h"

namespace {

class LexemeLeakChecker : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_EQ(KsLexLexeme::LiveCount(), 0u) << "lexemes still alive after the test";
  }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new LexemeLeakChecker);
  return true;
}();

}  // namespace
