#pragma once
// Output file names from the date and time: seven characters, for example
// 75NE07K for 23 May 1997, 14:07:41.

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tovrex {

// The character code of a number written as text (a leading blank allowed):
// "0".."9" for 0 to 9, "A".."Z" for 10 to 35, "_" for anything else.
int DigitToChar(std::string_view text);

// Seconds 0 to 59 halved and brought to the nearest whole number, an exact
// half going to the even neighbour (41 gives 20, 59 gives 30).
int HalvedSeconds(int seconds);

// Year digit, month, day, hour, two minute digits, halved seconds.
std::string MakeTimeStampName(const LocalDateTime& now);
std::string MakeTimeStampName(Clock& clock);

}  // namespace tovrex
