// A line lost in the middle of a picture or while the pictures are listed, as
// the session handles it for both front ends: the window's box (Retry or
// Cancel), the command line's wait, the adapter that comes back, the listing
// read again (and compared, when pictures were being copied), and the run that
// goes on with the lost picture or with its copy, against the camera on a fake
// port.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/texts.h"
#include "session_fixture.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::MakeCameraFile;

constexpr const char* kBack = "/dev/ttyUSB1";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ReconnectSession : public testing::SessionFixture {
 protected:
  void SetUp() override {
    port.SetDevice("/dev/ttyUSB0");
    SessionFixture::SetUp();
    for (int n = 1; n <= 3; ++n) {
      camera.AddPicture(n, MakeCameraFile(3000, static_cast<std::uint8_t>(0x40 + n)));
    }
    // The line goes in the middle of the second picture, at its second block
    // (the directory takes two, the first picture three).
    camera.OnCommand([this](const std::string& command, int) {
      if (command.rfind("read ", 0) != 0 || command == "read 160") return;
      ++blocks;
      if (blocks == dropAtBlock || blocks == dropAgainAtBlock) port.DropLine();
    });
  }
  // The adapter is away for `looksAway` looks, then back as kBack (when
  // `comesBack`), where `onBack` may change the camera first.
  CopySession& Make(ReconnectMode mode, int looksAway, bool comesBack = true) {
    SessionSetup setup = SetupOf(copyMode);
    setup.htmlOutput = true;
    setup.reconnect.mode = mode;
    setup.reconnect.findAdapter = [this, looksAway, comesBack]() -> std::optional<std::string> {
      if (onLook) onLook(looks + 1);
      if (!comesBack || ++looks <= looksAway) return std::nullopt;
      if (port.LineLost()) {
        if (onBack) onBack();
        port.RestoreLine();
      }
      return std::string(kBack);
    };
    setup.reconnect.sleep = [this](Duration d) { clock.Advance(d); };
    settings.JpegOutput = PictureFormat::Jpeg;
    return Start(setup);
  }
  std::vector<std::string> From(const std::string& first) const {
    const auto at = std::find(events.log.begin(), events.log.end(), first);
    return {at, events.log.end()};
  }
  std::vector<std::string> Pictures() const {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().extension() == ".jpg") files.push_back(ReadText(e.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  std::size_t IndexEntries() const {
    const std::string page = ReadText(folder / "DSCINDEX.htm");
    std::size_t n = 0;
    for (auto at = page.find("<IMG SRC="); at != std::string::npos;
         at = page.find("<IMG SRC=", at + 1)) {
      ++n;
    }
    return n;
  }
  bool BoxShown(TextId text) const {
    for (const MessageRequest& r : messages.Shown()) {
      if (r.text.find(Text(text, Language::English)) != std::string::npos) return true;
    }
    return false;
  }
  const std::string& LostLine() const {
    static const std::string text = LinkErrorMessage(ResultLineLost, Language::English);
    return text;
  }

  int blocks = 0;
  int dropAtBlock = 7;
  int dropAgainAtBlock = 0;  // none
  int looks = 0;
  std::function<void()> onBack;
  std::function<void(int)> onLook;  // at every look for the adapter, its number
  CopyMode copyMode = CopyMode::Full;
};

TEST_F(ReconnectSession, RetryWaitsForTheAdapterAndGoesOnWithTheLostPicture) {
  messages.QueueAnswer(MessageAnswer::Retry);
  CopySession& s = Make(ReconnectMode::Ask, 3);
  s.Open();
  s.RunFullCopy();
  const std::vector<std::string> expected{"start 2",
                                          "lost 2",
                                          "waiting /dev/ttyUSB0 60",
                                          "back /dev/ttyUSB1",
                                          "resumed 2",
                                          "start 2",
                                          "saved 2 75NE07K-1.jpg",
                                          "start 3",
                                          "saved 3 75NE07K-2.jpg",
                                          "ended 0",
                                          "closed"};
  EXPECT_EQ(From("start 2"), expected);
  // The box offers to wait in place of the lost line's message.
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].buttons, MessageButtons::RetryCancel);
  EXPECT_EQ(messages.Shown()[0].text, "Connection lost: connect the camera again\r\n/dev/ttyUSB0");
  // Every picture once, as the camera has it; one entry each.
  EXPECT_EQ(Pictures().size(), 3u);
  EXPECT_EQ(IndexEntries(), 3u);
  EXPECT_EQ(events.summaries.back().copied, 3);
  EXPECT_EQ(port.Device(), kBack);
  // The new camera session started with the reset frame and listed anew.
  const auto& c = camera.Commands();
  EXPECT_EQ(std::count(c.begin(), c.end(), "reset"), 2);
}

