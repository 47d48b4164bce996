/*
 * Builds picture and directory files for tests and plays a camera on a FakeSerialPort. The
 * constructor installs Answer as the port's responder, so a host write that finds no queued reply
 * there is named, recorded, shown to the test's step and passed to the emulator's camera, whose
 * reply goes back through Deliver. Pictures and the directory live in the Store, while faults live
 * in the camera object. Changed files take effect when the next session starts, and faults are
 * carried over to the new camera.
 */
#include "support/fake_camera.h"

#include <algorithm>
#include <optional>

#include "emulator/camera.h"
#include "emulator/framing.h"
#include "emulator/store.h"

namespace tovrex::testing {
namespace {

// Undoes byte stuffing: 7D E1 becomes C1, since E1 ^ 20 = C1. A 7D at the very end has no partner
// and is kept as it is.
Bytes Unstuffed(const Bytes& frame) {
  Bytes out;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == 0x7D && i + 1 < frame.size()) {
      out.push_back(static_cast<std::uint8_t>(frame[++i] ^ 0x20));
    } else {
      out.push_back(frame[i]);
    }
  }
  return out;
}

// The path ends at the first zero byte or, without one, at the end of the payload.
std::string PathAfter(const Bytes& payload, std::size_t from) {
  std::string path;
  for (std::size_t i = from; i < payload.size() && payload[i] != 0; ++i) {
    path.push_back(static_cast<char>(payload[i]));
  }
  return path;
}

}  // namespace

// fileSize must be at least 124, because the header is written without a check.
Bytes MakeCameraFile(std::int32_t fileSize, std::uint8_t fill, std::vector<std::uint8_t> shot) {
  const std::int32_t jpegLength = fileSize - 124;
  Bytes b(static_cast<std::size_t>(fileSize), fill);
  std::fill(b.begin(), b.begin() + 124, 0x00);
  const Bytes signature{0x10, 0x12, 0x00, 0x09, 0x10};
  std::copy(signature.begin(), signature.end(), b.begin());
  // The stream length goes in as 24 bits, high byte first: a fileSize of 1124 leaves 1000, stored
  // as 00 03 E8.
  b[13] = static_cast<std::uint8_t>(jpegLength >> 16);
  b[14] = static_cast<std::uint8_t>(jpegLength >> 8);
  b[15] = static_cast<std::uint8_t>(jpegLength);
  b[29] = 0x17;
  for (int i = 0; i < 19; ++i) b[52 + i] = static_cast<std::uint8_t>('A' + i);
  // A shorter stamp is padded with zeros and a longer one cut, so exactly six bytes go to each of
  // the two places.
  shot.resize(6, 0);
  std::copy(shot.begin(), shot.end(), b.begin() + 76);
  std::copy(shot.begin(), shot.end(), b.begin() + 84);
  b[103] = 0x4F;
  b[118] = 0x00;
  // Under 128 bytes the stream cannot hold both two-byte markers, so it keeps the plain fill.
  if (fileSize >= 128) {
    b[124] = 0xFF;
    b[125] = 0xD8;
    // A pattern that differs from block to block, so shifted data show.
    for (std::size_t i = 126; i + 2 < b.size(); ++i) {
      // With the default fill of 90, byte 126 is (3906 + 90) % 251 = 231. The pattern repeats
      // every 251 bytes, out of step with power-of-two block sizes, and never yields FF, so no
      // false marker appears inside the stream.
      b[i] = static_cast<std::uint8_t>((i * 31 + fill) % 251);
    }
    b[b.size() - 2] = 0xFF;
    b[b.size() - 1] = 0xD9;
  }
  return b;
}

Bytes MakeDirectory(const std::vector<int>& pictureNumbers) {
  Bytes d(1056, 0x20);
  for (int n : pictureNumbers) {
    Bytes record(16, 0x00);
    record[0] = 0x01;
    // Only the low eight bits of the number are stored, so the numbers should stay within 0 to
    // 255.
    record[3] = static_cast<std::uint8_t>(n);
    d.insert(d.end(), record.begin(), record.end());
  }
  return d;
}

// The camera's files: the pictures added, in the order they were added, and
// the directory of them unless one was set.
class FakeCamera::Store final : public emulator::PictureStore {
 public:
  std::vector<int> Numbers() const override { return order_; }
  std::optional<emulator::Bytes> Load(int number) const override {
    const auto it = files_.find(number);
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }
  std::optional<emulator::Bytes> Directory() const override { return directory_; }

  void Add(int number, Bytes file) {
    // Adding a number again replaces its file but keeps its place in the order.
    if (files_.count(number) == 0) order_.push_back(number);
    files_[number] = std::move(file);
  }
  std::optional<Bytes> directory_;

 private:
  std::map<int, Bytes> files_;
  std::vector<int> order_;
};

FakeCamera::FakeCamera(FakeSerialPort& port) : store_(std::make_unique<Store>()) {
  // The responder keeps a plain this pointer, so this object must live for as long as the host may
  // write to the port.
  port.SetResponder([this](const Bytes& written, FakeSerialPort& p) { Answer(written, p); });
}

// Defined here, where Store and emulator::Camera are complete types, as their unique_ptr members
// need.
FakeCamera::~FakeCamera() = default;

