// What the transfer window tells of a run and of its folder: the folder a run
// keeps, the free-space figures and their units, the message a run ends with,
// entries of the camera without a file, and a folder that cannot be written.
#include <fstream>

#include "support/read_only_folder.h"
#include "transfer_adapter_fixture.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::TransferFixture;

class OutcomeTest : public TransferFixture {
 protected:
  std::vector<std::string> FilesIn(const fs::path& where) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(where)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> NoticeTexts() const {
    std::vector<std::string> texts;
    for (const MessageRequest& r : messages.Notices()) texts.push_back(r.text);
    return texts;
  }
};

// ---- The folder of a run

TEST_F(OutcomeTest, FolderChosenDuringARunShowsAndCountsOnlyOnceTheRunHasEnded) {
  TransferWindowAdapter& m = Selective({3000, 3000, 3000, 3000, 3000}, true);
  for (const int k : {1, 2, 3, 4}) m.CellClicked(CellNumber(k));
  const fs::path other = folder / "other";
  fs::create_directories(other);
  // The folder window's OK while the second picture comes in: it writes the
  // settings and the transfer window becomes active again.
  std::string shownDuringRun;
  events.onBytes = [&](int cell, std::int64_t) {
    if (cell != 2 || !shownDuringRun.empty()) return;
    settings.OutputFolder = other.string();
    m.Activated();
    shownDuringRun = view.Caption(Control::lblFileDir);
  };
  m.StartCopyClicked();
  EXPECT_EQ(shownDuringRun, folder.string());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!"});
  std::size_t pictures = 0;
  for (const std::string& name : FilesIn(folder)) pictures += name.ends_with(".jpg") ? 1 : 0;
  EXPECT_EQ(pictures, 4u);
  EXPECT_TRUE(FilesIn(other).empty());
  // Once it has ended, the window shows the chosen folder; the next run goes there.
  EXPECT_EQ(view.Caption(Control::lblFileDir), other.string());
  m.CellClicked(CellNumber(5));
  m.StartCopyClicked();
  EXPECT_EQ(FilesIn(other).size(), 3u);  // picture, page, index
}

// ---- Free-space figures

struct SpaceFigureCase {
  const char* name;
  std::int64_t free;
  int language;
  std::string frame;
  std::string free_caption;
  std::string total_caption;
};
void PrintTo(const SpaceFigureCase& c, std::ostream* out) { *out << c.name; }

class SpaceFigures : public OutcomeTest, public ::testing::WithParamInterface<SpaceFigureCase> {};

// The recording view's labels take 12 characters, as many digits as fit
// the window's lblSpace.
TEST_P(SpaceFigures, FigureAndHeadingAgreeOnTheUnit) {
  const SpaceFigureCase& c = GetParam();
  settings.UiLanguage = static_cast<std::int16_t>(c.language);
  freeSpace = c.free;
  TransferWindowAdapter& m = Selective({52000, 3000});
  m.CellClicked(CellNumber(1));
  EXPECT_EQ(view.Caption(Control::fraSpace), c.frame);
  EXPECT_EQ(view.Caption(Control::lblSpace), c.free_caption);
  EXPECT_EQ(view.Caption(Control::lblTotSize), c.total_caption);
  // A shortened figure has the exact one on its tip.
  const bool shortened = c.free_caption != std::to_string(c.free);
  EXPECT_EQ(view.Tip(Control::lblSpace), shortened ? std::to_string(c.free) + " byte" : "");
}

INSTANTIATE_TEST_SUITE_P(
    HundredGigabytesToHundredTerabytes, SpaceFigures,
    ::testing::Values(
        SpaceFigureCase{"TenMegabytes_en", 10'000'000, 1, "Disk Space(byte)", "10000000", "52000"},
        SpaceFigureCase{"HundredGigabytes_en", 100LL << 30, 1, "Disk Space(byte)", "107374182400",
                        "52000"},
        SpaceFigureCase{"HundredGigabytes_ja", 100LL << 30, 0, "ディスク容量(byte)", "107374182400",
                        "52000"},
        SpaceFigureCase{"OneTerabyte_en", 1LL << 40, 1, "Disk Space", "1.0 TB", "52000 byte"},
        SpaceFigureCase{"OneTerabyte_ja", 1LL << 40, 0, "ディスク容量", "1.0 TB", "52000 byte"},
        SpaceFigureCase{"TwoAndAHalfTerabytes_en", 5LL << 39, 1, "Disk Space", "2.5 TB",
                        "52000 byte"},
        SpaceFigureCase{"TwentyTerabytes_en", 20LL << 40, 1, "Disk Space", "20.0 TB", "52000 byte"},
        SpaceFigureCase{"HundredTerabytes_en", 100LL << 40, 1, "Disk Space", "100 TB",
                        "52000 byte"},
        SpaceFigureCase{"HundredTerabytes_ja", 100LL << 40, 0, "ディスク容量", "100 TB",
                        "52000 byte"}),
    [](const ::testing::TestParamInfo<SpaceFigureCase>& info) { return info.param.name; });

