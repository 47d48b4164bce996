#pragma once
// The camera of camera-emulator, played in the test's own process on a
// FakeSerialPort: the emulator's camera answers every host frame (directory,
// picture files, query, status, open, read, close, and its faults), and this
// keeps a list of the commands it received, can hold replies back or delay
// them, and runs a step of the test at a command. The integration tests run
// the emulator itself on a pseudo-terminal.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "support/fake_serial_port.h"

namespace tovrex::emulator {
class Camera;
}

namespace tovrex::testing {

// A camera file: a valid 124-byte picture record for a JPEG stream of
// `fileSize` - 124 bytes, then that stream (FF D8, bytes from `fill`, FF D9).
// `shot` gives the six stamp bytes; quality STD, shutter 1/60, no flash.
Bytes MakeCameraFile(std::int32_t fileSize, std::uint8_t fill = 0x5A,
                     std::vector<std::uint8_t> shot = {97, 5, 23, 14, 7, 41});

// A directory file: the 1056-byte header and one 16-byte record per number.
Bytes MakeDirectory(const std::vector<int>& pictureNumbers);

class FakeCamera {
 public:
  explicit FakeCamera(FakeSerialPort& port);
  ~FakeCamera();
  FakeCamera(const FakeCamera&) = delete;
  FakeCamera& operator=(const FakeCamera&) = delete;

  // Picture `number` with the camera file `file`; the directory lists the
  // pictures in the order they were added unless SetDirectory replaces it.
  void AddPicture(int number, Bytes file);
  void SetDirectory(Bytes directory);

  // --- Faults ---
  // Blocks carry at most this many bytes, whatever the host asked for.
  void SetMaxBlock(std::size_t bytes);
  // The query for `number` answers "no such file".
  void SetMissing(int number);
  // The next `count` queries answer a short reply without that mark.
  void SetShortQueries(int count);
  // The file of `number` arrives 124 bytes short in its first `times`
  // transfers of 1024-byte blocks.
  void SetWrongLength(int number, int times);
  // The first read of every file carries no data.
  void SetEmptyFirstBlock(bool on);
  // Reads never reach the end: past the file, every block is filled with
  // 0xEE and none carries the last-block mark.
  void SetEndlessFiles(bool on);
  // Every reply arrives this long after its request (the host waits and lets
  // events run meanwhile).
  void SetReplyDelay(double seconds) { replyDelay_ = seconds; }
  // Replies cross a line of this rate (10 bits a byte) after their request
  // has: each byte arrives at the end of its slot, as from a UART.
  void SetLineRate(int bitsPerSecond) { lineRate_ = bitsPerSecond; }
  // From the host frame `index` on (counted from 1) nothing is answered.
  void SetSilentFrom(int index) { silentFrom_ = index; }
  // Runs for every host frame before it is answered, with the command name
  // (as in Commands()) and the frame's number counted from 1.
  void OnCommand(std::function<void(const std::string&, int)> step) {
    onCommand_ = std::move(step);
  }

  // --- What the host sent ---
  // "reset", "close", "identify", "selectpath", "status", "disconnect",
  // "open PATH", "query PATH", "read N" (N: requested length), or "? HEX".
  const std::vector<std::string>& Commands() const { return commands_; }
  // The commands after the first `from` ones.
  std::vector<std::string> CommandsFrom(std::size_t from) const;
  // Bytes of data the camera sent in read replies.
  std::size_t DataBytesSent() const { return dataBytesSent_; }
  // Bytes of every reply frame as sent on the line.
  std::size_t LineBytesSent() const { return lineBytesSent_; }

 private:
  class Store;
  void Answer(const Bytes& written, FakeSerialPort& port);
  // The emulator's camera as the pictures and faults stand now; made anew
  // at a session start once pictures were added.
  emulator::Camera& Camera(bool sessionStart);

  std::unique_ptr<Store> store_;
  std::unique_ptr<emulator::Camera> camera_;
  bool changed_ = true;  // pictures or the directory changed since the camera was made
  int silentFrom_ = 0;
  double replyDelay_ = 0;
  int lineRate_ = 0;
  std::function<void(const std::string&, int)> onCommand_;

  std::vector<std::string> commands_;
  std::size_t dataBytesSent_ = 0;
  std::size_t lineBytesSent_ = 0;
  int frames_ = 0;
};

}  // namespace tovrex::testing