// Makes the camera on first use, which lets faults be set before any frame arrives. Later changes
// to the files wait for a session start, so a running session keeps its camera.
emulator::Camera& FakeCamera::Camera(bool sessionStart) {
  if (!camera_ || (changed_ && sessionStart)) {
    emulator::Faults faults;
    if (camera_) {
      faults = camera_->MutableFaults();
      // The new camera counts its queries from 0 again.
      faults.short_queries = std::max(0, faults.short_queries - camera_->Queries());
    }
    const Bytes directory =
        store_->directory_ ? *store_->directory_ : emulator::BuildDirectoryFile(store_->Numbers());
    camera_ = std::make_unique<emulator::Camera>(*store_, directory, faults);
    changed_ = false;
  }
  return *camera_;
}

void FakeCamera::AddPicture(int number, Bytes file) {
  store_->Add(number, std::move(file));
  changed_ = true;
}

void FakeCamera::SetDirectory(Bytes directory) {
  store_->directory_ = std::move(directory);
  changed_ = true;
}

void FakeCamera::SetMaxBlock(std::size_t bytes) { Camera(false).MutableFaults().max_block = bytes; }
void FakeCamera::SetMissing(int number) { Camera(false).MutableFaults().missing.insert(number); }
void FakeCamera::SetShortQueries(int count) {
  // The next `count` queries, from now on.
  emulator::Camera& camera = Camera(false);
  // The camera compares against its running total, so after 4 queries a count of 2 sets the limit
  // to 6.
  camera.MutableFaults().short_queries = camera.Queries() + count;
}
void FakeCamera::SetWrongLength(int number, int times) {
  Camera(false).MutableFaults().wrong_length[number] = times;
}
void FakeCamera::SetEmptyFirstBlock(bool on) {
  Camera(false).MutableFaults().empty_first_block = on;
}
void FakeCamera::SetEndlessFiles(bool on) { Camera(false).MutableFaults().endless_files = on; }

std::vector<std::string> FakeCamera::CommandsFrom(std::size_t from) const {
  if (from >= commands_.size()) return {};
  return std::vector<std::string>(commands_.begin() + static_cast<std::ptrdiff_t>(from),
                                  commands_.end());
}

// The order matters: the command is recorded before the step runs, so the step finds it in
// Commands(), and silence is checked after the step, so the step can still silence this very
// frame. Unanswered and malformed frames are recorded too.
void FakeCamera::Answer(const Bytes& written, FakeSerialPort& port) {
  ++frames_;
  const Bytes frame = Unstuffed(written);
  std::string name;
  if (frame == Bytes{0xC0, 0x85, 0x7B, 0xC1}) {
    name = "reset";
  } else if (frame.size() < 6) {
    name = "? " + HexText(frame);
  } else {
    // Drops start and sequence in front, checksum and end behind. The minimum of six bytes leaves
    // two payload bytes, so the reads of payload[0] and payload[1] stay in range.
    const Bytes payload(frame.begin() + 2, frame.end() - 2);
    const int a = payload[0];
    const int b = payload[1];
    if (a == 0x01 && b == 0x01) {
      name = "identify";
    } else if (a == 0x01 && b == 0x02) {
      name = "disconnect";
    } else if (a == 0x02 && b == 0x02) {
      name = "selectpath";
    } else if (a == 0x03 && b == 0x02) {
      name = "status";
    } else if (a == 0x02 && b == 0x0B) {
      name = "close";
    } else if (a == 0x02 && b == 0x0F) {
      name = "query " + PathAfter(payload, 2);
    } else if (a == 0x02 && b == 0x0A && payload.size() >= 4) {
      name = "open " + PathAfter(payload, 4);
    } else if (a == 0x02 && b == 0x0C && payload.size() >= 8) {
      // The length is big-endian: 00 00 04 00 gives "read 1024".
      const std::size_t requested = (static_cast<std::size_t>(payload[4]) << 24) |
                                    (static_cast<std::size_t>(payload[5]) << 16) |
                                    (static_cast<std::size_t>(payload[6]) << 8) | payload[7];
      name = "read " + std::to_string(requested);
    } else {
      name = "? " + HexText(payload);
    }
  }
  commands_.push_back(name);
  if (onCommand_) onCommand_(name, frames_);
  if (silentFrom_ > 0 && frames_ >= silentFrom_) return;

  const emulator::CheckedFrame checked = emulator::CheckHostFrame(written);
  if (!checked.frame) return;
  // The frame is passed on as it was written, still stuffed; a reset counts as the session start
  // at which changed files are taken up.
  const emulator::Bytes reply = Camera(checked.frame->reset).Answer(*checked.frame, written);
  if (reply.empty()) return;
  if (name.rfind("read ", 0) == 0) {
    // Start, sequence, the seven header bytes, checksum and end.
    const Bytes plain = Unstuffed(reply);
    if (plain.size() > 11) dataBytesSent_ += plain.size() - 11;
  }
  lineBytesSent_ += reply.size();
  if (lineRate_ <= 0) {
    port.Deliver(reply, replyDelay_);
    return;
  }
  // Ten bits a byte: at 10000 bit/s a byte takes 1 ms, so after a 4-byte request and no extra
  // delay the first reply byte arrives at 5 ms and the next at 6 ms.
  const double byteSeconds = 10.0 / lineRate_;
  double at = replyDelay_ + static_cast<double>(written.size()) * byteSeconds;
  for (const std::uint8_t b : reply) {
    at += byteSeconds;
    port.Deliver(Bytes{b}, at);
  }
}

}  // namespace tovrex::testing