TEST_F(ReconnectSession, WithoutTheBoxTheLostLineIsToldAndTheWaitFollows) {
  CopySession& s = Make(ReconnectMode::Wait, 2);
  s.Open();
  s.RunFullCopy();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{LostLine()});
  EXPECT_EQ(events.summaries.back().copied, 3);
  EXPECT_EQ(events.summaries.back().result, ResultOk);
  EXPECT_EQ(IndexEntries(), 3u);
}

struct RefusedCase {
  const char* name;
  ReconnectMode mode;
  std::vector<MessageAnswer> answers;
  bool comesBack;
  bool otherPictures;
  std::vector<std::string> tail;  // the log from "lost 2" on
  ResultCode result;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ReconnectRefused : public ReconnectSession,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ReconnectRefused, RunEndsAsALostLineWithWhatItSaved) {
  const RefusedCase& c = GetParam();
  for (const MessageAnswer a : c.answers) messages.QueueAnswer(a);
  if (c.otherPictures) {
    // Picture 3 was deleted on the camera meanwhile.
    onBack = [this] { camera.SetDirectory(testing::MakeDirectory({1, 2})); };
  }
  CopySession& s = Make(c.mode, 2, c.comesBack);
  s.Open();
  s.RunFullCopy();
  EXPECT_EQ(From("lost 2"), c.tail);
  ASSERT_FALSE(events.summaries.empty());
  EXPECT_EQ(events.summaries.back().result, c.result);
  EXPECT_EQ(events.summaries.back().copied, 1);
  EXPECT_EQ(Pictures().size(), 1u);
  EXPECT_EQ(IndexEntries(), 1u);
  EXPECT_EQ(BoxShown(TextId::ReconnectOtherPictures), c.otherPictures);
  EXPECT_FALSE(port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReconnectRefused,
    ::testing::Values(
        RefusedCase{"CancelInTheBox",
                    ReconnectMode::Ask,
                    {MessageAnswer::Cancel},
                    true,
                    false,
                    {"lost 2", "refused declined", "failed 2 11", "ended 11", "closed"},
                    ResultLineLost},
        RefusedCase{"RetryInVainThenCancel",
                    ReconnectMode::Ask,
                    {MessageAnswer::Retry, MessageAnswer::Cancel},
                    false,
                    false,
                    {"lost 2", "waiting /dev/ttyUSB0 60", "waiting /dev/ttyUSB0 0",
                     "refused timed-out", "refused declined", "failed 2 11", "ended 11", "closed"},
                    ResultLineLost},
        RefusedCase{"CommandLineTimesOut",
                    ReconnectMode::Wait,
                    {},
                    false,
                    false,
                    {"lost 2", "waiting /dev/ttyUSB0 60", "waiting /dev/ttyUSB0 0",
                     "refused timed-out", "failed 2 11", "ended 11", "closed"},
                    ResultLineLost},
        RefusedCase{"OtherPicturesAfterRetry",
                    ReconnectMode::Ask,
                    {MessageAnswer::Retry},
                    true,
                    true,
                    {"lost 2", "waiting /dev/ttyUSB0 60", "back /dev/ttyUSB1",
                     "refused other-pictures", "failed 2 11", "ended 11", "closed"},
                    ResultLineLost},
        RefusedCase{"OtherPicturesOnTheCommandLine",
                    ReconnectMode::Wait,
                    {},
                    true,
                    true,
                    {"lost 2", "waiting /dev/ttyUSB0 60", "back /dev/ttyUSB1",
                     "refused other-pictures", "failed 2 11", "ended 11", "closed"},
                    ResultLineLost}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReconnectSession, CancelWhileWaitingStopsTheRun) {
  messages.QueueAnswer(MessageAnswer::Retry);
  CopySession& s = Make(ReconnectMode::Ask, 1000);
  // The user presses Cancel in the window a little into the wait.
  int ticks = 0;
  pump.OnPump([&](int) {
    if (port.LineLost() && ++ticks == 5) s.Cancel();
  });
  s.Open();
  s.RunFullCopy();
  EXPECT_EQ(From("lost 2"),
            (std::vector<std::string>{"lost 2", "waiting /dev/ttyUSB0 60", "refused cancelled",
                                      "failed 2 9", "ended 9", "closed"}));
  EXPECT_EQ(Pictures().size(), 1u);
}

TEST_F(ReconnectSession, AdapterBackBeforeTheCameraAnswersIsWaitedFor) {
  // The adapter is there again at the second look, the camera answers only
  // from the third on (it was still switched off).
  CopySession& s = Make(ReconnectMode::Wait, 1);
  onLook = [this](int look) {
    if (look == 2) camera.SetSilentFrom(static_cast<int>(camera.Commands().size()) + 1);
    if (look == 3) camera.SetSilentFrom(1 << 30);
  };
  s.Open();
  s.RunFullCopy();
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "back /dev/ttyUSB1"), 2);
  EXPECT_EQ(events.summaries.back().copied, 3);
  EXPECT_EQ(events.summaries.back().result, ResultOk);
  EXPECT_EQ(IndexEntries(), 3u);
}

