/*
 * Plays the camera's side of a session: a checked host frame is classed by its command code,
 * carried out and turned into a framed reply. Answer is the way in; it counts the frame, applies
 * the faults that replace or spoil a reply, and leaves the command itself to Execute. Open sets up
 * the file that later reads walk through block by block, and it shares one lookup with Query,
 * including a cache of one picture. A read with nothing open is still answered, with an empty last
 * block.
 */
#include "camera.h"

#include <cstdio>

namespace tovrex::emulator {

namespace {

// The most data one read reply carries, whatever the host asks for.
constexpr std::size_t kMaxBlock = 0x10000;

// Needs four bytes from `at` on; Read calls it only once the payload is known to have eight. 00 01
// 00 00 gives 65536.
std::uint32_t BigEndian32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 |
         static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

void PutBigEndian32(Bytes& to, std::size_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  to.push_back(static_cast<std::uint8_t>(v >> 24));
  to.push_back(static_cast<std::uint8_t>(v >> 16));
  to.push_back(static_cast<std::uint8_t>(v >> 8));
  to.push_back(static_cast<std::uint8_t>(v));
}

// The path carried from `from` on, without a terminating zero byte.
std::string PathIn(const Bytes& payload, std::size_t from) {
  std::string path;
  for (std::size_t i = from; i < payload.size() && payload[i] != 0x00; ++i)
    path.push_back(static_cast<char>(payload[i]));
  return path;
}

// Repeats the two command bytes in front of the FE status, with zeros for those the request lacks:
// a payload of just 02 is answered 02 00 FE.
Bytes Refusal(const Bytes& payload) {
  return {payload.empty() ? std::uint8_t{0} : payload[0],
          payload.size() < 2 ? std::uint8_t{0} : payload[1], 0xFE};
}

}  // namespace

Command CommandOf(const HostFrame& frame) {
  if (frame.reset) return Command::kReset;
  const Bytes& p = frame.payload;
  if (p.size() < 2) return Command::kUnknown;
  // High byte first, so 02 0C becomes 0x020C.
  const int code = p[0] << 8 | p[1];
  switch (code) {
    case 0x0101:
      return Command::kIdentify;
    case 0x0102:
      return Command::kDisconnect;
    case 0x0202:
      return Command::kSelectPath;
    case 0x020A:
      return Command::kOpen;
    case 0x020B:
      return Command::kClose;
    case 0x020C:
      return Command::kRead;
    case 0x020F:
      return Command::kQuery;
    case 0x0302:
      return Command::kStatus;
    default:
      return Command::kUnknown;
  }
}

Camera::Camera(const PictureStore& store, Bytes directory, Faults faults)
    : store_(store),
      directory_(std::make_shared<const Bytes>(std::move(directory))),
      faults_(std::move(faults)) {}

std::uint8_t Camera::ReplySequence(const HostFrame& frame) {
  // Host sequences are multiples of 0x22; adding 0x11 never meets one of them
  // nor a reserved byte.
  return frame.reset ? 0x11 : static_cast<std::uint8_t>(frame.sequence + 0x11);
}

Bytes Camera::Answer(const HostFrame& frame, const Bytes& wire) {
  const Command command = CommandOf(frame);
  // Counted before the faults are tried, so a frame left unanswered or echoed uses up a number
  // too.
  const int count = ++counts_[command];
  // These two faults return before Execute, so the command has no effect: an unanswered close
  // leaves the file open.
  if (Faults::Hits(faults_.no_answer, command, count)) return {};
  if (Faults::Hits(faults_.echo, command, count)) return wire;
  const Bytes payload = Execute(command, frame);
  // The command has been carried out by now and only its reply is spoiled; a host that repeats a
  // read after a bad checksum gets the following block.
  const std::uint8_t offset = Faults::Hits(faults_.bad_checksum, command, count) ? 1 : 0;
  Bytes reply = BuildReply(ReplySequence(frame), payload, offset);
  if (Faults::Hits(faults_.noise_after_end, command, count)) {
    const Bytes noise = {0x55, 0xAA, 0x0F};
    reply.insert(reply.end(), noise.begin(), noise.end());
  }
  if (command == Command::kDisconnect) disconnect_answered_ = true;
  return reply;
}

Bytes Camera::Execute(Command command, const HostFrame& frame) {
  const Bytes& p = frame.payload;
  switch (command) {
    case Command::kReset:
      return {0x85, 0x00};
    case Command::kIdentify:
      return {0x01, 0x01, 0x00};
    case Command::kDisconnect:
      open_.reset();
      return {0x01, 0x02, 0x00};
    case Command::kSelectPath:
      // The path is neither checked nor kept; open and query each bring their own.
      return {0x02, 0x02, 0x00};
    case Command::kOpen:
      // The path starts at byte 4, so five bytes are the least that can hold one character of it.
      if (p.size() < 5) return Refusal(p);
      return Open(PathIn(p, 4));
    case Command::kClose:
      open_.reset();
      return {0x02, 0x0B, 0x00, 0x00};
    case Command::kRead:
      if (p.size() != 8) return Refusal(p);
      return Read(p);
    case Command::kQuery:
      return Query(PathIn(p, 2));
    case Command::kStatus:
      return {0x03, 0x02, 0x00, 0x00, 0x00, 0x01};
    case Command::kUnknown:
      break;
  }
  // A few are worth a note; a flood of them (a test feeding noise) is not.
  if (++unknown_commands_ <= 3)
    std::fprintf(stderr, "camera-emulator: unknown command %s%s\n", Hex(p).c_str(),
                 unknown_commands_ == 3 ? " (further ones not shown)" : "");
  return Refusal(p);
}

std::shared_ptr<const Bytes> Camera::Find(const std::string& path, int& number) {
  number = -1;
  if (path == kDirectoryPath) return directory_;
  const auto picture = PictureNumberOfPath(path);
  // Tested ahead of the cache, so a picture marked missing during the session disappears even if
  // it was loaded before.
  if (!picture || faults_.missing.count(*picture) != 0) return nullptr;
  number = *picture;
  // A failed load leaves the cache null under the picture's number; the second test makes the next
  // lookup try again.
  if (cached_number_ != number || !cached_) {
    cached_.reset();
    cached_number_ = number;
    if (auto bytes = store_.Load(number))
      cached_ = std::make_shared<const Bytes>(std::move(*bytes));
  }
  return cached_;
}

Bytes Camera::Open(const std::string& path) {
  // Dropped first, so that a failed open leaves nothing open.
  open_.reset();
  int number = -1;
  auto bytes = Find(path, number);
  if (!bytes) return {0x02, 0x0A, 0x00, 0xFE};
  OpenFile file;
  // Shared with the cache: a query for another picture may replace the cached one without
  // disturbing this transfer.
  file.bytes = bytes;
  file.number = number;
  file.end = bytes->size();
  const auto wrong = faults_.wrong_length.find(number);
  if (number >= 0 && wrong != faults_.wrong_length.end() &&
      (wrong->second == 0 || short_transfers_done_[number] < wrong->second)) {
    file.short_transfer = true;
    // A picture of 1000 bytes ends at 876 here, while Query goes on reporting 1000.
    file.end = file.end >= 124 ? file.end - 124 : 0;
  }
  open_ = std::move(file);
  return {0x02, 0x0A, 0x00, 0x00};
}

Bytes Camera::Read(const Bytes& payload) {
  Bytes reply = {0x02, 0x0C, 0x00};
  ++reads_;
  if (faults_.stub_blocks_from > 0 && reads_ >= faults_.stub_blocks_from) return reply;
  if (faults_.empty_blocks_from > 0 && reads_ >= faults_.empty_blocks_from) {
    PutBigEndian32(reply, 0x10000);  // more follows, and never comes
    return reply;
  }
  if (!open_) {
    PutBigEndian32(reply, 0);  // nothing open: an empty last block
    return reply;
  }
  OpenFile& file = *open_;
  // With 100000 bytes open and no faults, a request for 0x20000 brings 65536 bytes with 34464
  // left, and the next one the last 34464 with 0 left.
  std::size_t length = std::min<std::size_t>(BigEndian32(payload, 4), kMaxBlock);
  if (faults_.max_block > 0) length = std::min(length, faults_.max_block);
  if (faults_.endless_files && file.position + length > file.end) {
    // Past the end the camera goes on sending, and always says more follows.
    const std::size_t real = file.end - std::min(file.position, file.end);
    PutBigEndian32(reply, 0x10000);
    reply.insert(reply.end(), file.bytes->begin() + static_cast<std::ptrdiff_t>(file.position),
                 file.bytes->begin() + static_cast<std::ptrdiff_t>(file.position + real));
    reply.resize(reply.size() + length - real, 0xEE);
    file.position += real;
    return reply;
  }
  // The position stays put, so the first reply is empty but reports the whole file as left, and
  // the next read starts at the beginning.
  if (file.first_read && faults_.empty_first_block) length = 0;
  file.first_read = false;
  length = std::min(length, file.end - file.position);
  const std::size_t from = file.position;
  file.position += length;
  // Header bytes 4 to 7: what is left after this block, so zero on the last one.
  PutBigEndian32(reply, file.end - file.position);
  reply.insert(reply.end(), file.bytes->begin() + static_cast<std::ptrdiff_t>(from),
               file.bytes->begin() + static_cast<std::ptrdiff_t>(file.position));
  // A short transfer counts only once its last block is built; clearing the flag keeps further
  // reads at the end from counting it again.
  if (file.position == file.end && file.short_transfer) {
    ++short_transfers_done_[file.number];
    file.short_transfer = false;
  }
  return reply;
}

Bytes Camera::Query(const std::string& path) {
  if (++queries_ <= faults_.short_queries) return {0x02, 0x0F, 0x00};
  int number = -1;
  const auto bytes = Find(path, number);
  if (!bytes) return {0x02, 0x0F, 0xFE};
  Bytes reply = {0x02, 0x0F, 0x00, 0x00};
  PutBigEndian32(reply, bytes->size());
  return reply;
}

}  // namespace tovrex::emulator