TEST_F(OutcomeTest, NarrowerLabelsShortenFurtherAndTheHeadingFollowsBack) {
  view.labelChars = 8;
  freeSpace = 100LL << 40;
  TransferWindowAdapter& m = Selective({3000});
  EXPECT_EQ(view.Caption(Control::lblSpace), "100 TB");
  EXPECT_EQ(view.Caption(Control::lblTotSize), "0 byte");
  EXPECT_EQ(view.Caption(Control::fraSpace), "Disk Space");
  // Back on a folder whose free space fits in bytes: the heading has its unit again.
  freeSpace = 5'000'000;
  m.Activated();
  EXPECT_EQ(view.Caption(Control::fraSpace), "Disk Space(byte)");
  EXPECT_EQ(view.Caption(Control::lblSpace), "5000000");
  EXPECT_EQ(view.Caption(Control::lblTotSize), "0");
  EXPECT_EQ(view.Tip(Control::lblSpace), "");
}

// ---- The message a run ends with

struct FinishCase {
  int language;
  std::string noRoom;
  std::string allThere;
};
void PrintTo(const FinishCase& c, std::ostream* out) { *out << "UiLanguage " << c.language; }

class FinishMessages : public OutcomeTest, public ::testing::WithParamInterface<FinishCase> {
 protected:
  void SetUp() override {
    OutcomeTest::SetUp();
    settings.UiLanguage = static_cast<std::int16_t>(GetParam().language);
  }
};

TEST_P(FinishMessages, FullCopyWithNoRoomForAnyPictureSaysSo) {
  freeSpace = 5000;
  AddPictures({8000, 9000});
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.Activated();
  m.TimerTick();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, GetParam().noRoom);
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(m.Closed());
}

TEST_P(FinishMessages, SelectiveRunWhoseCellsAreAllRedSaysSoAndStaysOpen) {
  freeSpace = 5000;
  TransferWindowAdapter& m = Selective({1000, 8000, 9000});
  m.CellClicked(CellNumber(2));
  m.CellClicked(CellNumber(3));
  ASSERT_EQ(m.CellAt(CellNumber(2)).state, CellState::NoRoom);
  m.StartCopyClicked();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{GetParam().noRoom});
  EXPECT_TRUE(Files().empty());
  EXPECT_FALSE(m.Closed());
  EXPECT_TRUE(view.Visible(Control::cmdSelectAll));
  // A run that copies something is "Finished!" again, even beside a red cell.
  messages.Clear();
  m.CellClicked(CellNumber(1));
  ASSERT_EQ(m.CellAt(CellNumber(1)).state, CellState::Chosen);
  m.StartCopyClicked();
  EXPECT_EQ(Files().size(), 1u);
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{
                GetParam().language == 0 ? "選択されたページの読込みは終わりました" : "Finished!"});
}

TEST_P(FinishMessages, FullCopyOfPicturesAllInTheFolderSaysSo) {
  CopyEverythingOnce({3000, 4000});
  const std::size_t files = Files().size();
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.Activated();
  m.TimerTick();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, GetParam().allThere);
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Information);
  EXPECT_EQ(Files().size(), files);
  EXPECT_TRUE(m.Closed());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, FinishMessages,
    ::testing::Values(FinishCase{1, "No picture was copied: not enough free space",
                                 "Every picture is already in the folder"},
                      FinishCase{0, "空き容量が足りないため、写真は 1 枚もコピーされませんでした",
                                 "すべての写真はすでに出力先にあります"}));

// ---- Entries without a file on the camera

TEST_F(OutcomeTest, EntriesWithoutAFileAreToldOnceAndTheFullCopyGoesOn) {
  AddPictures({3000, 3000, 3000, 3000});
  camera.SetMissing(2);
  camera.SetMissing(4);
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.TimerTick();
  // One notice that does not wait for the user; the run copies the others.
  EXPECT_EQ(
      NoticeTexts(),
      std::vector<std::string>{
          "Pictures the camera lists without a file were passed over. Picture numbers: 2, 4"});
  EXPECT_EQ(messages.Notices()[0].title, "TOVREX");
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Finished!"});
  EXPECT_EQ(Files().size(), 2u);
  EXPECT_TRUE(m.Closed());
}

