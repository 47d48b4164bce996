#include "support/fake_camera.h"

#include <algorithm>

namespace tovrex::testing {
namespace {

constexpr std::uint8_t kCameraSequence = 0x11;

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

std::string PathAfter(const Bytes& payload, std::size_t from) {
  std::string path;
  for (std::size_t i = from; i < payload.size() && payload[i] != 0; ++i) {
    path.push_back(static_cast<char>(payload[i]));
  }
  return path;
}

int PictureNumberOf(const std::string& path) {
  // "/PIC_CAM/PIC00000/PSN00" + three digits + ".PMP"
  const std::string prefix = "/PIC_CAM/PIC00000/PSN00";
  if (path.rfind(prefix, 0) != 0 || path.size() < prefix.size() + 3) return -1;
  return std::stoi(path.substr(prefix.size(), 3));
}

}  // namespace

Bytes MakeCameraFile(std::int32_t fileSize, std::uint8_t fill, std::vector<std::uint8_t> shot) {
  const std::int32_t jpegLength = fileSize - 124;
  Bytes b(static_cast<std::size_t>(fileSize), fill);
  std::fill(b.begin(), b.begin() + 124, 0x00);
  const Bytes signature{0x10, 0x12, 0x00, 0x09, 0x10};
  std::copy(signature.begin(), signature.end(), b.begin());
  b[13] = static_cast<std::uint8_t>(jpegLength >> 16);
  b[14] = static_cast<std::uint8_t>(jpegLength >> 8);
  b[15] = static_cast<std::uint8_t>(jpegLength);
  b[29] = 0x17;
  for (int i = 0; i < 19; ++i) b[52 + i] = static_cast<std::uint8_t>('A' + i);
  shot.resize(6, 0);
  std::copy(shot.begin(), shot.end(), b.begin() + 76);
  std::copy(shot.begin(), shot.end(), b.begin() + 84);
  b[103] = 0x4F;
  b[118] = 0x00;
  if (fileSize >= 128) {
    b[124] = 0xFF;
    b[125] = 0xD8;
    // A pattern that differs from block to block, so shifted data show.
    for (std::size_t i = 126; i + 2 < b.size(); ++i) {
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
    record[3] = static_cast<std::uint8_t>(n);
    d.insert(d.end(), record.begin(), record.end());
  }
  return d;
}

FakeCamera::FakeCamera(FakeSerialPort& port) {
  port.SetResponder([this](const Bytes& written, FakeSerialPort& p) { Answer(written, p); });
}

void FakeCamera::AddPicture(int number, Bytes file) {
  files_[number] = std::move(file);
  order_.push_back(number);
}

std::vector<std::string> FakeCamera::CommandsFrom(std::size_t from) const {
  if (from >= commands_.size()) return {};
  return std::vector<std::string>(commands_.begin() + static_cast<std::ptrdiff_t>(from),
                                  commands_.end());
}

Bytes FakeCamera::ReadReply(std::size_t requested) {
  if (endlessFiles_) {
    Bytes payload{0x02, 0x0C, 0x00, 0x00, 0x00, 0x10, 0x00};
    payload.resize(payload.size() + std::min(requested, maxBlock_), 0xEE);
    dataBytesSent_ += payload.size() - 7;
    return payload;
  }
  std::size_t n = std::min({requested, maxBlock_, open_.size() - position_});
  if (firstRead_ && emptyFirstBlock_) n = 0;
  firstRead_ = false;
  const std::size_t left = open_.size() - position_ - n;
  Bytes payload{0x02,
                0x0C,
                0x00,
                static_cast<std::uint8_t>(left >> 24),
                static_cast<std::uint8_t>(left >> 16),
                static_cast<std::uint8_t>(left >> 8),
                static_cast<std::uint8_t>(left)};
  // An unfinished file whose count happens to end in zero bytes still shows
  // that more follows.
  if (left != 0 && (left & 0xFFFFFFFFu) == 0) payload[3] = 0x01;
  payload.insert(payload.end(), open_.begin() + static_cast<std::ptrdiff_t>(position_),
                 open_.begin() + static_cast<std::ptrdiff_t>(position_ + n));
  position_ += n;
  dataBytesSent_ += n;
  return payload;
}

void FakeCamera::Answer(const Bytes& written, FakeSerialPort& port) {
  ++frames_;
  const Bytes frame = Unstuffed(written);
  std::string name;
  Bytes reply;
  if (frame == Bytes{0xC0, 0x85, 0x7B, 0xC1}) {
    name = "reset";
    reply = {0x85};
  } else if (frame.size() < 6) {
    name = "? " + HexText(frame);
  } else {
    const Bytes payload(frame.begin() + 2, frame.end() - 2);
    const int a = payload[0];
    const int b = payload[1];
    if (a == 0x01 && b == 0x01) {
      name = "identify";
      reply = {0x01, 0x01, 0x00};
    } else if (a == 0x01 && b == 0x02) {
      name = "disconnect";
      reply = {0x01, 0x02, 0x00};
    } else if (a == 0x02 && b == 0x02) {
      name = "selectpath";
      reply = {0x02, 0x02, 0x00};
    } else if (a == 0x03 && b == 0x02) {
      name = "status";
      reply = {0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
    } else if (a == 0x02 && b == 0x0B) {
      name = "close";
      isOpen_ = false;
      reply = {0x02, 0x0B, 0x00};
    } else if (a == 0x02 && b == 0x0F) {
      const std::string path = PathAfter(payload, 2);
      name = "query " + path;
      const int number = PictureNumberOf(path);
      if (shortQueries_ > 0) {
        --shortQueries_;
        reply = {0x02, 0x0F, 0x00};
      } else if (missing_.count(number) || !files_.count(number)) {
        reply = {0x02, 0x0F, 0xFE};
      } else {
        const auto size = static_cast<std::uint32_t>(files_[number].size());
        reply = {0x02,
                 0x0F,
                 0x00,
                 0x00,
                 static_cast<std::uint8_t>(size >> 24),
                 static_cast<std::uint8_t>(size >> 16),
                 static_cast<std::uint8_t>(size >> 8),
                 static_cast<std::uint8_t>(size)};
      }
    } else if (a == 0x02 && b == 0x0A && payload.size() >= 4) {
      const std::string path = PathAfter(payload, 4);
      name = "open " + path;
      isOpen_ = true;
      position_ = 0;
      firstRead_ = true;
      if (path == "/PIC_CAM/PIC00000/PIC_INF.PMF") {
        open_ = directorySet_ ? directory_ : MakeDirectory(order_);
        openNumber_ = -1;
      } else {
        openNumber_ = PictureNumberOf(path);
        open_ = files_.count(openNumber_) ? files_[openNumber_] : Bytes{};
      }
      reply = {0x02, 0x0A, 0x00};
    } else if (a == 0x02 && b == 0x0C && payload.size() >= 8) {
      const std::size_t requested = (static_cast<std::size_t>(payload[4]) << 24) |
                                    (static_cast<std::size_t>(payload[5]) << 16) |
                                    (static_cast<std::size_t>(payload[6]) << 8) | payload[7];
      name = "read " + std::to_string(requested);
      // Only a whole transfer is cut short; the record read of the listing is not.
      if (firstRead_ && requested == 1024 && wrongLength_[openNumber_] > 0 && open_.size() > 124) {
        --wrongLength_[openNumber_];
        open_.resize(open_.size() - 124);
      }
      if (!isOpen_) open_.clear();
      reply = ReadReply(requested);
    } else {
      name = "? " + HexText(payload);
    }
  }
  commands_.push_back(name);
  if (onCommand_) onCommand_(name, frames_);
  if (silentFrom_ > 0 && frames_ >= silentFrom_) return;
  if (!reply.empty()) port.Deliver(CameraReplyFrame(reply, kCameraSequence), replyDelay_);
}

}  // namespace tovrex::testing
