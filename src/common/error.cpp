/*
 * Makes errors whose category tells where a failure arose and whose code tells which one it was.
 * MessageOf and ExitStatusOf choose the box and the exit status by category first and by number
 * second, so the functions that make errors decide, by the category they set, how a failure is
 * shown.
 */
#include "common/error.h"

#include <algorithm>

#include "common/file_errors.h"

namespace tovrex {
namespace {

// A category names itself and tells a code in English, for debug lines.
class Category final : public std::error_category {
 public:
  // The name is kept as a pointer, so it must outlive the category; the string literals used below
  // do.
  Category(const char* name, std::string (*text)(int)) : name_(name), text_(text) {}
  const char* name() const noexcept override { return name_; }
  std::string message(int code) const override { return text_(code); }

 private:
  const char* name_;
  std::string (*text_)(int);
};

std::string LinkText(int code) {
  const std::string message = LinkErrorMessage(code, Language::English);
  // Drops the first line of the message; the 2 skips the line break itself.
  return message.substr(message.find(kCrLf) + 2);
}
std::string FileText(int code) { return FileErrorText(code, Language::English); }
std::string UsageText(int) { return "a request no copy can do"; }

// "38400", "38400 or 19200", "38400, 19200 or 9600".
std::string RateList(const std::vector<int>& rates, Language language) {
  std::string list;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (i > 0) list += i + 1 == rates.size() ? Text(TextId::SpeedsOr, language) : ", ";
    list += std::to_string(rates[i]);
  }
  return list;
}

// The time-out of a session start: which device was tried, and at which
// rates; the rates not tried are suggested.
std::string SessionTimeoutText(const Error& error, Language language) {
  // Repeated rates are named once, in the order they were tried. For 38400, 19200, 38400 the text
  // names 38400 and 19200 as tried and suggests 9600.
  std::vector<int> tried;
  for (const int rate : error.triedRates) {
    if (std::find(tried.begin(), tried.end(), rate) == tried.end()) tried.push_back(rate);
  }
  std::vector<int> others;
  for (const int rate : {38400, 19200, 9600}) {
    if (std::find(tried.begin(), tried.end(), rate) == tried.end()) others.push_back(rate);
  }
  std::string text = LinkErrorMessage(ResultTimeout, language);
  text += kCrLf + Text(TextId::SessionTimeoutDevice, language) + error.path;
  // Without recorded rates there is nothing to name or suggest, so the text ends with the device.
  if (tried.empty()) return text;
  text += kCrLf;
  if (others.empty()) {
    text += FillText(Text(TextId::SessionTimeoutNoSpeed, language), {RateList(tried, language)});
  } else {
    text += FillText(Text(TextId::SessionTimeoutSpeeds, language),
                     {RateList(tried, language), RateList(others, language)});
  }
  return text;
}

// "path: reason", the place and cause of a failure as a message's second
// line shows them.
std::string Place(const Error& error) {
  // Either part may be empty; the colon appears only between two that are there.
  if (error.reason.empty()) return error.path;
  if (error.path.empty()) return error.reason;
  return error.path + ": " + error.reason;
}

}  // namespace

// Error categories are compared by address, so there must be one object of each; the static inside
// the function gives that and is built at the first call.
const std::error_category& LinkCategory() {
  static const Category category("camera link", LinkText);
  return category;
}

// Has the same texts as the link category; being a separate object is what lets a lost line be
// told apart.
const std::error_category& LineCategory() {
  static const Category category("line", LinkText);
  return category;
}

const std::error_category& FileCategory() {
  static const Category category("file", FileText);
  return category;
}

const std::error_category& FolderCategory() {
  static const Category category("output folder", FileText);
  return category;
}

const std::error_category& UsageCategory() {
  static const Category category("usage", UsageText);
  return category;
}

// Accepts both categories, so a caller need not know which of them LinkError chose for a result.
bool Error::IsLink(ResultCode result) const {
  return (Is(LinkCategory()) || Is(LineCategory())) && code.value() == result;
}

Error LinkError(ResultCode result) {
  Error error;
  // Success gives a default Error with no category set.
  if (result == ResultOk) return error;
  error.code = std::error_code(result, result == ResultLineLost ? LineCategory() : LinkCategory());
  return error;
}

Error FileError(int failureNumber, std::string path, std::string reason) {
  Error error;
  error.code = std::error_code(failureNumber, FileCategory());
  error.path = std::move(path);
  error.reason = std::move(reason);
  return error;
}

Error FolderError(int failureNumber, std::string path, std::string reason) {
  Error error = FileError(failureNumber, std::move(path), std::move(reason));
  // Path, reason and number stay as FileError set them; the new category changes the title of the
  // message box and allows the separate exit status of a folder in use.
  error.code = std::error_code(failureNumber, FolderCategory());
  return error;
}

Error FolderInUseError(std::string folder) {
  return FolderError(FailFolderInUse, std::move(folder));
}

Error UsageError(std::string text) {
  Error error;
  error.code = std::error_code(kExitUsage, UsageCategory());
  // The text travels as the reason, since the category has just one fixed sentence; MessageOf
  // shows it unchanged.
  error.reason = std::move(text);
  return error;
}

MessageRequest MessageOf(const Error& error, Language language) {
  if (!error) return {};
  const std::string& title = Text(TextId::DefaultTitle, language);
  const int number = error.Number();
  if (error.Is(LinkCategory()) || error.Is(LineCategory())) {
    std::string text = LinkErrorMessage(number, language);
    // A time-out at the session start gets its own text and takes precedence: the count of empty
    // replies is not added to it.
    if (error.sessionStart && number == ResultTimeout) {
      // Most often the wrong device or the wrong speed.
      text = SessionTimeoutText(error, language);
    } else if (error.emptyReplies > 0) {
      text += kCrLf + FillText(Text(TextId::EmptyRepliesEnded, language),
                               {std::to_string(error.emptyReplies)});
    }
    return BoxOf(text, MessageIcon::Stop);
  }
  if (error.Is(FileCategory())) {
    return BoxOf(FileErrorMessage(number, Place(error), language), MessageIcon::Exclamation,
                 MessageButtons::Ok, Text(TextId::FileErrorTitle, language));
  }
  if (error.Is(FolderCategory())) {
    // Here the folder's path follows the text directly, and a reason is not shown.
    if (number == FailFolderInUse) {
      return BoxOf(Text(TextId::FolderInUse, language) + error.path, MessageIcon::Exclamation,
                   MessageButtons::Ok, title);
    }
    // Something planted under the lock file's name is named with what to
    // do about it; otherwise the folder is what the user knows.
    const std::string place = number == FailBadFileMode
                                  ? error.path + ": " + Text(TextId::LockFileNotUsable, language)
                                  : error.path + ": " + error.reason;
    return BoxOf(FileErrorMessage(number, place, language), MessageIcon::Exclamation,
                 MessageButtons::Ok, title);
  }
  // Usage errors end up here.
  return BoxOf(error.reason, MessageIcon::Exclamation, MessageButtons::Ok, title);
}

void ShowError(const Error& error, Language language, MessageSink& messages) {
  if (error) messages.Show(MessageOf(error, language));
}

int ExitStatusOf(const Error& error) {
  if (!error) return 0;
  // The link's result number itself is the exit status.
  if (error.Is(LinkCategory()) || error.Is(LineCategory())) return error.Number();
  if (error.Is(UsageCategory())) return kExitUsage;
  if (error.Is(FolderCategory()) && error.Number() == FailFolderInUse) return kExitFolderInUse;
  // File errors and the remaining folder errors share this status.
  return kExitOutputFolder;
}

}  // namespace tovrex
