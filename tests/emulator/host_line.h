#pragma once
// The host's end of the emulator's line in plain POSIX I/O, with a framing of
// its own kept minimal: these tests look at the emulator byte by byte.

#include <chrono>
#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace tovrex::emulator_test {

using namespace std::chrono_literals;

// C0, sequence, payload, checksum (escaped), C1.
Bytes HostFrame(std::uint8_t sequence, const Bytes& payload);

// A reply taken apart after undoing its escapes.
struct Reply {
  bool well_formed = false;  // C0 ... C1, at least four bytes, checksum right
  Bytes frame;               // unescaped, start to end byte
  std::uint8_t sequence = 0;
  Bytes payload;
};
Reply ParseReply(const Bytes& wire);

// "/PIC_CAM/PIC00000/PSN00007.PMP"
std::string PicturePath(int number);

class HostLine {
 public:
  explicit HostLine(const std::string& device);
  ~HostLine();
  HostLine(const HostLine&) = delete;
  HostLine& operator=(const HostLine&) = delete;

  void Write(const Bytes& bytes);
  // Sets the line's speed as a host's serial port does (B9600, B38400).
  void SetSpeed(unsigned speed);
  // One read of what has arrived, waiting up to `timeout` for it; empty on
  // time-out.
  Bytes ReadSome(std::chrono::milliseconds timeout);
  // Bytes until the last one is C1 and nothing follows for `settle`, or until
  // `timeout` has passed.
  Bytes ReadFrame(std::chrono::milliseconds timeout = 3s, std::chrono::milliseconds settle = 5ms);
  // Everything that arrives within `period`.
  Bytes ReadFor(std::chrono::milliseconds period);
  // True once reading reports the far end gone (end of file or EIO).
  bool WaitForHangUp(std::chrono::milliseconds timeout);

  // Sends the reset frame and takes its answer; the next command carries 00.
  Bytes Reset();
  // Sends `payload` with the next sequence byte and returns the reply bytes.
  Bytes Command(const Bytes& payload, std::chrono::milliseconds timeout = 3s,
                std::chrono::milliseconds settle = 5ms);
  // Writes `payload` with the next sequence byte without reading; returns the frame.
  Bytes Send(const Bytes& payload);
  std::uint8_t LastSequence() const { return last_sequence_; }

  // Whole-file read as the program does it: status, open, blocks until the
  // last-block mark, close; stops early at a malformed reply.
  struct FileRead {
    Bytes data;
    std::vector<Bytes> headers;  // the seven-byte header of every read reply
  };
  FileRead ReadFile(const std::string& path, bool zero_after_path, std::uint32_t block = 1024);

 private:
  int fd_ = -1;
  int index_ = 0;
  std::uint8_t last_sequence_ = 0;
  bool gone_ = false;
};

// Payload helpers.
Bytes Payload(std::initializer_list<std::uint8_t> head, const std::string& text = {},
              std::initializer_list<std::uint8_t> tail = {});

}  // namespace tovrex::emulator_test
