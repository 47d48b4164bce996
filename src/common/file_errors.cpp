/*
 * Sorts errno values of the operating system into the program's own failure numbers with one
 * switch. Several values share a number, so the way back to errno is lost.
 */
#include "common/file_errors.h"

#include <cerrno>

namespace tovrex {

int FailureNumberFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return FailFileNotFound;
    case ENOTDIR:
      return FailPathNotFound;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return FailDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return FailPermissionDenied;
    case EEXIST:
      return FailFileAlreadyOpen;
    case ENAMETOOLONG:
    case EINVAL:
      return FailBadFileName;
    case EBADF:
      return FailBadFileNameOrNumber;
    case EISDIR:
    case ELOOP:  // a link where a file of ours belongs, refused with O_NOFOLLOW
      return FailBadFileMode;
    case ENXIO:
    case ENODEV:
      return FailDeviceUnavailable;
    case EIO:
      return FailDeviceIo;
    case EBUSY:
    case EAGAIN:
      return FailDiskNotReady;
    // A value without a case, 0 included, counts as a device I/O error, so the result is never 0.
    default:
      return FailDeviceIo;
  }
}

}  // namespace tovrex
