/*
 * Checks how the camera's shot stamp becomes a date and how that date becomes a file's
 * modification time. The first tests turn information texts into local times through
 * ShotTimeOfText and need no files. The ShotTimeOfFile tests let DateByShotTime date real files in
 * a temporary folder and compare the result in UTC. They set the TZ variable, which the whole
 * process shares, so the fixture saves it before each test and puts it back afterwards.
 */
#include "pictures/shot_time.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "support/cells.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// The rest of an information text after its shot stamp.
const std::string kRest =
    " STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   Flash-OFF 007";

// The shot time of an information text: nothing when the text is none.
std::optional<LocalDateTime> ShotTimeOfText(const std::string& text) {
  const std::optional<PictureRecord> record = ParseInfoText(text);
  // Nothing comes back either when the text can't be parsed or when the parsed record yields no
  // shot time; the caller can't tell which.
  return record ? ShotTime(*record) : std::nullopt;
}

// The rest has to be added because a stamp alone is no information text, as ShortTextHasNone
// shows.
PictureRecord Record(const std::string& stamp) { return testing::RecordOf(stamp + kRest); }

struct StampCase {
  std::string stamp;
  bool real;
  LocalDateTime time;  // when real
};

TEST(ShotTime, DateRulesOfTheStamp) {
  // Two-digit years from 70 to 99 belong to the 1900s and those from 00 to 69 to the 2000s: 70
  // gives 1970 and 69 gives 2069. The other cases sit on the edges of each field, such as 23:59:59
  // against 24:00:00.
  const StampCase cases[] = {
      {"97/05/23(14:07:41)", true, {1997, 5, 23, 14, 7, 41}},
      {"70/01/01(00:00:00)", true, {1970, 1, 1, 0, 0, 0}},
      {"99/12/31(23:59:59)", true, {1999, 12, 31, 23, 59, 59}},
      {"00/01/01(00:00:00)", true, {2000, 1, 1, 0, 0, 0}},
      {"69/12/31(23:59:59)", true, {2069, 12, 31, 23, 59, 59}},
      {"00/02/29(12:00:00)", true, {2000, 2, 29, 12, 0, 0}},  // 2000 is a leap year
      {"96/02/29(12:00:00)", true, {1996, 2, 29, 12, 0, 0}},
      {"97/02/29(12:00:00)", false, {}},
      {"97/02/30(12:00:00)", false, {}},
      {"97/04/31(12:00:00)", false, {}},
      {"97/00/10(12:00:00)", false, {}},  // month 0
      {"97/13/10(12:00:00)", false, {}},
      {"97/05/00(12:00:00)", false, {}},  // day 0
      {"97/05/32(12:00:00)", false, {}},
      {"97/05/23(24:00:00)", false, {}},
      {"97/05/23(25:00:00)", false, {}},
      {"97/05/23(14:60:00)", false, {}},
      {"97/05/23(14:07:60)", false, {}},
      {"00/00/00(00:00:00)", false, {}},  // a record never filled in
      {"97/05/23 14:07:41)", false, {}},  // not the stamp's form
      {"97/5/23(14:07:41) ", false, {}},
      {"9?/05/23(14:07:41)", false, {}},
  };
  for (const StampCase& c : cases) {
    const std::optional<LocalDateTime> t = ShotTimeOfText(c.stamp + kRest);
    ASSERT_EQ(t.has_value(), c.real) << c.stamp;
    // A stamp rightly refused has no time to compare, and reading through the empty optional would
    // be undefined.
    if (!t) continue;
    EXPECT_EQ(t->year, c.time.year) << c.stamp;
    EXPECT_EQ(t->month, c.time.month) << c.stamp;
    EXPECT_EQ(t->day, c.time.day) << c.stamp;
    EXPECT_EQ(t->hour, c.time.hour) << c.stamp;
    EXPECT_EQ(t->minute, c.time.minute) << c.stamp;
    EXPECT_EQ(t->second, c.time.second) << c.stamp;
  }
}

