// A line lost in the middle of a picture: the wait for the adapter to come
// back, the new camera session and its listing, and the check that the
// camera holds the pictures the run was copying.
#include <thread>

#include "camera/session.h"
#include "common/debug_output.h"
#include "common/texts.h"
#include "platform/adapter_return.h"
#include "transfer/copy_session.h"

namespace tovrex {
namespace {

// A listing's observer that keeps nothing: the cells stay as they are.
class NoListingObserver final : public ListingObserver {};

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

Error CopySession::ResumeAfterLostLine(CellNumber cell) {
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
      MessageRequest box = BoxOf(Text(TextId::ConnectionLostRetry, language) + kCrLf + device,
                                 MessageIcon::Exclamation);
      box.buttons = MessageButtons::RetryCancel;
      const MessageAnswer answer = messages_.Show(box);
      if (Closed()) return lost;
      if (answer != MessageAnswer::Retry) {
        observer_.ResumeRefused(ResumeRefusal::Declined);
        return lost;
      }
    }
    switch (WaitForCameraAgain(device)) {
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

CopySession::WaitOutcome CopySession::WaitForCameraAgain(const std::string& device) {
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
        const bool same = SamePicturesAgain(listing);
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

bool CopySession::SamePicturesAgain(Error& listing) {
  PictureTable fresh;
  NoListingObserver none;
  KeptMessages kept;
  ListingContext context{link_, fresh, kListingTimeout, settings_.UiLanguage, kept, none};
  context.triedSpeeds = setup_.triedSpeeds;
  context.emptyReplyLimit = setup_.emptyReplyLimit;
  listing = FetchPictureList(context);
  return !listing && SamePictures(fresh, pictures_);
}

}  // namespace tovrex
