// Opening the session, the listing, the cancel command and every end of the
// camera session.
#include "transfer/copy_session.h"

#include "camera/session.h"
#include "pictures/folder_inventory.h"
#include "transfer/lost_line_hold.h"

namespace tovrex {

CopySession::CopySession(CameraLink& link, PictureTable& pictures, Settings& settings,
                         SessionSetup setup, SessionObserver& observer, MessageSink& messages,
                         Clock& clock, EventPump& pump)
    : link_(link),
      pictures_(pictures),
      settings_(settings),
      setup_(std::move(setup)),
      observer_(observer),
      messages_(messages),
      clock_(clock),
      pump_(pump) {
  if (!setup_.freeSpace) {
    const std::string fallback = setup_.programFolder;
    setup_.freeSpace = [fallback](const std::string& folder) {
      return DriveFreeSpace(folder, fallback);
    };
  }
  PrepareReconnect();
}

bool CopySession::Busy() const {
  return state_ == SessionState::Listing || state_ == SessionState::Running ||
         state_ == SessionState::Ending;
}

CellRange CopySession::ShownCells() const {
  for (const CellNumber cell : AllCells()) {
    if (!cells_[cell].Shown()) {
      if (cell == CellNumber::First()) return CellsAfter(CellNumber::Last());
      return {CellNumber::First(), CellNumber(cell.Number() - 1)};
    }
  }
  return AllCells();
}

void CopySession::Open() {
  if (state_ != SessionState::New) return;
  const auto command = Nest(commandDepth_);
  link_.ClearCancel();
  dataTimeout_ = kListingTimeout;
  cells_.fill(Cell{});
  holdings_.fill(PictureInFolder{});
  if (setup_.mode == CopyMode::Full) {
    state_ = SessionState::WaitingToRun;
    return;
  }
  state_ = SessionState::Listing;
  if (RunListing()) {
    // A listing that failed while opening never opened a file of its own
    // that matters: Disconnect alone ends the session.
    if (!Closed()) EndSessionAndClose(false);
    return;
  }
  // A cancel pressed after the listing's last command has nothing left to stop.
  link_.ClearCancel();
  if (!Closed()) state_ = SessionState::Choosing;
}

const Error& CopySession::RunListing() {
  // The window offers to wait for a lost line in a box of its own, in place
  // of the lost line's message.
  LostLineHold listingMessages(messages_, LanguageOf(settings_.UiLanguage),
                               setup_.reconnect.mode == ReconnectMode::Ask);
  ListingContext context{link_,           pictures_, dataTimeout_, settings_.UiLanguage,
                         listingMessages, *this};
  context.triedSpeeds = setup_.triedSpeeds;
  context.emptyReplyLimit = setup_.emptyReplyLimit;
  listingResult_ = FetchPictureList(context);
  if (listingResult_.IsLink(ResultLineLost) && setup_.reconnect.mode != ReconnectMode::Off) {
    // Waited for as in the middle of a picture; the listing read once the
    // camera is back is the session's.
    listingResult_ = ResumeAfterLostLine(std::nullopt);
    if (!listingResult_ && !Closed()) ShowListedAgain();
  }
  if (!listingResult_) TakeInventory();
  observer_.ListingEnded(listingResult_);
  return listingResult_;
}

void CopySession::TakeInventory(bool underLock) {
  inventoryFolder_ = OutputFolder();
  if (!setup_.lookInFolder) return;
  // A picture copied in this window keeps its file, and that file stands for
  // no other picture (two shots alike in every byte compared).
  PictureTable looked = pictures_;
  std::vector<std::string> held;
  for (const CellNumber c : ShownCells()) {
    if (cells_[c].copy != CellCopy::Copied) continue;
    looked[c].number = kNoPicture;
    for (const std::string* file : {&holdings_[c].jpeg, &holdings_[c].camera}) {
      if (!file->empty()) held.push_back(*file);
    }
  }
  const FolderInventory inventory = TakeFolderInventory(
      OutputFolder(), looked, WantsJpeg() ? PictureFormat::Jpeg : PictureFormat::Camera, held);
  for (const CellNumber c : ShownCells()) {
    Cell& cell = cells_[c];
    // A picture copied in this window keeps its file; the others are
    // looked for anew.
    if (cell.copy == CellCopy::Copied) continue;
    holdings_[c] = inventory.cells[c];
    // In the folder for this run: every file the run would write is there.
    const PictureInFolder& in = holdings_[c];
    const bool whole =
        (!WantsJpeg() || !in.jpeg.empty()) && (!WantsCameraFile() || !in.camera.empty());
    const std::string found =
        whole ? in.In(WantsJpeg() ? PictureFormat::Jpeg : PictureFormat::Camera) : std::string();
    if (found == cell.file) continue;
    const bool appeared = cell.copy == CellCopy::None && !found.empty();
    cell.file = found;
    cell.copy = found.empty() ? CellCopy::None : CellCopy::InFolder;
    // A full copy passes over what is there; a selective one lists it
    // released. Either way the user may choose it to copy it again. A
    // picture that another copy put there while this run waited for the
    // folder was not there when it was chosen: it is passed over too.
    const bool passOver = setup_.mode == CopyMode::Full || (underLock && appeared);
    if (!found.empty() && !setup_.copyAgain && cell.Chosen() && passOver) {
      cell.state = CellState::Released;
      if (underLock) foundUnderLock_[c] = true;
    }
    observer_.CellChanged(c, cell);
  }
}

void CopySession::FilesToWrite(CellNumber cell, bool& jpeg, bool& camera) const {
  const PictureInFolder& in = holdings_[cell];
  const bool again = setup_.copyAgain || !cells_[cell].file.empty();
  jpeg = WantsJpeg() && (again || in.jpeg.empty());
  camera = WantsCameraFile() && (again || in.camera.empty());
  if (!jpeg && !camera) {
    jpeg = WantsJpeg();
    camera = WantsCameraFile();
  }
}

void CopySession::ListingStarted() {
  totalCopySize_ = 0;
  observer_.ListingStarted();
}

void CopySession::PictureFound(CellNumber cell, int pictureNumber) {
  cells_[cell].state = setup_.mode == CopyMode::Full ? CellState::Chosen : CellState::Released;
  observer_.PictureFound(cell, pictureNumber);
  observer_.CellChanged(cell, cells_[cell]);
}

void CopySession::Cancel() {
  // While the session is being ended there is nothing left to stop.
  if (Closed() || state_ == SessionState::Ending) return;
  if (Busy()) {
    link_.RequestCancel();
    return;
  }
  const auto command = Nest(commandDepth_);
  // Failures while ending the session are ignored: it ends anyway.
  try {
    SendSessionEnd(false);
  } catch (...) {
  }
  CloseSession();
}

void CopySession::SendSessionEnd(bool closeFileFirst) {
  // The end commands must reach the camera even when a cancel was pressed
  // after the run's last command, and no command may start meanwhile.
  link_.ClearCancel();
  const SessionState before = state_;
  state_ = SessionState::Ending;
  if (closeFileFirst) {
    EndSessionCloseAndDisconnect(link_);
  } else {
    EndSessionDisconnect(link_);
  }
  if (state_ == SessionState::Ending) state_ = before;
}

void CopySession::EndSessionAndClose(bool closeFileFirst) {
  SendSessionEnd(closeFileFirst);
  CloseSession();
}

void CopySession::CloseSession() {
  if (Closed()) return;
  try {
    if (link_.Port().IsOpen()) link_.Port().Close();
  } catch (...) {
  }
  state_ = SessionState::Closed;
  observer_.SessionClosed();
}

bool CopySession::PumpEvents() {
  // Between two exchanges of a run the camera waits for the next request:
  // the window's events wait for it to be written (the reply wait runs them
  // while the reply crosses the line), unless that takes an event slice.
  if (state_ == SessionState::Running && link_.RequestDue()) return !Closed();
  pump_.ProcessEvents();
  link_.NoteEventsRan();
  return !Closed();
}

}  // namespace tovrex
