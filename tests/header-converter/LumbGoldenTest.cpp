// Whole conversions of small headers, compared byte for byte with units
// that were checked line by line: constants, both kinds of comments, a
// guard, enumerations, records, a union, a nested struct, function-pointer
// typedefs and prototypes over several lines, in both import styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumbPars.h"
#include "LumbTestSupport.h"

using namespace lumbrik;
using namespace lumbrik::test;

namespace {

// Banner lines 5 and 6 name the converter's edition; they are not compared.
constexpr std::size_t FirstBannerLine = 4;
constexpr std::size_t BannerLines = 2;

std::vector<std::string> WithoutBanner(const std::string& text) {
  std::vector<std::string> lines = SplitCrLf(text);
  if (lines.size() >= FirstBannerLine + BannerLines)
    lines.erase(lines.begin() + FirstBannerLine, lines.begin() + FirstBannerLine + BannerLines);
  return lines;
}

// The golden unit names the header's folder as @DIR@.
std::string ForFolder(std::string text, const std::string& folder) {
  const std::string mark = "@DIR@";
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), folder);
  return text;
}

class GoldenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenTest, ConvertsToTheReviewedUnitInBothStyles) {
  const std::string name = GetParam();
  std::string unitName = name;
  for (char& c : unitName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string golden = std::string(LUMBRIK_GOLDEN_DIR) + "/";
  for (bool explicitStyle : {false, true}) {
    ScratchDir dir;
    WriteBytes(dir / (name + ".h"), ReadBytes(golden + name + ".h"));
    LumbEngine e;
    e.Clock = FixedClock;
    ASSERT_EQ(e.ConvertHeader(dir / (name + ".h"), explicitStyle), ResultConverted);
    const std::string expected =
        ForFolder(ReadBytes(golden + name + (explicitStyle ? ".explicit.pas" : ".implicit.pas")), dir.Path());
    EXPECT_EQ(WithoutBanner(ReadBytes(dir / (unitName + ".PAS"))), WithoutBanner(expected))
        << name << (explicitStyle ? " (explicit)" : " (implicit)");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{unitName + ".PAS", name + ".h"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, GoldenTest, ::testing::Values("consts", "types", "protos"));

}  // namespace
