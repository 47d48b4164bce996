#pragma once
// One value for every failure of an operation, whatever failed: the camera
// link, the line to the camera, a file, the output folder, or a request that
// no copy can do. A failure is a code in a category (std::error_code) and
// carries what its message needs: the path it is about and the system's
// reason. MessageOf() turns it into the message of either language and
// ExitStatusOf() into the command line's exit status; nothing else does.

#include <string>
#include <system_error>
#include <vector>

#include "common/message_box.h"
#include "common/result_codes.h"
#include "common/texts.h"

namespace tovrex {

// The categories. Link: a result code of the camera link (1 to 10). Line:
// the line to the camera went away (the link's result 11). File: a failure
// number of common/file_errors.h. Folder: the output folder could not be
// taken for a run (FailFolderInUse: another copy holds it; or the failure
// number of taking its lock). Usage: a request no copy can do.
const std::error_category& LinkCategory();
const std::error_category& LineCategory();
const std::error_category& FileCategory();
const std::error_category& FolderCategory();
const std::error_category& UsageCategory();

struct Error {
  std::error_code code;  // none: no failure
  // The file, folder or device the failure is about; the system's reason
  // (for a usage failure, the whole text).
  std::string path;
  std::string reason;
  // A session start that timed out: the line rates (bit/s) the camera was
  // looked for at; `path` is the device.
  bool sessionStart = false;
  std::vector<int> triedRates;
  // A read that a bound ended after this many replies in a row without data.
  int emptyReplies = 0;

  explicit operator bool() const { return static_cast<bool>(code); }
  // The link's result code or the failure number; 0 for none.
  int Number() const { return code.value(); }
  bool Is(const std::error_category& category) const { return code.category() == category; }
  // The link's result `result` (a lost line included).
  bool IsLink(ResultCode result) const;
  bool operator==(const Error&) const = default;
};

// The failure of the link's result `result` (none for 0; 11 is the line's).
Error LinkError(ResultCode result);
Error FileError(int failureNumber, std::string path = {}, std::string reason = {});
Error FolderError(int failureNumber, std::string path = {}, std::string reason = {});
Error FolderInUseError(std::string folder);
Error UsageError(std::string text);

// The message box of a failure in `language`; a box with an empty text for none.
MessageRequest MessageOf(const Error& error, Language language);
// Shows the message of a failure, and nothing for none.
void ShowError(const Error& error, Language language, MessageSink& messages);

// Exit statuses of tovrex-cli, beside those of the link's results (1 to 11).
inline constexpr int kExitUsage = 64;
// verify: the folder's files differ from SHA256SUMS or from the camera.
inline constexpr int kExitDiffers = 65;
// verify: the folder has no SHA256SUMS to check against.
inline constexpr int kExitNoManifest = 66;
inline constexpr int kExitPortUnavailable = 69;
inline constexpr int kExitInternal = 70;
inline constexpr int kExitIndexIncomplete = 73;
inline constexpr int kExitOutputFolder = 74;
inline constexpr int kExitFolderInUse = 75;

// 0 for none; the result code of a link or line failure; 74 for a file or
// folder failure, 75 for a folder another copy holds; 64 for a usage failure.
int ExitStatusOf(const Error& error);

}  // namespace tovrex
