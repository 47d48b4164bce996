// The output folder in the real windows while a copy runs: a folder confirmed
// in the folder window in the middle of a run, the free-space figures of
// large disks, and long folders on the folder labels.

#include <QGroupBox>
#include <QTest>

#include "pictures/name_pattern.h"
#include "transfer_test_fixture.h"
#include "ui/common/fitted_number.h"
#include "ui/main/folder_list.h"
#include "ui/main/frm_set_dir.h"

namespace tovrex::testing {
namespace {

using Commands = std::vector<std::string>;

class FolderDuringARun : public TransferWindowTest {
 protected:
  FolderDuringARun() {
    other = fs::path(test.Folder()) / "other";
    fs::create_directories(other);
    context.settings.HtmlOption = 1;
  }
  // The files of a folder with an ending.
  std::size_t Count(const fs::path& where, const std::string& ending) const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(where)) {
      if (e.path().filename().string().ends_with(ending)) ++n;
    }
    return n;
  }
  std::size_t Pictures() const { return Count(outFolder, ".jpg"); }
  // Picks `other` in the open folder window and presses its OK, as the user does.
  void ConfirmOther() {
    FrmSetDir* w = folders.Current();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Child<FolderList>(*w, "DirOut")->SetPath(QString::fromStdString(other)), 0);
    ClickOn(Child<QWidget>(*w, "cmdOK"));
  }

  fs::path other;
};

TEST_F(FolderDuringARun, SelectiveRunKeepsItsFolderWhenOkIsPressedAfterTwoPictures) {
  // Paced at the line's real rate, so that the run is under way for a while.
  StartCamera({"--pictures", "6", "--picture-size", "3000", "--speed", "38400"});
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  // The folder window, opened from the transfer window before the run, stays open.
  Click("lblFileDir");
  ASSERT_NE(folders.Current(), nullptr);
  ShowAndActivate(*Window());
  Click("cmdSelectAll");
  std::string folderShownAfterOk;
  bool confirmed = false;
  EveryFewMilliseconds([&]() {
    if (confirmed || Pictures() < 2) return;
    confirmed = true;
    ConfirmOther();
    QApplication::processEvents();
    folderShownAfterOk = Control<QLabel>("lblFileDir")->toolTip().toStdString();
  });
  Click("cmdStartCopy");
  EveryFewMilliseconds(nullptr);
  ASSERT_TRUE(confirmed) << "the run ended before two pictures were in";
  EXPECT_EQ(context.settings.OutputFolder, other.string());
  // During the run the window still showed the run's folder.
  EXPECT_EQ(folderShownAfterOk, outFolder.string() + "/");
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(BoxTexts(), Commands{"Finished!"});
  // Every picture, page and index entry of the run went into its folder.
  EXPECT_EQ(Pictures(), 6u);
  EXPECT_EQ(Count(outFolder, ".htm"), 7u);  // six pages and DSCINDEX.htm
  EXPECT_TRUE(fs::is_empty(other));
  // Now that it has ended, the window shows the chosen folder.
  EXPECT_EQ(Control<QLabel>("lblFileDir")->toolTip().toStdString(), other.string());
  Click("cmdCancel");
  EXPECT_TRUE(WaitUntilClosed(std::chrono::seconds(10)));
}

TEST_F(FolderDuringARun, FullCopyStartedWithTheFolderWindowOpenKeepsItsFolder) {
  StartCamera({"--pictures", "5", "--picture-size", "3000", "--speed", "38400"});
  // From the main window, left open while the copy starts.
  ClickMain("lblFileDir");
  ASSERT_NE(folders.Current(), nullptr);
  ShowAndActivate(*main);
  bool confirmed = false;
  EveryFewMilliseconds([&]() {
    if (confirmed || Pictures() < 2) return;
    confirmed = true;
    ConfirmOther();
  });
  ClickMain("cmdReadDSC");
  EXPECT_TRUE(WaitUntilClosed(std::chrono::seconds(120)));
  EveryFewMilliseconds(nullptr);
  ASSERT_TRUE(confirmed) << "the run ended before two pictures were in";
  EXPECT_EQ(BoxTexts(), Commands{"Finished!"});
  EXPECT_EQ(Pictures(), 5u);
  EXPECT_EQ(Count(outFolder, ".htm"), 6u);
  EXPECT_TRUE(fs::is_empty(other));
  EXPECT_FALSE(fs::exists(outFolder / "TOVREX.LCK"));
  // The main window shows the folder chosen, for the next copy.
  EXPECT_EQ(Child<QLabel>(*main, "lblFileDir")->toolTip().toStdString(), other.string());
}