TEST(ShotTime, ShortTextHasNone) {
  EXPECT_FALSE(ShotTimeOfText(""));
  // The first text lacks only the closing parenthesis. The next has the whole stamp but nothing
  // after it, and that is still too short.
  EXPECT_FALSE(ShotTimeOfText("97/05/23(14:07:41"));
  EXPECT_FALSE(ShotTimeOfText("97/05/23(14:07:41)"));
  EXPECT_TRUE(ShotTimeOfText("97/05/23(14:07:41)" + kRest));
}

// A time zone for one test, the one before restored afterwards.
class ShotTimeOfFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because a later setenv may overwrite what getenv points to. If TZ was
    // not set, saved_ stays empty and TearDown removes the variable.
    if (const char* zone = std::getenv("TZ")) saved_ = zone;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  static void UseZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  std::string NewFile(const std::string& name) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << "picture";
    return path.string();
  }
  // Uses lstat, so a link would report its own time and not its target's. The time is in whole
  // seconds, and 0 is returned, with the test marked failed, if the file is missing.
  static std::time_t ModificationTime(const std::string& path) {
    struct stat s {};
    EXPECT_EQ(::lstat(path.c_str(), &s), 0);
    return s.st_mtim.tv_sec;
  }
  // timegm ignores TZ, so the expected times don't depend on the zone under test. tm counts years
  // from 1900 and months from 0: May 1997 is 97 and 4.
  static std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return ::timegm(&t);
  }

  testing::TempFolder temp_{"shot"};
  fs::path folder_ = temp_.Path();
  std::optional<std::string> saved_;
};

TEST_F(ShotTimeOfFile, FileGetsTheShotTimeAsLocalTime) {
  // In a TZ value the sign is reversed: JST-9 is nine hours ahead of UTC. So 14:07:41 becomes
  // 05:07:41 UTC, and 08:30 on 2 January becomes 23:30 on 1 January.
  UseZone("JST-9");
  const std::string picture = NewFile("75NE07K.jpg");
  ASSERT_TRUE(DateByShotTime(picture, Record("97/05/23(14:07:41)")));
  EXPECT_EQ(ModificationTime(picture), Utc(1997, 5, 23, 5, 7, 41));

  const std::string later = NewFile("0110000.jpg");
  ASSERT_TRUE(DateByShotTime(later, Record("03/01/02(08:30:00)")));
  EXPECT_EQ(ModificationTime(later), Utc(2003, 1, 1, 23, 30, 0));
}

TEST_F(ShotTimeOfFile, SummerTimeOfTheShotDateCounts) {
  // One hour ahead of UTC in winter and two in summer, from the last Sunday of March to the last
  // of October. Noon is therefore 10:00 UTC in July but 11:00 in January, whatever the season when
  // the test runs.
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::string summer = NewFile("summer.jpg");
  ASSERT_TRUE(DateByShotTime(summer, Record("04/07/01(12:00:00)")));
  EXPECT_EQ(ModificationTime(summer), Utc(2004, 7, 1, 10, 0, 0));
  const std::string winter = NewFile("winter.jpg");
  ASSERT_TRUE(DateByShotTime(winter, Record("04/01/01(12:00:00)")));
  EXPECT_EQ(ModificationTime(winter), Utc(2004, 1, 1, 11, 0, 0));
}

TEST_F(ShotTimeOfFile, NoRealStampKeepsTheCopyTime) {
  const std::string picture = NewFile("75NE07K.pmp");
  const std::time_t before = ModificationTime(picture);
  // Month 13 gives no date, yet the call succeeds and leaves the file's time alone.
  EXPECT_TRUE(DateByShotTime(picture, Record("97/13/23(14:07:41)")));
  EXPECT_EQ(ModificationTime(picture), before);
}

TEST_F(ShotTimeOfFile, MissingFileIsAFailure) {
  const FileResult r =
      DateByShotTime((folder_ / "gone.jpg").string(), Record("97/05/23(14:07:41)"));
  EXPECT_FALSE(r);
  EXPECT_FALSE(r.detail.empty());
}

}  // namespace
}  // namespace tovrex
