/*
 * Checks the number of terminal columns a UTF-8 text takes, and that padding fills up to a width
 * counted in those columns.
 */
#include "common/display_width.h"

#include <gtest/gtest.h>

namespace tovrex {
namespace {

TEST(DisplayWidth, WideCharactersTakeTwoColumnsHalfWidthKanaOne) {
  struct Case {
    const char* text;
    std::size_t columns;
  };
  // The last two texts are malformed UTF-8, yet take 2 columns and 1.
  for (const Case& c : {Case{"", 0}, Case{"Cell", 4}, Case{"撮影日", 6}, Case{"ｼｬｯﾀｰ", 5},
                        Case{"合計: 1 枚", 10}, Case{"\xE6\x92", 2}, Case{"\xFF", 1}}) {
    EXPECT_EQ(DisplayWidth(c.text), c.columns) << c.text;
  }
}

TEST(DisplayWidth, PaddingCountsColumnsNotBytes) {
  EXPECT_EQ(PadToWidth("時間", 8), "時間    ");
  // Four columns of kana, six spaces in front.
  EXPECT_EQ(PadToWidth("ｻｲｽﾞ", 10, true), "      ｻｲｽﾞ");
  EXPECT_EQ(PadToWidth("too wide", 3), "too wide");
}

}  // namespace
}  // namespace tovrex
