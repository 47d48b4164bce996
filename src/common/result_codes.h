#pragma once
// Result codes of every camera operation: 0 is success, anything else stops
// the operation that produced it.

namespace tovrex {

using ResultCode = int;

inline constexpr ResultCode ResultOk = 0;
inline constexpr ResultCode ResultTimeout = 1;
inline constexpr ResultCode ResultChecksum = 2;
inline constexpr ResultCode ResultPortError = 3;
inline constexpr ResultCode ResultFileQuery = 4;
inline constexpr ResultCode ResultLength = 5;
inline constexpr ResultCode ResultHeader = 8;
inline constexpr ResultCode ResultCancelled = 9;
inline constexpr ResultCode ResultTooManyShortReplies = 10;
// The line to the camera went away: hang-up, end of file, an I/O error, the
// device gone. Shown as the port error with a line of its own.
inline constexpr ResultCode ResultLineLost = 11;

}  // namespace tovrex
