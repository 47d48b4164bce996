#pragma once
// The camera's command handling: one checked host frame in, the reply bytes
// out, with the faults of the command line applied.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bytes.h"
#include "faults.h"
#include "framing.h"
#include "store.h"

namespace tovrex::emulator {

Command CommandOf(const HostFrame& frame);

class Camera {
 public:
  Camera(const PictureStore& store, Bytes directory, Faults faults);

  // The wire bytes to send back; empty when the camera stays silent.
  Bytes Answer(const HostFrame& frame, const Bytes& wire);

  bool DisconnectAnswered() const { return disconnect_answered_; }
  // The faults, for a peer that changes them while it plays (the tests'
  // camera in the same process).
  Faults& MutableFaults() { return faults_; }
  // Queries answered so far (the short-query fault counts them).
  int Queries() const { return queries_; }

  // Camera reply sequence: never the request's own.
  static std::uint8_t ReplySequence(const HostFrame& frame);

 private:
  struct OpenFile {
    std::shared_ptr<const Bytes> bytes;
    std::size_t position = 0;
    std::size_t end = 0;  // the end delivered (short for a wrong-length transfer)
    int number = -1;      // picture number, -1 for the directory
    bool short_transfer = false;
    bool first_read = true;
  };

  Bytes Execute(Command command, const HostFrame& frame);
  Bytes Open(const std::string& path);
  Bytes Read(const Bytes& payload);
  Bytes Query(const std::string& path);
  // The file at `path`, or nothing when the camera has none there.
  std::shared_ptr<const Bytes> Find(const std::string& path, int& number);

  const PictureStore& store_;
  std::shared_ptr<const Bytes> directory_;
  Faults faults_;
  std::map<Command, int> counts_;
  int queries_ = 0;
  int reads_ = 0;
  std::map<int, int> short_transfers_done_;
  std::optional<OpenFile> open_;
  // The last picture loaded, kept because query and open follow each other.
  int cached_number_ = -1;
  std::shared_ptr<const Bytes> cached_;
  bool disconnect_answered_ = false;
  int unknown_commands_ = 0;
};

}  // namespace tovrex::emulator
