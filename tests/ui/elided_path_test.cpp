// Folder paths on labels too narrow for them.
#include "ui/common/elided_path.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tovrex {
namespace {

struct ElisionCase {
  const char* path;
  int room;  // characters the label takes
  const char* shown;
};
void PrintTo(const ElisionCase& c, std::ostream* out) { *out << c.path << " in " << c.room; }

class PathElision : public ::testing::TestWithParam<ElisionCase> {};

TEST_P(PathElision, MiddleGivesWayAtFolderBoundaries) {
  const ElisionCase& c = GetParam();
  const auto fits = [&c](const QString& text) { return text.size() <= c.room; };
  const QString shown = ElidedPath(QString::fromUtf8(c.path), fits);
  EXPECT_EQ(shown.toStdString(), c.shown);
  EXPECT_TRUE(fits(shown));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathElision,
    ::testing::Values(
        // Fits: as it is.
        ElisionCase{"/home/ann/Pictures", 40, "/home/ann/Pictures"},
        // The folder itself first, then the start of the path, part by part.
        ElisionCase{"/home/ann/Pictures/DSC-F1/1997", 24, "/home/ann/…/DSC-F1/1997"},
        ElisionCase{"/home/ann/Pictures/DSC-F1/1997", 28, "/home/…/Pictures/DSC-F1/1997"},
        ElisionCase{"/home/ann/Pictures/DSC-F1/1997", 12, "/home/…/1997"},
        ElisionCase{"/home/ann/Pictures/DSC-F1/1997", 8, "/…/1997"},
        // A final separator stays after the folder's name.
        ElisionCase{"/home/ann/Pictures/DSC-F1/", 20, "/…/Pictures/DSC-F1/"},
        // Names in Japanese count by their characters.
        ElisionCase{"/home/花子/写真/夏休み/海", 12, "/…/写真/夏休み/海"},
        // A last name too long by itself loses characters in its middle only.
        ElisionCase{"/a/averyveryverylongname", 11, "/a/av…gname"},
        ElisionCase{"/averyveryverylongname", 9, "/ave…name"}));

}  // namespace
}  // namespace tovrex