// The figures as the window's own font draws them.
TEST_F(TransferWindowTest, FreeSpaceOfLargeDisksFitsAndAgreesWithItsHeading) {
  std::int64_t free = 0;
  context.freeSpace = [&free](const std::string&) {
    return std::optional<FreeSpace>(FreeSpace{free, 4096});
  };
  StartCamera({"--pictures", "2"});
  for (const int language : {0, 1}) {
    context.settings.UiLanguage = static_cast<std::int16_t>(language);
    ClickMain("cmdSelCopy");
    ASSERT_NE(Window(), nullptr);
    const std::string withUnit = language == 0 ? "ディスク容量(byte)" : "Disk Space(byte)";
    const std::string withoutUnit = language == 0 ? "ディスク容量" : "Disk Space";
    for (const std::int64_t bytes : {100LL << 30, 1LL << 40, 10LL << 40, 100LL << 40}) {
      free = bytes;
      QWidget elsewhere;
      ShowAndActivate(elsewhere);
      ShowAndActivate(*Window());
      auto* space = Control<QLabel>("lblSpace");
      const std::string shown = space->text().toStdString();
      const std::string heading = Control<QGroupBox>("fraSpace")->title().toStdString();
      SCOPED_TRACE(std::to_string(bytes) + " shown as " + shown + " under " + heading);
      EXPECT_TRUE(FitsOnLabel(*space, space->text()));
      if (shown == std::to_string(bytes)) {
        EXPECT_EQ(heading, withUnit);
      } else {
        // A shortened figure carries its unit, and the heading none.
        EXPECT_EQ(heading, withoutUnit);
        EXPECT_TRUE(shown.ends_with(" KB") || shown.ends_with(" MB") || shown.ends_with(" GB") ||
                    shown.ends_with(" TB"));
        EXPECT_EQ(Control<QLabel>("lblTotSize")->text().toStdString(), "0 byte");
        EXPECT_EQ(space->toolTip().toStdString(), std::to_string(bytes) + " byte");
      }
    }
    Click("cmdCancel");
    ASSERT_TRUE(WaitUntilClosed(std::chrono::seconds(10)));
    ShowAndActivate(*main);
  }
}

TEST_F(TransferWindowTest, LongFolderGivesWayInItsMiddleWithTheWholeOnItsTip) {
  std::string deep = outFolder.string();
  for (const char* part : {"a-rather-long-folder-name", "another-long-folder-name",
                           "and-yet-one-more-of-them", "DSC-F1", "holiday-1997"}) {
    deep += "/";
    deep += part;
  }
  fs::create_directories(deep);
  context.settings.OutputFolder = deep;
  StartCamera({"--pictures", "1"});
  for (QLabel* label : {Child<QLabel>(*main, "lblFileDir"), static_cast<QLabel*>(nullptr)}) {
    if (label == nullptr) {
      ClickMain("cmdSelCopy");
      ASSERT_NE(Window(), nullptr);
      label = Control<QLabel>("lblFileDir");
    }
    const std::string shown = label->text().toStdString();
    EXPECT_EQ(label->toolTip().toStdString(), deep);
    EXPECT_TRUE(FitsOnLabel(*label, label->text())) << shown;
    EXPECT_NE(shown.find("/\u2026/"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("/DSC-F1/holiday-1997")) << shown;
    EXPECT_EQ(shown.rfind(outFolder.string().substr(0, 4), 0), 0u) << shown;
  }
  Click("cmdCancel");
  EXPECT_TRUE(WaitUntilClosed(std::chrono::seconds(10)));
}

// A picture named into subfolders is shown as the label fits it, the whole
// name on the label's tip and for screen readers.
TEST_F(TransferWindowTest, ALongPictureNameGivesWayWithTheWholeOnItsTip) {
  context.options.namePattern = kShotFoldersNamePattern;
  StartCamera({"--pictures", "2", "--picture-size", "3000"});
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  ClickCell(1);
  Click("cmdStartCopy");
  auto* label = Control<QLabel>("lblOutFile");
  EXPECT_EQ(label->toolTip().toStdString(), " 1997/05/1997-05-24 16.20.48.JPG ");
  EXPECT_TRUE(FitsOnLabel(*label, label->text())) << label->text().toStdString();
  EXPECT_NE(label->text().toStdString().find("\u2026"), std::string::npos);
  EXPECT_NE(label->accessibleName().toStdString().find("1997/05/1997-05-24 16.20.48.JPG"),
            std::string::npos)
      << label->accessibleName().toStdString();
  EXPECT_TRUE(fs::exists(outFolder / "1997/05/1997-05-24 16.20.48.jpg"));
  Click("cmdCancel");
  EXPECT_TRUE(WaitUntilClosed(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace tovrex::testing
