// The one place where a failure becomes its message and its exit status.
#include "common/error.h"

#include <gtest/gtest.h>

#include "common/file_errors.h"

namespace tovrex {
namespace {

// Runs one error of each kind through MessageOf and ExitStatusOf, so a changed title, icon or
// status shows up under the row's name.
TEST(Error, EachCategoryHasItsMessageAndExitStatus) {
  const struct {
    const char* what;
    Error error;
    std::string english;
    std::string title;
    MessageIcon icon;
    int exitStatus;
  } cases[] = {
      {"none", Error{}, "", "", MessageIcon::None, 0},
      {"link", LinkError(ResultLength), "**E20**\r\nInvalid data length.", "TOVREX",
       MessageIcon::Stop, 5},
      {"cancel", LinkError(ResultCancelled), "**E20**\r\nTerminated.", "TOVREX", MessageIcon::Stop,
       9},
      {"empty replies",
       [] {
         // The count is set on an error already built, hence the lambda inside the initializer. It
         // adds a line to the message, so the expected beginning ends in a line break, while the
         // status stays 1.
         Error e = LinkError(ResultTimeout);
         e.emptyReplies = 100;
         return e;
       }(),
       "**E20**\r\nTime out.\r\n", "TOVREX", MessageIcon::Stop, 1},
      {"file", FileError(FailDiskFull, "/out/75NE07K.jpg", "No space left on device"), "",
       "File Error", MessageIcon::Exclamation, 74},
      {"folder in use", FolderInUseError("/out"), "", "TOVREX", MessageIcon::Exclamation, 75},
      {"lock file", FolderError(FailBadFileMode, "/out/TOVREX.LCK"), "", "TOVREX",
       MessageIcon::Exclamation, 74},
      {"usage", UsageError("pages are made for JPEG pictures only"),
       "pages are made for JPEG pictures only", "TOVREX", MessageIcon::Exclamation, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MessageRequest box = MessageOf(c.error, Language::English);
    // An empty `english` leaves the text unchecked; otherwise only its beginning is compared, so a
    // row need not spell out lines that follow.
    if (!c.english.empty()) {
      EXPECT_EQ(box.text.substr(0, c.english.size()), c.english);
    }
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_EQ(ExitStatusOf(c.error), c.exitStatus);
    // An error tests true exactly when its status is not 0, so callers may test either.
    EXPECT_EQ(static_cast<bool>(c.error), c.exitStatus != 0);
  }
}

TEST(Error, AFileFailureSaysWhereAndWhyInBothLanguages) {
  const Error e = FileError(FailDiskFull, "/out/75NE07K.jpg", "No space left on device");
  for (const Language language : {Language::English, Language::Japanese}) {
    // The path and the system's reason form a second line; the reason stays in English under a
    // Japanese first line.
    EXPECT_EQ(MessageOf(e, language).text, FileErrorText(FailDiskFull, language) +
                                               "\r\n/out/75NE07K.jpg: No space left on device");
  }
  // Here the path follows the text directly, with no line break between them.
  EXPECT_EQ(MessageOf(FolderInUseError("/out"), Language::Japanese).text,
            Text(TextId::FolderInUse, Language::Japanese) + "/out");
  // No reason was passed in, so a translated text explains what is wrong with the lock file.
  EXPECT_EQ(MessageOf(FolderError(FailBadFileMode, "/out/TOVREX.LCK"), Language::English).text,
            FileErrorText(FailBadFileMode, Language::English) +
                "\r\n/out/TOVREX.LCK: " + Text(TextId::LockFileNotUsable, Language::English));
}

TEST(Error, ALostLineIsOfItsOwnCategoryWithTheLinksNumber) {
  const Error lost = LinkError(ResultLineLost);
  // A lost line has a category of its own, yet IsLink still finds it by its link result.
  EXPECT_TRUE(lost.Is(LineCategory()));
  EXPECT_TRUE(lost.IsLink(ResultLineLost));
  EXPECT_EQ(ExitStatusOf(lost), 11);
  // The port error, with a line of its own that says what went away.
  for (const Language language : {Language::English, Language::Japanese}) {
    EXPECT_EQ(MessageOf(lost, language).text, "**E20**\r\n" +
                                                  Text(TextId::LinkPortError, language) + "\r\n" +
                                                  Text(TextId::LinkLineLost, language));
  }
  EXPECT_TRUE(LinkError(ResultTimeout).Is(LinkCategory()));
  EXPECT_FALSE(LinkError(ResultOk));
  // IsLink looks at more than the number: a file error holding the very number asked for is no
  // link error.
  EXPECT_FALSE(FileError(FailDiskFull).IsLink(FailDiskFull));
}

}  // namespace
}  // namespace tovrex