TEST_F(OutcomeTest, EntryWithoutAFileIsToldInJapaneseInASelectiveCopy) {
  settings.UiLanguage = 0;
  AddPictures({3000, 3000, 3000});
  camera.SetMissing(3);
  TransferWindowAdapter& m = Selective({});
  EXPECT_EQ(NoticeTexts(),
            std::vector<std::string>{
                "カメラの一覧にあってもファイルのない写真は飛ばしました。写真の番号: 3"});
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_TRUE(view.Visible(Control::lblP, 2));
  EXPECT_FALSE(view.Visible(Control::lblP, 3));
  // Choosing and copying go on as usual; nothing is told again.
  m.SelectAllClicked();
  m.StartCopyClicked();
  EXPECT_EQ(messages.Notices().size(), 1u);
}

TEST_F(OutcomeTest, ListingWithEveryFileThereTellsNothing) {
  AddPictures({3000, 3000});
  Selective({});
  EXPECT_TRUE(messages.Notices().empty());
}

// ---- A folder that cannot be written

TEST_F(OutcomeTest, FolderDeletedAfterItWasChosenIsShownAndRefusedBeforeTheRun) {
  TransferWindowAdapter& m = Selective({3000, 3000});
  m.SelectAllClicked();
  const fs::path gone = folder / "chosen";
  fs::create_directories(gone);
  settings.OutputFolder = gone.string();
  m.Activated();
  EXPECT_EQ(view.Caption(Control::lblSpace), "10000000");
  fs::remove(gone);
  m.Activated();
  EXPECT_EQ(view.Caption(Control::lblSpace), "not writable");
  EXPECT_EQ(view.Tip(Control::lblSpace), "The output folder no longer exists: " + gone.string());
  EXPECT_EQ(view.Caption(Control::fraSpace), "Disk Space(byte)");
  const std::size_t mark = camera.Commands().size();
  m.StartCopyClicked();
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"The output folder no longer exists: " + gone.string()});
  EXPECT_TRUE(CommandsSince(mark).empty());
}

TEST_F(OutcomeTest, ReadOnlyFolderIsShownAndRefusedInBothLanguages) {
  testing::ReadOnlyFolder locked;
  if (!locked.Lock()) GTEST_SKIP() << locked.Reason();
  TransferWindowAdapter& m = Selective({3000});
  m.SelectAllClicked();
  settings.OutputFolder = locked.Path();
  for (const int language : {0, 1}) {
    settings.UiLanguage = static_cast<std::int16_t>(language);
    messages.Clear();
    m.Activated();
    const bool ja = language == 0;
    const std::string message =
        (ja ? "出力先のフォルダに書き込めません: " : "The output folder cannot be written: ") +
        locked.Path() + "\r\nRead-only file system";
    EXPECT_EQ(view.Caption(Control::lblSpace), ja ? "書込み不可" : "not writable");
    EXPECT_EQ(view.Tip(Control::lblSpace), message);
    const std::size_t mark = camera.Commands().size();
    m.StartCopyClicked();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{message});
    EXPECT_TRUE(CommandsSince(mark).empty());
    EXPECT_TRUE(view.Visible(Control::cmdStartCopy));
  }
  // Back on a folder that can be written, the run goes.
  settings.OutputFolder = folder.string();
  m.Activated();
  EXPECT_EQ(view.Caption(Control::lblSpace), "10000000");
  m.StartCopyClicked();
  EXPECT_EQ(Files().size(), 1u);
}

TEST_F(OutcomeTest, FullCopyIntoAFolderThatIsGoneEndsBeforeTheCameraIsRead) {
  AddPictures({3000});
  const fs::path gone = folder / "chosen";
  fs::create_directories(gone);
  settings.OutputFolder = gone.string();
  TransferWindowAdapter& m = Make(0);
  m.Load();
  m.Activated();
  fs::remove(gone);
  m.TimerTick();
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"The output folder no longer exists: " + gone.string()});
  // The session ends as a cancel before the tick ends it: Disconnect alone.
  EXPECT_EQ(camera.Commands(), std::vector<std::string>{"disconnect"});
  EXPECT_TRUE(m.Closed());
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
}  // namespace tovrex
