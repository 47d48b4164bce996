#pragma once
// A camera played on a FakeSerialPort: it answers every host frame the way
// the camera does (directory, picture files, query, status, open, read,
// close), keeps a list of the commands it received, and can be told to fail
// in the ways the tests need. For the picture layers' unit tests; the
// integration tests use camera-emulator instead.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "support/fake_serial_port.h"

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

  // Picture `number` with the camera file `file`; the directory lists the
  // pictures in the order they were added unless SetDirectory replaces it.
  void AddPicture(int number, Bytes file);
  void SetDirectory(Bytes directory) {
    directory_ = std::move(directory);
    directorySet_ = true;
  }

  // --- Faults ---
  // Blocks carry at most this many bytes, whatever the host asked for.
  void SetMaxBlock(std::size_t bytes) { maxBlock_ = bytes; }
  // The query for `number` answers "no such file".
  void SetMissing(int number) { missing_.insert(number); }
  // The first `count` queries answer a short reply without that mark.
  void SetShortQueries(int count) { shortQueries_ = count; }
  // The file of `number` arrives 124 bytes short in its first `times`
  // transfers of 1024-byte blocks.
  void SetWrongLength(int number, int times) { wrongLength_[number] = times; }
  // The first read of every file carries no data.
  void SetEmptyFirstBlock(bool on) { emptyFirstBlock_ = on; }
  // Reads never reach the end: past the file, every block is filled with
  // 0xEE and none carries the last-block mark.
  void SetEndlessFiles(bool on) { endlessFiles_ = on; }
  // Every reply arrives this long after its request (the host waits and lets
  // events run meanwhile).
  void SetReplyDelay(double seconds) { replyDelay_ = seconds; }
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

 private:
  void Answer(const Bytes& written, FakeSerialPort& port);
  Bytes ReadReply(std::size_t requested);

  std::map<int, Bytes> files_;
  std::vector<int> order_;
  Bytes directory_;
  bool directorySet_ = false;
  std::size_t maxBlock_ = 1024;
  std::set<int> missing_;
  int shortQueries_ = 0;
  std::map<int, int> wrongLength_;
  bool emptyFirstBlock_ = false;
  bool endlessFiles_ = false;
  int silentFrom_ = 0;
  double replyDelay_ = 0;
  std::function<void(const std::string&, int)> onCommand_;

  // The open file.
  Bytes open_;
  int openNumber_ = -1;
  std::size_t position_ = 0;
  bool firstRead_ = false;
  bool isOpen_ = false;

  std::vector<std::string> commands_;
  std::size_t dataBytesSent_ = 0;
  int frames_ = 0;
};

}  // namespace tovrex::testing
