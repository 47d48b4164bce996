#pragma once
// The camera's command set: the payload bytes of every command frame.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/bytes.h"
#include "common/result_codes.h"
#include "link/camera_link.h"

namespace tovrex {

// Time-out of the session commands and of the close after a file.
inline constexpr std::chrono::seconds kSessionTimeout{1};
// Block lengths of ReadBlock.
inline constexpr int kBlockLength = 0x400;
inline constexpr int kRecordReadLength = 0xA0;

inline constexpr const char* kDirectoryPath = "/PIC_CAM/PIC00000/PIC_INF.PMF";

Bytes cmdIdentify();    // 01 01 "SONY     MKY-1001         1.00"
Bytes cmdDisconnect();  // 01 02
Bytes cmdSelectPath();  // 02 02 "/PIC_MD" 00
// 02 0A 00 00 path, and a terminating 00 when `terminate` (picture files).
Bytes cmdOpenFile(const std::string& path, bool terminate);
Bytes cmdCloseFile();  // 02 0B 00 00
// 02 0C 00 00 and the requested length as four bytes, most significant first.
Bytes cmdReadBlock(int length);
Bytes cmdQueryFile(const std::string& path);  // 02 0F path 00
Bytes cmdGetStatus();                         // 03 02

// The length on the line of the reply the camera normally sends to `command`
// (start, sequence byte, payload, checksum, end; escapes not counted), for the
// link's wait (CameraLink::SendCommand): a ReadBlock of n bytes gets the
// seven-byte block header and n bytes of data, a QueryFile the ten bytes that
// mean the file exists. Every other reply carries at least the command's two
// bytes and a result byte, as the query's no-such-file answer does. A reply
// that comes out shorter (the last block of a file) costs one wait slice.
std::size_t ExpectedReplyLength(const Bytes& command);

// The length on the line of the reply to a ReadBlock of `requested` bytes
// from a file of which `bytesLeft` bytes are still to come: the last block
// carries only what is left (a header alone once nothing is). Escaped bytes
// make a reply longer, never shorter.
std::size_t ExpectedBlockReplyLength(std::size_t requested, std::int64_t bytesLeft);

// "/PIC_CAM/PIC00000/PSN00" + three digits + ".PMP".
std::string PicturePath(int pictureNumber);

// The payload of a ReadBlock reply begins with a seven-byte header (its
// bytes 4 to 7 count what is left of the file) before the block's data.
inline constexpr std::size_t kBlockHeaderLength = 7;
// A QueryFile reply of ten bytes says the file exists; a shorter one does
// not, and says so when it is the no-such-file answer (02 0F FE).
inline constexpr std::size_t kFileFoundReplyLength = 10;

enum class QueryAnswer {
  Found,       // the camera has the file
  NoSuchFile,  // the camera says it has no such file
  Short,       // a short reply without the no-such-file answer
};
// What the reply `reply` to a QueryFile says.
QueryAnswer QueryFileAnswer(const Bytes& reply);

// Sends `command` over `link` with `timeout` and the reply length the camera
// normally sends to it (ExpectedReplyLength); the link's result.
ResultCode Exchange(CameraLink& link, const Bytes& command, std::chrono::seconds timeout);

}  // namespace tovrex
