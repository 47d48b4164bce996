#pragma once
// The camera's picture directory "/PIC_CAM/PIC00000/PIC_INF.PMF": a 1056-byte
// header, then one 16-byte record per picture whose fourth byte is the
// picture number. Also the reading of ReadBlock replies, which the listing
// and the download share.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "camera/cell_number.h"
#include "common/bytes.h"
#include "common/result_codes.h"
#include "link/camera_link.h"
#include "platform/event_pump.h"

namespace tovrex {

inline constexpr std::size_t kDirectoryHeaderLength = 1056;
inline constexpr std::size_t kDirectoryRecordLength = 16;
// Pictures a directory can list; the entry after the last stays empty.
inline constexpr int kMaxListedPictures = kCellCount - 1;

// The data of a ReadBlock reply: the payload after its seven-byte header
// (empty when the payload is seven bytes or shorter). Points into `reply`.
std::span<const std::uint8_t> BlockDataOf(const Bytes& reply);
// Reply bytes 6 to 9 all zero: the reply carries the file's last block. A
// reply too short to hold them is not the last.
bool IsLastBlock(const Bytes& reply);
// What reply bytes 6 to 9 of a ReadBlock reply say is left of the file after
// its block (a whole block when they say nothing). The camera counts there
// what is still to come; the program takes it only for how long the wait for
// the next block's reply is (a last block that comes out otherwise is still
// taken as it comes), never for what it reads.
std::int64_t BytesLeftAfter(const Bytes& reply);

// Bounds a read of a camera file that makes no progress: a camera that
// answers every ReadBlock with a reply carrying neither data nor the
// last-block mark would keep the read going for ever. After `limit` such
// replies in a row the read ends as a time-out; 0 sets no bound (the user
// stops such a read with the cancel button).
class EmptyReplyBound {
 public:
  explicit EmptyReplyBound(int limit) : limit_(limit) {}
  // Called after each reply with the bytes of data it carried; false when
  // the read must end.
  bool Allows(std::size_t dataBytes, bool lastBlock) {
    run_ = dataBytes > 0 || lastBlock ? 0 : run_ + 1;
    return limit_ <= 0 || run_ < limit_;
  }

 private:
  int limit_;
  int run_ = 0;
};

// The picture numbers of the joined directory data, in the directory's
// order: the number of each whole record, at most 109. A directory shorter
// than its header lists nothing. `pump` runs once per record.
std::vector<int> CutPictureDirectory(std::span<const std::uint8_t> directory, EventPump& pump);

// GetStatus, OpenFile of the directory, ReadBlock until the last block,
// CloseFile, all with `dataTimeout`. Result 0 with `numbers` filled
// (CutPictureDirectory), or the first failing command's result with `numbers`
// unchanged; a time-out too after `emptyReplyLimit` replies in a row without
// data (EmptyReplyBound). Shows nothing.
// `stalled`, when given, tells whether the bound ended the read.
ResultCode ReadPictureDirectory(CameraLink& link, std::chrono::seconds dataTimeout,
                                std::vector<int>& numbers, int emptyReplyLimit = 0,
                                bool* stalled = nullptr);

}  // namespace tovrex
