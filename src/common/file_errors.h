#pragma once
// Failure numbers of file, device and window operations. They appear in the
// file-error messages and in "File Error [n]", "Drive Check ERR (n)" and
// " COPY ERROR (n)".

namespace tovrex {

inline constexpr int FailBadFileNameOrNumber = 52;
inline constexpr int FailFileNotFound = 53;
inline constexpr int FailBadFileMode = 54;
inline constexpr int FailFileAlreadyOpen = 55;
inline constexpr int FailDeviceIo = 57;
inline constexpr int FailDiskFull = 61;
inline constexpr int FailInputPastEnd = 62;
inline constexpr int FailBadFileName = 64;
inline constexpr int FailDeviceUnavailable = 68;
inline constexpr int FailDiskNotReady = 71;
inline constexpr int FailPermissionDenied = 70;
inline constexpr int FailPathNotFound = 76;
inline constexpr int FailWindowUnloaded = 364;
// Another copy of the program holds the output folder (its lock); the
// program's own number, shown by its own text, never as "File Error [n]".
inline constexpr int FailFolderInUse = 1001;
// A link that leads out of the output folder, or to a file of another user:
// it is not read (the program's own number).
inline constexpr int FailNotOwnFile = 1002;

// Maps an errno value of the operating system to a failure number.
int FailureNumberFromErrno(int error);

}  // namespace tovrex