TEST_F(ReconnectSession, LineLostAgainAfterItCameBackIsWaitedForAgain) {
  // After the return: the directory's two blocks, the second picture's
  // three, then the third picture's second block.
  dropAgainAtBlock = 7 + 2 + 3 + 2;
  CopySession& s = Make(ReconnectMode::Wait, 1);
  s.Open();
  s.RunFullCopy();
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "resumed 2"), 1);
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "resumed 3"), 1);
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "waiting /dev/ttyUSB1 60"), 1);
  EXPECT_EQ(events.summaries.back().copied, 3);
  EXPECT_EQ(events.summaries.back().result, ResultOk);
  EXPECT_EQ(Pictures().size(), 3u);
  EXPECT_EQ(IndexEntries(), 3u);
}

TEST_F(ReconnectSession, OffEndsTheRunWithTheLostLine) {
  CopySession& s = Make(ReconnectMode::Off, 0);
  s.Open();
  s.RunFullCopy();
  EXPECT_EQ(From("lost 2"), std::vector<std::string>{});
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{LostLine()});
  EXPECT_EQ(events.summaries.back().result, ResultLineLost);
  EXPECT_EQ(looks, 0);
}

// ---- A line lost while the pictures are listed: before any picture was
// copied, in each step of the listing.

struct ListingDrop {
  const char* name;
  const char* command;  // the line goes as this command is sent
  int occurrence;       // its n-th time
};

void PrintTo(const ListingDrop& d, std::ostream* os) { *os << d.name; }

const ListingDrop kListingDrops[] = {
    {"ResetFrame", "reset", 1},
    {"FileLeftOpenClosed", "close", 1},
    {"Identification", "identify", 1},
    {"SessionStatus", "status", 1},
    {"DirectoryOpened", "open /PIC_CAM/PIC00000/PIC_INF.PMF", 1},
    {"DirectoryBlock", "read 1024", 2},
    {"FirstPictureQuery", "query /PIC_CAM/PIC00000/PSN00001.PMP", 1},
    {"SecondPictureRecord", "read 160", 2},
    {"LastPictureClosed", "close", 5},
};

class ReconnectWhileListing : public ReconnectSession,
                              public ::testing::WithParamInterface<ListingDrop> {
 protected:
  void SetUp() override {
    ReconnectSession::SetUp();
    // Only the listing loses its line, once.
    camera.OnCommand([this](const std::string& command, int) {
      if (command == GetParam().command && ++seen == GetParam().occurrence && !dropped) {
        dropped = true;
        port.DropLine();
      }
    });
  }
  int seen = 0;
  bool dropped = false;
};

TEST_P(ReconnectWhileListing, CommandLineWaitsListsAgainAndCopiesEveryPicture) {
  CopySession& s = Make(ReconnectMode::Wait, 2);
  s.Open();
  s.RunFullCopy();
  ASSERT_TRUE(dropped);
  // The lost line's message, then the wait; the new listing is the session's.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{LostLine()});
  const std::vector<std::string> expected{"lost listing",      "waiting /dev/ttyUSB0 60",
                                          "back /dev/ttyUSB1", "resumed listing",
                                          "listing",           "found 1 #1",
                                          "found 2 #2",        "found 3 #3",
                                          "listed 0",          "run 1 2 3",
                                          "start 1",           "saved 1 75NE07K.jpg",
                                          "start 2",           "saved 2 75NE07K-1.jpg",
                                          "start 3",           "saved 3 75NE07K-2.jpg",
                                          "ended 0",           "closed"};
  EXPECT_EQ(From("lost listing"), expected);
  EXPECT_EQ(events.summaries.back().copied, 3);
  EXPECT_EQ(Pictures().size(), 3u);
  EXPECT_EQ(IndexEntries(), 3u);
  EXPECT_EQ(port.Device(), kBack);
  const auto& c = camera.Commands();
  EXPECT_EQ(std::count(c.begin(), c.end(), "reset"), 2);
}

