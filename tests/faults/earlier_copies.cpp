/*
 * Fills a folder with the files of earlier runs, keeps their exact bytes in memory, and later
 * compares the folder with them. Look checks the kept files first, then sorts the other names it
 * finds, and last cuts the known head and rest off the index page, so that only inserted lines
 * remain to be counted. Pictures are gathered before pages and entries are judged, because both
 * must belong to a new picture. What is wrong in any case fails the running test at once; the rest
 * is returned in FolderGain for the caller to judge.
 */
#include "faults/earlier_copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "common/settings.h"
#include "faults/fault_disk.h"
#include "photoindex/index_lines.h"
#include "photoindex/picture_page.h"
#include "pictures/picture_journal.h"
#include "pictures/shot_time.h"
#include "platform/folder_lock.h"
#include "settings/settings_file.h"

namespace tovrex::faults {
namespace {

namespace fs = std::filesystem;

const std::string kCrLf = "\r\n";
// Only the start of the line is compared, since the date after it differs from run to run.
const std::string kSeparatorStart = "<P ALIGN=\"CENTER\"><HR></P><!-- Copy Date=";

// Names the program never makes (month "0" does not exist), so they cannot
// collide with the pictures of a case.
const char* const kEarlierJpeg = "7000000.jpg";
const char* const kEarlierCameraFile = "7000001.pmp";

// Number 1 gives "No.101" and a last field of "001".
std::string InfoText(int number) {
  return "97/05/23(14:07:41) STD SONY DSC-F1 No." + std::to_string(100 + number) +
         " EDIT:97/05/24(09:00:00)NORMAL   1/60   Flash-OFF 00" + std::to_string(number);
}

// Whether the file `path` carries the shot time of `infoText` (a text
// without one needs none).
bool DatedByShotTime(const std::string& path, const std::string& infoText) {
  const std::optional<PictureRecord> record = ParseInfoText(infoText);
  const std::optional<LocalDateTime> shot = record ? ShotTime(*record) : std::nullopt;
  if (!shot) return true;
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so May 1997 is 97 and 4.
  parts.tm_year = shot->year - 1900;
  parts.tm_mon = shot->month - 1;
  parts.tm_mday = shot->day;
  parts.tm_hour = shot->hour;
  parts.tm_min = shot->minute;
  parts.tm_sec = shot->second;
  // Lets mktime work out whether summer time was in force; a fixed 0 could put the result an hour
  // off.
  parts.tm_isdst = -1;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_mtime == std::mktime(&parts);
}

// Steps of 7 wrap around within a byte and repeat only after 256 bytes, so a block that is moved
// or cut short rarely passes for the right one.
std::string Pattern(std::size_t size, char start) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(start + i * 7);
  return bytes;
}

// The lines between the body tag and the page's end that an update added:
// entries of the new pictures and separators (an empty line, then the
// separator line). Anything else fails the test.
void CountInsertions(const std::string& lines, const std::set<std::string>& newPictures,
                     FolderGain& gain, std::set<std::string>& listed) {
  std::vector<std::string> split;
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find(kCrLf, start);
    if (end == std::string::npos) {
      // Stops before anything is counted, as the lines can no longer be told apart with certainty.
      ADD_FAILURE() << "an inserted line without CR LF: " << lines.substr(start);
      return;
    }
    split.push_back(lines.substr(start, end - start));
    start = end + 2;
  }
  // The groups are the page linked to, the image's source and the name shown; the last two must
  // agree, and the first must be the page name derived from them.
  static const std::regex entry(
      "<P>.* <A HREF=\"(.*)\"><IMG SRC=\"(.*)\" WIDTH =128 HEIGHT =96> "
      "(.*)</A></P>");
  for (std::size_t i = 0; i < split.size(); ++i) {
    std::smatch m;
    // A separator takes two lines, so the index moves on once more. An empty line with no
    // separator after it matches neither form and fails the test.
    if (split[i].empty() && i + 1 < split.size() && split[i + 1].rfind(kSeparatorStart, 0) == 0) {
      ++gain.separators;
      ++i;
    } else if (std::regex_match(split[i], m, entry)) {
      ++gain.entries;
      EXPECT_EQ(m[2].str(), m[3].str());
      EXPECT_EQ(m[1].str(), PageNameOf(m[2].str()));
      EXPECT_TRUE(newPictures.count(m[2].str())) << "an entry of no new picture: " << split[i];
      EXPECT_TRUE(listed.insert(m[2].str()).second) << "a second entry of " << m[2].str();
    } else {
      ADD_FAILURE() << "an inserted line that is neither entry nor separator: " << split[i];
    }
  }
}

