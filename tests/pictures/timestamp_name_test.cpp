/*
 * Checks the seven-character names made from a date and time, and the two steps beneath them:
 * halving the seconds, and writing a number up to 35 as one character.
 */
#include "pictures/timestamp_name.h"

#include <gtest/gtest.h>

namespace tovrex {
namespace {

struct NameCase {
  LocalDateTime at;
  std::string name;
};

// GoogleTest finds this by argument lookup and shows the name when a case fails.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class TimeStampNames : public ::testing::TestWithParam<NameCase> {};

// For 1997-05-23 14:07:41 the name is the year's last digit 7, month 5, day 23 as N, hour 14 as E,
// minute 07, and 41 seconds halved to 20 as K.
TEST_P(TimeStampNames, DateAndTimeGiveName) {
  EXPECT_EQ(MakeTimeStampName(GetParam().at), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Dates, TimeStampNames,
                         ::testing::Values(NameCase{{1997, 5, 23, 14, 7, 41}, "75NE07K"},
                                           NameCase{{1997, 12, 31, 23, 59, 59}, "7CVN59U"},
                                           NameCase{{2000, 1, 1, 0, 0, 0}, "0110000"},
                                           // seconds 38 to 42 in the seventh place
                                           NameCase{{2000, 1, 1, 0, 0, 38}, "011000J"},
                                           NameCase{{2000, 1, 1, 0, 0, 39}, "011000K"},
                                           NameCase{{2000, 1, 1, 0, 0, 40}, "011000K"},
                                           NameCase{{2000, 1, 1, 0, 0, 41}, "011000K"},
                                           NameCase{{2000, 1, 1, 0, 0, 42}, "011000L"},
                                           // the ten-year wrap gives the same name again
                                           NameCase{{2007, 5, 23, 14, 7, 41}, "75NE07K"},
                                           NameCase{{2024, 10, 9, 9, 5, 2}, "4A99051"}));

// Halves go to the even neighbour: 39 (19.5) and 41 (20.5) both give 20. The largest result is 30,
// for 59, which still fits one character.
TEST(HalvedSeconds, RoundsHalvesToEven) {
  const struct {
    int seconds, halved;
  } cases[] = {{0, 0},   {1, 0},   {2, 1},   {3, 2},   {4, 2},   {5, 2},   {7, 4},
               {38, 19}, {39, 20}, {40, 20}, {41, 20}, {42, 21}, {58, 29}, {59, 30}};
  for (const auto& c : cases) EXPECT_EQ(HalvedSeconds(c.seconds), c.halved) << c.seconds;
}

// Leading blanks are accepted. Numbers outside 0 to 35, and text that isn't wholly a number, give
// an underscore.
TEST(DigitToChar, DigitsLettersAndOthers) {
  const struct {
    const char* text;
    int code;
  } cases[] = {{"0", '0'},  {" 9", '9'}, {"10", 'A'}, {" 12", 'C'}, {"31", 'V'}, {"35", 'Z'},
               {"36", '_'}, {"-1", '_'}, {"", '_'},   {"x", '_'},   {"1x", '_'}, {" ", '_'}};
  for (const auto& c : cases) EXPECT_EQ(DigitToChar(c.text), c.code) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tovrex