TEST_P(ReconnectWhileListing, RetryInTheWindowWaitsInPlaceOfTheMessage) {
  messages.QueueAnswer(MessageAnswer::Retry);
  CopySession& s = Make(ReconnectMode::Ask, 2);
  s.Open();
  s.RunFullCopy();
  ASSERT_TRUE(dropped);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].buttons, MessageButtons::RetryCancel);
  EXPECT_EQ(messages.Shown()[0].text, "Connection lost: connect the camera again\r\n/dev/ttyUSB0");
  EXPECT_EQ(events.summaries.back().copied, 3);
  EXPECT_EQ(events.summaries.back().result, ResultOk);
  EXPECT_EQ(IndexEntries(), 3u);
}

TEST_P(ReconnectWhileListing, WithoutTheWaitTheCopyEndsWithTheLostLine) {
  CopySession& s = Make(ReconnectMode::Off, 0);
  s.Open();
  s.RunFullCopy();
  ASSERT_TRUE(dropped);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{LostLine()});
  EXPECT_EQ(s.ListingResult(), ResultLineLost);
  EXPECT_EQ(From("lost listing"), std::vector<std::string>{});
  EXPECT_EQ(looks, 0);
  EXPECT_TRUE(Pictures().empty());
  EXPECT_TRUE(s.Closed());
}

INSTANTIATE_TEST_SUITE_P(Steps, ReconnectWhileListing, ::testing::ValuesIn(kListingDrops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReconnectSession, SelectiveCopyListedAgainAfterRetryOffersTheNewListing) {
  // The line goes while the third picture's record is read: three cells are
  // shown. The camera comes back holding only the first picture.
  int records = 0;
  camera.OnCommand([&](const std::string& command, int) {
    if (command == "read 160" && ++records == 3) port.DropLine();
  });
  onBack = [this] { camera.SetDirectory(testing::MakeDirectory({1})); };
  copyMode = CopyMode::Selective;
  messages.QueueAnswer(MessageAnswer::Retry);
  CopySession& s = Make(ReconnectMode::Ask, 1);
  s.Open();
  EXPECT_EQ(s.State(), SessionState::Choosing);
  EXPECT_EQ(s.ListingResult(), ResultOk);
  EXPECT_TRUE(s.CellAt(CellNumber(1)).Shown());
  EXPECT_FALSE(s.CellAt(CellNumber(2)).Shown());
  EXPECT_FALSE(s.CellAt(CellNumber(3)).Shown());
  EXPECT_EQ(s.Pictures()[CellNumber(2)].number, kNoPicture);
  ASSERT_TRUE(s.Choose(CellNumber(1)));
  s.StartRun();
  EXPECT_EQ(events.summaries.back().copied, 1);
  EXPECT_TRUE(events.summaries.back().sessionEnded);
  EXPECT_EQ(Pictures().size(), 1u);
}

TEST_F(ReconnectSession, LineLostAgainWhileListingAfterTheReturnIsWaitedForAgain) {
  // The directory's first block, before and after the first return (the
  // pictures' blocks are read later).
  int directoryBlocks = 0;
  camera.OnCommand([&](const std::string& command, int) {
    if (command == "read 1024" && ++directoryBlocks <= 2) port.DropLine();
  });
  CopySession& s = Make(ReconnectMode::Wait, 1);
  s.Open();
  s.RunFullCopy();
  // The first listing, the one cut short after the return, the one that listed.
  const auto& c = camera.Commands();
  EXPECT_EQ(std::count(c.begin(), c.end(), "reset"), 3);
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "lost listing"), 1);
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "back /dev/ttyUSB1"), 2);
  EXPECT_EQ(events.summaries.back().copied, 3);
  EXPECT_EQ(events.summaries.back().result, ResultOk);
  EXPECT_EQ(IndexEntries(), 3u);
}

TEST_F(ReconnectSession, LineLostWhileListingAgainInTheMiddleOfAPictureIsWaitedForAgain) {
  // The second picture's second block, then the directory read after the
  // first return.
  int directoryBlocks = 0;
  camera.OnCommand([&](const std::string& command, int) {
    if (command == "read 160" || command.rfind("read ", 0) != 0) return;
    ++blocks;
    if (command == "read 1024" && blocks > 7 && ++directoryBlocks == 1) port.DropLine();
    if (blocks == 7) port.DropLine();
  });
  CopySession& s = Make(ReconnectMode::Wait, 1);
  s.Open();
  s.RunFullCopy();
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "back /dev/ttyUSB1"), 2);
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "resumed 2"), 1);
  EXPECT_EQ(events.summaries.back().copied, 3);
  EXPECT_EQ(events.summaries.back().result, ResultOk);
  EXPECT_EQ(Pictures().size(), 3u);
  EXPECT_EQ(IndexEntries(), 3u);
}

}  // namespace
}  // namespace tovrex