// Whether `bytes` is a whole copy of a camera file: the same bytes, or the
// JPEG form of them (its own 126-byte header, the rest unchanged).
bool WholeCopyOf(const std::string& bytes, const std::string& camera, bool jpeg) {
  // The JPEG form replaces the header and adds nothing, so both forms have the camera file's size.
  if (bytes.size() != camera.size()) return false;
  if (!jpeg) return bytes == camera;
  // The size is tested first because comparing from an offset beyond the end would throw. Of the
  // new header only the opening markers and the "SHOT:" mark are looked at.
  return bytes.size() > 126 && bytes.compare(0, 4, "\xFF\xD8\xFF\xE0") == 0 &&
         bytes.compare(24, 5, "SHOT:") == 0 &&
         bytes.compare(126, std::string::npos, camera, 126) == 0;
}

}  // namespace

// A file that cannot be opened reads as empty, so Look tests separately whether the earlier files
// exist.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so a write that fails only then still shows in the check below.
  // That check leaves this function alone; the caller carries on.
  out.close();
  ASSERT_TRUE(out) << "cannot write " << path;
}

EarlierCopies::EarlierCopies(std::string folder, std::size_t ownText) : folder_(std::move(folder)) {
  files_[kEarlierJpeg] = "\xFF\xD8\xFF\xE0" + Pattern(3996, 'a');
  files_[kEarlierCameraFile] = Pattern(3000, 'p');
  files_[PageNameOf(kEarlierJpeg)] = PicturePageText(kEarlierJpeg, ParseInfoText(InfoText(1)));
  files_[PageNameOf(kEarlierCameraFile)] =
      PicturePageText(kEarlierCameraFile, ParseInfoText(InfoText(2)));
  Settings settings;
  settings.PortNumber = 3;
  settings.SpeedIndex = 0;
  settings.UiLanguage = 0;
  settings.OutputFolder = folder_;
  settings.WindowLeft = 1500;
  settings.WindowTop = 2250;
  // The settings file is kept with the others, so a run that rewrites it with different bytes
  // fails Look.
  files_[SettingsName()] = FormatSettingsFile(settings);

  indexHead_ = "<HTML>" + kCrLf + "<HEAD>" + kCrLf + "<TITLE>My trips</TITLE>" + kCrLf + "</HEAD>" +
               kCrLf + kBodyTagLine + kCrLf;
  // The leading CR LF is the empty line that belongs to the separator. New lines are expected
  // between the head and this text, which lets Look find both unbroken.
  indexRest_ = kCrLf + IndexSeparatorLine({1997, 3, 1, 14, 5, 9}) + kCrLf +
               IndexEntryLine(kEarlierCameraFile, ParseInfoText(InfoText(2))) + kCrLf +
               IndexEntryLine(kEarlierJpeg, ParseInfoText(InfoText(1))) + kCrLf;
  // `ownText` is measured against all of the rest, entries included, so 0 adds no line and 4000
  // stops at the first line that reaches 4000 bytes. The bytes outside ASCII would show a change
  // of encoding.
  for (int i = 0; indexRest_.size() < ownText; ++i) {
    indexRest_ +=
        "<P>Written by hand, line " + std::to_string(i) + ": \x93\xfa\x96\x7b</P>" + kCrLf;
  }
  indexRest_ += "</BODY>" + kCrLf + "</HTML>" + kCrLf;
  indexPage_ = indexHead_ + indexRest_;

  for (const auto& [name, bytes] : files_) WriteWholeFile(folder_ + "/" + name, bytes);
  WriteWholeFile(folder_ + "/" + kIndexPageName, indexPage_);
}

