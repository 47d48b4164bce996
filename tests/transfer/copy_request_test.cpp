// The decisions before a copy that both front ends share.
#include "transfer/copy_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/fake_serial_port.h"
#include "support/manual_clock.h"
#include "support/scripted_messages.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

TEST(CopyRequest, PagesAreForJpegPicturesOnly) {
  EXPECT_TRUE(HtmlOutputOf(PictureFormat::Jpeg, true));
  EXPECT_FALSE(HtmlOutputOf(PictureFormat::Camera, true));
  EXPECT_FALSE(HtmlOutputOf(PictureFormat::Jpeg, false));
  CopyRequest request;
  request.format = PictureFormat::Camera;
  request.htmlWanted = true;
  // A problem converts to true, so the Camera format with pages wanted is refused here, and the
  // same request passes once its format is Jpeg.
  ASSERT_TRUE(RequestProblem(request));
  EXPECT_EQ(ExitStatusOf(RequestProblem(request)), kExitUsage);
  request.uiLanguage = 0;
  EXPECT_NE(RequestProblem(request).reason.find("JPEG"), std::string::npos);
  request.format = PictureFormat::Jpeg;
  EXPECT_FALSE(RequestProblem(request));
  // The window's settings give the same rule.
  Settings settings;
  settings.JpegOutput = PictureFormat::Camera;
  settings.HtmlOption = 1;
  const CopyRequest fromWindow = RequestOfSettings(settings, CopyMode::Full);
  EXPECT_FALSE(HtmlOutputOf(fromWindow.format, fromWindow.htmlWanted));
}

TEST(CopyRequest, OutputFolderIsCheckedAndMadeWhenAsked) {
  const testing::TempFolder temp;
  const fs::path base = temp.Path();
  EXPECT_EQ(CheckOutputFolder(base.string(), false), FolderCheck::Usable);
  // The same missing path is asked for twice, so the order matters: without the flag it is only
  // reported, with it both levels "a" and "b" are made.
  EXPECT_EQ(CheckOutputFolder((base / "a" / "b").string(), false), FolderCheck::NotAFolder);
  EXPECT_EQ(CheckOutputFolder((base / "a" / "b").string(), true), FolderCheck::Created);
  EXPECT_TRUE(fs::is_directory(base / "a" / "b"));
  std::ofstream(base / "file") << "x";
  // Asking for creation does not replace an existing file, and a path below a file is a different
  // result, since no folder can be made there.
  EXPECT_EQ(CheckOutputFolder((base / "file").string(), true), FolderCheck::NotAFolder);
  EXPECT_EQ(CheckOutputFolder((base / "file" / "below").string(), true), FolderCheck::CannotCreate);
}

TEST(CopyRequest, SettingsThatCannotBeWrittenStopAFullCopyOnly) {
  testing::ScriptedMessages messages;
  const auto failing = [] {
    FileResult r;
    r.ok = false;
    r.failureNumber = 61;
    return r;
  };
  // The selective copy gets the same failing writer, yet it ends as Skipped and shows no box. The
  // single text expected further down relies on that.
  EXPECT_EQ(SaveSettingsBeforeCopy(CopyMode::Selective, failing, messages),
            SettingsSaving::Skipped);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(SaveSettingsBeforeCopy(CopyMode::Full, failing, messages), SettingsSaving::CopyError);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"**E03** \r\n COPY ERROR (61)"});
  // A default FileResult counts as a successful write.
  EXPECT_EQ(SaveSettingsBeforeCopy(
                CopyMode::Full, [] { return FileResult{}; }, messages),
            SettingsSaving::Saved);
}

TEST(CopyRequest, PortOpeningShowsEachFailuresMessage) {
  struct Case {
    PortOpenFailure failure;
    PortOpening opening;
    const char* text;  // how the message begins; "" none
    int ends;
  };
  // Each case builds its own port, link and messages, so the boxes shown and the settings applied
  // belong to that case alone.
  for (const Case& c :
       {Case{PortOpenFailure::None, PortOpening::Open, "", 0},
        Case{PortOpenFailure::Status, PortOpening::NotOpen, "**E01** \r\nCan't open", 0},
        Case{PortOpenFailure::Raised, PortOpening::Ending, "PORT Open Error (2)", 1}}) {
    testing::ManualClock clock;
    testing::FakeSerialPort port(clock);
    NoEventPump pump;
    CameraLink link(port, pump, clock);
    testing::ScriptedMessages messages;
    PortOpenResult result;
    result.failure = c.failure;
    // The code is set in every case; the Raised case expects to read it back in "PORT Open Error
    // (2)".
    result.code = 2;
    port.SetOpenResult(result);
    CopyRequest request;
    request.device = "/dev/ttyUSB7";
    request.speedIndex = 0;
    int ends = 0;
    // The callback only counts its calls: it must run once for Raised, and not at all when the
    // port opens or merely reports a status.
    EXPECT_EQ(
        OpenPortForCopy(request, port, link, messages, [&](const PortOpenResult&) { ++ends; }),
        c.opening);
    EXPECT_EQ(ends, c.ends);
    if (std::string(c.text).empty()) {
      EXPECT_TRUE(messages.Shown().empty());
      // Speed index 0 is expected to reach the port as 9600 baud with no parity, 8 data bits and 1
      // stop bit.
      EXPECT_EQ(port.AppliedSettings().back(), "9600,N,8,1");
    } else {
      ASSERT_EQ(messages.Shown().size(), 1u);
      // rfind from position 0 is a prefix test, so the rest of the message may vary; the full text
      // is printed on failure.
      EXPECT_EQ(messages.Shown()[0].text.rfind(c.text, 0), 0u) << messages.Shown()[0].text;
    }
  }
}

}  // namespace
}  // namespace tovrex
