// The transfer window and a line lost in the middle of a full copy: the box
// that offers Retry, the labels that tell the wait, and the copy that goes on.
#include "common/texts.h"
#include "transfer_adapter_fixture.h"

namespace tovrex {
namespace {

using testing::TransferFixture;

struct WaitLabels {
  std::string file;
  std::string status;
  std::string tip;
  bool fileShown = false;
  bool statusShown = false;
};

class TransferReconnect : public TransferFixture,
                          public ::testing::WithParamInterface<int /*UiLanguage*/> {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    settings.UiLanguage = static_cast<std::int16_t>(GetParam());
    port.SetDevice("/dev/ttyUSB0");
    AddPictures({3000, 3000, 3000});
    // The directory takes two blocks, the first picture three: the line goes
    // at the second block of the second picture.
    camera.OnCommand([this](const std::string& command, int) {
      if (command.rfind("read ", 0) == 0 && command != "read 160" && ++blocks == 7) {
        port.DropLine();
      }
    });
    ReconnectSetup r;
    r.mode = ReconnectMode::Ask;
    r.findAdapter = [this]() -> std::optional<std::string> {
      // At the second look the window shows the wait; at the third the
      // adapter is back.
      if (++looks == 2) {
        seen = {view.Caption(Control::lblOutFile), view.Caption(Control::lblStatus),
                view.Tip(Control::lblOutFile), view.Visible(Control::lblOutFile),
                view.Visible(Control::lblStatus)};
      }
      if (looks < 3) return std::nullopt;
      port.RestoreLine();
      return std::string("/dev/ttyUSB1");
    };
    r.sleep = [this](Duration d) { clock.Advance(d); };
    reconnect = r;
  }
  Language TheLanguage() const { return LanguageOf(settings.UiLanguage); }
  // A full copy whose lost line is retried: the box, the labels of the wait,
  // and every picture once with its page and entry; the labels are the
  // file's again.
  void RetryAndCopyEverything() {
    messages.QueueAnswer(MessageAnswer::Retry);
    TransferWindowAdapter& m = Make(0, true);
    m.Load();
    m.Activated();
    m.TimerTick();
    const Language language = TheLanguage();
    ASSERT_EQ(messages.Shown().size(), 2u);
    EXPECT_EQ(messages.Shown()[0].text,
              Text(TextId::ConnectionLostRetry, language) + "\r\n/dev/ttyUSB0");
    EXPECT_EQ(messages.Shown()[0].buttons, MessageButtons::RetryCancel);
    EXPECT_EQ(messages.Shown()[1].text, Text(TextId::FinishedAll, language));
    EXPECT_EQ(seen.file, Text(TextId::ReconnectWaitingLabel, language));
    EXPECT_EQ(seen.status, FillText(Text(TextId::ReconnectSecondsLabel, language), {"60"}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"75NE07K-1.htm", "75NE07K-1.jpg", "75NE07K-2.htm",
                                                 "75NE07K-2.jpg", "75NE07K.htm", "75NE07K.jpg",
                                                 "DSCINDEX.htm"}));
    EXPECT_EQ(view.Tip(Control::lblOutFile), "");
    EXPECT_TRUE(m.Closed());
  }

  int blocks = 0;
  int looks = 0;
  WaitLabels seen;
};

TEST_P(TransferReconnect, RetryWaitsShowingItAndTheCopyGoesOn) {
  RetryAndCopyEverything();
  EXPECT_EQ(seen.tip,
            FillText(Text(TextId::ReconnectWaiting, TheLanguage()), {"/dev/ttyUSB0", "60"}));
}

TEST_P(TransferReconnect, CancelEndsTheCopyAsTheLostLineDoes) {
  messages.QueueAnswer(MessageAnswer::Cancel);
  TransferWindowAdapter& m = Make(0, true);
  m.Load();
  m.Activated();
  m.TimerTick();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].buttons, MessageButtons::RetryCancel);
  EXPECT_EQ(looks, 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"75NE07K.htm", "75NE07K.jpg", "DSCINDEX.htm"}));
  EXPECT_EQ(m.LastRunResult(), ResultLineLost);
  EXPECT_TRUE(m.Closed());
}

TEST_P(TransferReconnect, LineLostWhileListingShowsTheWaitAndTheCopyFollows) {
  // The line goes while the second picture's record is read, before anything
  // was copied; the labels, hidden while listing, show the wait alone.
  int records = 0;
  camera.OnCommand([this, &records](const std::string& command, int) {
    if (command == "read 160" && ++records == 2) port.DropLine();
  });
  RetryAndCopyEverything();
  EXPECT_TRUE(seen.fileShown);
  EXPECT_TRUE(seen.statusShown);
}

TEST_P(TransferReconnect, SelectiveListingLostShowsTheCellsOfTheNewListing) {
  int records = 0;
  camera.OnCommand([this, &records](const std::string& command, int) {
    if (command == "read 160" && ++records == 3) port.DropLine();
  });
  messages.QueueAnswer(MessageAnswer::Retry);
  TransferWindowAdapter& m = Make(1, true);
  m.Load();
  m.Activated();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].buttons, MessageButtons::RetryCancel);
  EXPECT_FALSE(m.Closed());
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(view.Visible(Control::lblP, k)) << k;
  EXPECT_FALSE(view.Visible(Control::lblP, 4));
  // The labels of the wait are hidden again; the grid waits for a choice.
  EXPECT_FALSE(view.Visible(Control::lblOutFile));
  EXPECT_FALSE(view.Visible(Control::lblStatus));
  EXPECT_TRUE(view.Visible(Control::cmdSelectAll));
}

INSTANTIATE_TEST_SUITE_P(Languages, TransferReconnect, ::testing::Values(1, 0),
                         [](const auto& info) {
                           return std::string(info.param == 0 ? "Japanese" : "English");
                         });

}  // namespace
}  // namespace tovrex