FolderGain EarlierCopies::Look(const std::vector<std::string>& cameraFiles) const {
  FolderGain gain;
  for (const auto& [name, bytes] : files_) {
    const std::string path = folder_ + "/" + name;
    EXPECT_TRUE(fs::exists(path)) << name << " was lost";
    EXPECT_TRUE(ReadWholeFile(path) == bytes) << name << " was changed";
  }

  std::vector<std::string> cameras;
  for (const std::string& dumps : cameraFiles) {
    for (const auto& e : fs::directory_iterator(dumps)) cameras.push_back(ReadWholeFile(e.path()));
  }

  static const std::regex pictureName(
      "[0-9][0-9A-C][0-9A-V][0-9A-N][0-5][0-9][0-9A-U](-[0-9]+)?\\."
      "(jpg|pmp)");
  std::set<std::string> newPictures;
  std::map<std::string, std::string> infoOf;  // of the new JPEG pictures
  std::vector<std::string> pages;
  bool newPageLeft = false;
  for (const auto& e : fs::directory_iterator(folder_)) {
    const std::string name = e.path().filename().string();
    // The earlier pictures' names fit the pattern above too, so they must be passed over before it
    // is tried. The old index page is judged further down.
    if (files_.count(name) || name == kIndexPageName || name == kIndexOldName ||
        name == kFillerName) {
      continue;
    }
    if (name == kIndexNewName) {
      newPageLeft = true;
    } else if (name == kFolderLockName) {
      gain.lockLeft = true;
    } else if (name == kJournalName) {
      gain.journalLeft = true;
    } else if (std::regex_match(name, pictureName)) {
      const std::string bytes = ReadWholeFile(e.path());
      const bool jpeg = name.ends_with(".jpg");
      bool whole = false;
      // Matching any one camera file is enough, whatever name the picture was given.
      for (const std::string& camera : cameras) whole = whole || WholeCopyOf(bytes, camera, jpeg);
      EXPECT_TRUE(whole) << "a partial picture was left: " << name << " (" << bytes.size()
                         << " bytes)";
      // A partial picture is entered as well, so its page and entry are not reported as strays on
      // top.
      newPictures.insert(name);
      // A JPEG file carries its information text in its comment.
      if (jpeg && bytes.size() >= 123) {
        // The text starts behind the five-byte mark at 24, thus at 29, and its 94 bytes end at
        // 123, the size required above.
        const std::string info = bytes.substr(29, 94);
        infoOf[name] = info;
        if (!DatedByShotTime(e.path().string(), info)) gain.undated.push_back(name);
      }
    } else if (name.ends_with(".htm")) {
      pages.push_back(name);
    } else {
      ADD_FAILURE() << "a file was left behind: " << name;
    }
  }
  gain.pictures = static_cast<int>(newPictures.size());
  std::set<std::string> withPage;
  for (const std::string& page : pages) {
    bool ofNewPicture = false;
    for (const std::string& picture : newPictures) {
      if (PageNameOf(picture) != page) continue;
      ofNewPicture = true;
      // An empty page is the claim of a page not yet written.
      const std::string text = ReadWholeFile(folder_ + "/" + page);
      EXPECT_TRUE(text.empty() ||
                  (text.rfind("<HTML>\r\n<HEAD>\r\n<TITLE>", 0) == 0 &&
                   text.find("<IMG SRC=\"" + picture + "\" WIDTH =640") != std::string::npos &&
                   text.ends_with("</BODY>\r\n</HTML>\r\n")))
          << "a page that is not the picture's: " << page;
      // An empty page counts in `pages` but not here, so its picture is still reported as
      // incomplete.
      if (!text.empty()) withPage.insert(picture);
      // Only JPEG pictures have an entry in `infoOf`, so the page of a camera file is not held to
      // a shot time.
      const auto info = infoOf.find(picture);
      if (!text.empty() && info != infoOf.end() &&
          !DatedByShotTime(folder_ + "/" + page, info->second)) {
        gain.undated.push_back(page);
      }
    }
    EXPECT_TRUE(ofNewPicture) << "a page of no new picture: " << page;
    if (ofNewPicture) ++gain.pages;
  }

  std::set<std::string> listed;
  // Must run after `listed` is filled. On the early return below it is still empty, so every new
  // picture is reported.
  const auto incomplete = [&] {
    for (const std::string& picture : newPictures) {
      if (!withPage.count(picture) || !listed.count(picture)) gain.incomplete.push_back(picture);
    }
  };

  const bool page = fs::exists(folder_ + "/" + kIndexPageName);
  const bool old = fs::exists(folder_ + "/" + kIndexOldName);
  gain.index = page ? IndexPlace::Page : IndexPlace::Aside;
  if (page) {
    EXPECT_FALSE(old) << kIndexOldName << " was left beside the index page";
    EXPECT_FALSE(newPageLeft) << kIndexNewName << " was left beside the index page";
  } else {
    EXPECT_TRUE(old) << "the index page was lost";
    if (!old) {
      incomplete();
      return gain;
    }
  }
  const std::string text = ReadWholeFile(folder_ + "/" + (page ? kIndexPageName : kIndexOldName));
  // The size comes first: in a shorter text, head and rest could overlap and the subtraction could
  // wrap around.
  const bool framed =
      text.size() >= indexPage_.size() && text.compare(0, indexHead_.size(), indexHead_) == 0 &&
      text.compare(text.size() - indexRest_.size(), std::string::npos, indexRest_) == 0;
  EXPECT_TRUE(framed) << "the index page lost or changed its earlier lines";
  if (framed) {
    // What the page has grown by lies right behind the head: a page of 5000 bytes that is now 5300
    // gives 300 bytes to examine.
    CountInsertions(text.substr(indexHead_.size(), text.size() - indexPage_.size()), newPictures,
                    gain, listed);
  }
  incomplete();
  return gain;
}

}  // namespace tovrex::faults
