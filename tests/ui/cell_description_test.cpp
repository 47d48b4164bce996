// What a screen reader says of a picture cell: its number, its shot time and
// its state in words, in both languages.
#include "ui/transfer/cell_description.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/cells.h"

namespace tovrex {
namespace {

// A picture whose shot stamp is `stamp` ("yy/mm/dd(hh:mm:ss)").
Picture ShotAt(const std::string& stamp) {
  Picture picture;
  // The stamp opens the record and the rest is fixed, so cases differ in their time only. With a
  // stamp of 18 characters the later fields keep their columns.
  picture.record =
      testing::RecordOf(stamp +
                        " FIN ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   "
                        "Flash-OFF 005");
  return picture;
}

// 24 May 1997, 16:20:33.
const Picture kInfo = ShotAt("97/05/24(16:20:33)");

// One cell with its picture, and the exact words expected for it in each language.
struct DescriptionCase {
  const char* name;
  Cell cell;
  Picture info;
  std::string english;
  std::string japanese;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by it instead of
// dumping the bytes of the struct.
void PrintTo(const DescriptionCase& c, std::ostream* out) { *out << c.name; }

// The defaults describe a picture that was never copied, so a row names a copy state and file only
// where they matter.
Cell Make(CellState state, CellCopy copy = CellCopy::None, std::string file = {}) {
  Cell c;
  c.state = state;
  c.copy = copy;
  c.file = std::move(file);
  return c;
}

class CellDescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(CellDescriptionTest, TellsTheStateInWords) {
  const DescriptionCase& c = GetParam();
  // The number is the same for every row, which is why each expected text begins with picture 5.
  EXPECT_EQ(CellDescription(CellNumber(5), c.cell, c.info, Language::English), c.english);
  EXPECT_EQ(CellDescription(CellNumber(5), c.cell, c.info, Language::Japanese), c.japanese);
}

// The seconds of the stamp are not spoken: 16:20:33 is read as 16:20. A copied cell that is not
// chosen says just "copied", without "not chosen", and a cell without room still counts as chosen.
// The file name given to some rows appears in none of the texts.
INSTANTIATE_TEST_SUITE_P(
    States, CellDescriptionTest,
    ::testing::Values(
        DescriptionCase{"NotChosen", Make(CellState::Released), kInfo,
                        "Picture 5, 24 May 1997 16:20, not chosen",
                        "画像 5、1997年5月24日 16:20、未選択"},
        DescriptionCase{"ChosenAlreadyInTheFolder",
                        Make(CellState::Chosen, CellCopy::InFolder, "75NE07K.jpg"), kInfo,
                        "Picture 5, 24 May 1997 16:20, chosen, already in the folder",
                        "画像 5、1997年5月24日 16:20、選択、出力先にあり"},
        DescriptionCase{"TooBig", Make(CellState::NoRoom), kInfo,
                        "Picture 5, 24 May 1997 16:20, chosen, too big for the free space",
                        "画像 5、1997年5月24日 16:20、選択、空き容量に入りきらない"},
        DescriptionCase{"Copied", Make(CellState::Released, CellCopy::Copied, "75NE07K.jpg"), kInfo,
                        "Picture 5, 24 May 1997 16:20, copied",
                        "画像 5、1997年5月24日 16:20、コピー済み"},
        DescriptionCase{"CopiedAndChosenAgain",
                        Make(CellState::Chosen, CellCopy::Copied, "75NE07K.jpg"), kInfo,
                        "Picture 5, 24 May 1997 16:20, copied, chosen",
                        "画像 5、1997年5月24日 16:20、コピー済み、選択"},
        // A record not read yet, or a stamp that is no date, leaves the time out.
        DescriptionCase{"NoRecordYet", Make(CellState::Chosen), Picture{}, "Picture 5, chosen",
                        "画像 5、選択"},
        DescriptionCase{"NoRealDate", Make(CellState::Released), ShotAt("97/13/24(16:20:33)"),
                        "Picture 5, not chosen", "画像 5、未選択"}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) {
      // GoogleTest takes only letters, digits and underscores in these names, and each must be
      // unique within the suite.
      return std::string(info.param.name);
    });

TEST(ShotTimeWords, EveryMonthHasItsName) {
  // The two-digit year 00 is read as 2000 and 69 as 2069, while 97 in the cases above is 1997. The
  // day loses its leading zero, the hour and minute keep theirs.
  EXPECT_EQ(ShotTimeWords(ShotAt("00/01/02(03:04:05)"), Language::English), "2 January 2000 03:04");
  EXPECT_EQ(ShotTimeWords(ShotAt("69/12/31(23:59:59)"), Language::English),
            "31 December 2069 23:59");
  EXPECT_EQ(ShotTimeWords(ShotAt("69/12/31(23:59:59)"), Language::Japanese),
            "2069年12月31日 23:59");
  // A picture without a record gives an empty string, which lets the description leave the time
  // out.
  EXPECT_EQ(ShotTimeWords(Picture{}, Language::English), "");
}

}  // namespace
}  // namespace tovrex
