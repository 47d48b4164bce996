// A line lost in the middle of a picture or while the pictures are listed:
// the wait for the adapter to come back, the new camera session and its
// listing, and the check that the camera holds the pictures the run was
// copying (a listing cut short has nothing to compare: the new listing is
// the session's).
#include <optional>
#include <thread>
#include <vector>

#include "camera/session.h"
#include "common/debug_output.h"
#include "common/texts.h"
#include "platform/adapter_return.h"
#include "transfer/copy_session.h"

namespace tovrex {
namespace {

// A listing's observer that only keeps what was found, in its order: the
// cells stay as they are.
class FoundSteps final : public ListingObserver {
 public:
  struct Step {
    std::optional<CellNumber> cell;
    int pictureNumber;
  };
  void ListingStarted() override { steps.clear(); }
  void PictureFound(CellNumber cell, int pictureNumber) override {
    steps.push_back({cell, pictureNumber});
  }
  void PictureMissing(int pictureNumber) override {
    steps.push_back({std::nullopt, pictureNumber});
  }

  std::vector<Step> steps;
};

// Boxes of a listing that only looks: kept, not shown.
class KeptMessages final : public MessageSink {
 public:
  MessageAnswer Show(const MessageRequest& request) override {
    DebugLine("listing again: " + request.text);
    return MessageAnswer::Ok;
  }
};

bool SamePictures(const PictureTable& a, const PictureTable& b) {
  for (const CellNumber cell : AllCells()) {
    const Picture& p = a[cell];
    const Picture& q = b[cell];
    const bool same =
        p.number == q.number && (p.number == kNoPicture ||
                                 (p.FileSize() == q.FileSize() && p.recordBytes == q.recordBytes));
    if (!same) {
      DebugLine("cell " + std::to_string(cell.Number()) + " differs: picture " +
                std::to_string(p.number) + " / " + std::to_string(q.number) + ", " +
                std::to_string(p.FileSize()) + " / " + std::to_string(q.FileSize()) +
                " bytes, record of " + std::to_string(p.recordBytes.size()) + " / " +
                std::to_string(q.recordBytes.size()) + " bytes");
      return false;
    }
  }
  return true;
}

}  // namespace

void CopySession::PrepareReconnect() {
  ReconnectSetup& r = setup_.reconnect;
  if (r.mode == ReconnectMode::Off) return;
  if (!r.findAdapter) {
    // Taken now, while the adapter is there.
    const AdapterIdentity identity = IdentifyAdapter(link_.Port().Device());
    r.findAdapter = [identity] { return FindAdapter(identity); };
  }
  if (!r.sleep) r.sleep = [](Duration d) { std::this_thread::sleep_for(d); };
}

Error CopySession::ResumeAfterLostLine(std::optional<CellNumber> cell) {
  const Error lost = LinkError(ResultLineLost);
  const ReconnectSetup& r = setup_.reconnect;
  if (r.mode == ReconnectMode::Off || Closed()) return lost;
  const std::string device = link_.Port().Device();
  try {
    link_.Port().Close();
  } catch (...) {
  }
  observer_.ConnectionLost(cell);
  const Language language = LanguageOf(settings_.UiLanguage);
  while (true) {
    if (r.mode == ReconnectMode::Ask) {
      const MessageAnswer answer =
          messages_.Show(BoxOf(Text(TextId::ConnectionLostRetry, language) + kCrLf + device,
                               MessageIcon::Exclamation, MessageButtons::RetryCancel));
      if (Closed()) return lost;
      if (answer != MessageAnswer::Retry) {
        observer_.ResumeRefused(ResumeRefusal::Declined);
        return lost;
      }
    }
    switch (WaitForCameraAgain(device, cell.has_value())) {
      case WaitOutcome::Back:
        observer_.RunResumed(cell);
        return {};
      case WaitOutcome::Cancelled:
        observer_.ResumeRefused(ResumeRefusal::Cancelled);
        return LinkError(ResultCancelled);
      case WaitOutcome::OtherPictures: {
        observer_.ResumeRefused(ResumeRefusal::OtherPictures);
        if (!Closed()) {
          messages_.Show(BoxOf(Text(TextId::ReconnectOtherPictures, language), MessageIcon::Stop));
        }
        return lost;
      }
      case WaitOutcome::TimedOut:
        observer_.ResumeRefused(ResumeRefusal::TimedOut);
        // The window asks again; the command line ends.
        if (r.mode != ReconnectMode::Ask) return lost;
        break;
    }
  }
}

CopySession::WaitOutcome CopySession::WaitForCameraAgain(const std::string& device, bool compare) {
  const ReconnectSetup& r = setup_.reconnect;
  SerialPort& port = link_.Port();
  const MonotonicTime deadline = clock_.MonotonicNow() + r.wait;
  std::chrono::seconds shown{-1};
  while (true) {
    pump_.ProcessEvents();
    if (Closed() || link_.CancelRequested()) return WaitOutcome::Cancelled;
    const MonotonicTime now = clock_.MonotonicNow();
    const auto left =
        std::chrono::ceil<std::chrono::seconds>(std::max(Duration::zero(), deadline - now));
    if (left != shown) {
      shown = left;
      observer_.WaitingForCamera(device, left);
    }
    if (now >= deadline) return WaitOutcome::TimedOut;

    if (const std::optional<std::string> found = r.findAdapter()) {
      port.SetDevice(*found);
      PortOpenResult opened;
      try {
        opened = port.Open();
      } catch (...) {
        opened.failure = PortOpenFailure::Raised;
      }
      if (opened.failure == PortOpenFailure::None && port.IsOpen()) {
        DebugLine("-----Port open again: " + *found);
        link_.InitSequence();
        observer_.CameraBack(*found);
        Error listing;
        const bool same = SamePicturesAgain(listing, compare);
        if (Closed()) return WaitOutcome::Cancelled;
        if (!listing) {
          if (same) return WaitOutcome::Back;
          // A camera session of its own was opened for the listing.
          try {
            EndSessionCloseAndDisconnect(link_);
          } catch (...) {
          }
          port.Close();
          return WaitOutcome::OtherPictures;
        }
        if (listing.IsLink(ResultCancelled) || link_.CancelRequested()) {
          port.Close();
          return WaitOutcome::Cancelled;
        }
        // The adapter is back, the camera not yet (switched off, its plug
        // still loose): the wait goes on.
        DebugLine("listing again: result " + std::to_string(listing.Number()));
      }
      try {
        port.Close();
      } catch (...) {
      }
      port.SetDevice(device);
    }
    const Duration rest = deadline - clock_.MonotonicNow();
    r.sleep(std::min<Duration>(kAdapterLookInterval, std::max(Duration::zero(), rest)));
  }
}

bool CopySession::SamePicturesAgain(Error& listing, bool compare) {
  PictureTable fresh;
  FoundSteps found;
  KeptMessages kept;
  ListingContext context{link_, fresh, kListingTimeout, settings_.UiLanguage, kept, found};
  context.triedSpeeds = setup_.triedSpeeds;
  context.emptyReplyLimit = setup_.emptyReplyLimit;
  listing = FetchPictureList(context);
  if (listing) return false;
  if (compare) return SamePictures(fresh, pictures_);
  relisted_ = std::move(fresh);
  relistedSteps_.clear();
  for (const FoundSteps::Step& step : found.steps) {
    relistedSteps_.push_back({step.cell, step.pictureNumber});
  }
  return true;
}

void CopySession::ShowListedAgain() {
  if (!relisted_) return;
  // The cells of the listing that was cut short go; the new listing's come
  // as any listing's do.
  for (const CellNumber c : ShownCells()) {
    cells_[c] = Cell{};
    observer_.CellChanged(c, cells_[c]);
  }
  pictures_ = std::move(*relisted_);
  relisted_.reset();
  ListingStarted();
  for (const ListingStep& step : relistedSteps_) {
    if (!step.cell) {
      PictureMissing(step.pictureNumber);
      continue;
    }
    PictureFound(*step.cell, step.pictureNumber);
    PictureListed(*step.cell);
  }
  relistedSteps_.clear();
}

}  // namespace tovrex
