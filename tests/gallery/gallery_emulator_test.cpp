// The gallery of a folder as a user makes it: pictures copied from the
// emulator by tovrex-cli in both formats (one of them without a valid shot
// time), a JPEG from elsewhere, then tovrex-cli gallery; the page rendered in
// headless Chromium at a phone's and a desktop's width.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "gallery/test_jpeg.h"
#include "platform/folder_lock.h"
#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunCli;
using testing::Snapshot;

struct PageEntry {
  std::string href;
  std::string thumbnail;
  std::string alt;
};

std::vector<PageEntry> EntriesOf(const std::string& page) {
  std::vector<PageEntry> entries;
  const std::regex figure(
      "<li><figure><a href=\"\\.\\./([^\"]*)\"><img src=\"thumbs/([^\"]*)\"[^>]*alt=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), figure);
       it != std::sregex_iterator(); ++it) {
    entries.push_back({(*it)[1], (*it)[2], (*it)[3]});
  }
  return entries;
}

// The emulator's number of a copied picture: its record text "SONY DSC-F1
// No.nnn" (in the comment of a JPEG file at 29 + 23, in the record of a
// camera file at 52).
int NumberOf(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  const std::size_t at = file.extension() == ".pmp" ? 52 : 29 + 23;
  return std::atoi(bytes.substr(at + 15, 3).c_str());
}

std::optional<std::string> Chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(path, X_OK) == 0) return std::string(path);
  }
  return std::nullopt;
}

// The width and height in a PNG file's header.
std::pair<int, int> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto at = [&](std::size_t i) {
    return (static_cast<unsigned char>(png[i]) << 24) |
           (static_cast<unsigned char>(png[i + 1]) << 16) |
           (static_cast<unsigned char>(png[i + 2]) << 8) | static_cast<unsigned char>(png[i + 3]);
  };
  return {static_cast<int>(at(16)), static_cast<int>(at(20))};
}

// Runs Chromium headless on `page` into `png`; false when it did not end in
// time or made no picture.
bool Screenshot(const std::string& chromium, const fs::path& page, const fs::path& png, int width,
                int height) {
  testing::TempFolder profile;
  std::vector<std::string> args = {
      chromium,
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--user-data-dir=" + profile.String(),
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--screenshot=" + png.string(),
      "file://" + page.string()};
  // The page is this test's own, read from a private profile with the
  // network off: the browser's sandbox is left out, as it cannot be had by
  // root nor by anyone inside a chroot (no user namespaces there).
  args.insert(args.begin() + 1, "--no-sandbox");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(-pid, SIGKILL);  // helpers it may have left
  return fs::exists(png);
}

class GalleryOfCopiedPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp.Path();
    out = root / "out";
    fs::create_directories(root / "dump");
    fs::create_directories(root / "store");
    // Four pictures from the emulator, as JPEG files and as camera files.
    {
      EmulatorProcess emulator({"--pictures", "4", "--dump", (root / "dump").string()});
      const testing::CliResult jpeg =
          RunCli({"copy", "--device", emulator.Device(), "--all", "--out", out.string()});
      ASSERT_EQ(jpeg.exitStatus, 0) << jpeg.err;
      const testing::CliResult camera =
          RunCli({"copy", "--device", emulator.Device(), "--all", "--format", "camera", "--out",
                  (out / "camera").string()});
      ASSERT_EQ(camera.exitStatus, 0) << camera.err;
    }
    // One picture whose record gives no real shot time (month 13), copied with
    // --gallery.
    std::string file = ReadBytes(root / "dump/PSN00001.PMP");
    ASSERT_GT(file.size(), 124u);
    file[77] = 13;
    file[52 + 15] = '9';  // "No.901"
    file[52 + 16] = '0';
    testing::WriteBytes((root / "store/PSN00009.PMP").string(), file);
    {
      EmulatorProcess emulator({"--store", (root / "store").string()});
      copyWithGallery = RunCli(
          {"copy", "--device", emulator.Device(), "--all", "--out", out.string(), "--gallery"});
      ASSERT_EQ(copyWithGallery.exitStatus, 0) << copyWithGallery.err;
    }
    // A JPEG from elsewhere.
    testing::WriteBytes((out / "holiday.jpg").string(), testing::MakeJpeg(1024, 768));
  }

  testing::TempFolder temp;
  fs::path root;
  fs::path out;
  testing::CliResult copyWithGallery;
};

TEST_F(GalleryOfCopiedPictures, OrderEntriesAltTextsThumbnailsAndTheRenderedPage) {
  // copy --gallery built it at the end of its run and said where.
  EXPECT_NE(copyWithGallery.out.find("Gallery: " + (out / "gallery/index.html").string() + "\n"),
            std::string::npos)
      << copyWithGallery.out;
  EXPECT_NE(copyWithGallery.out.find("9 pictures, 9 thumbnails made, 0 thumbnails removed"),
            std::string::npos)
      << copyWithGallery.out;

  const testing::CliResult built = RunCli({"gallery", "--out", out.string()});
  ASSERT_EQ(built.exitStatus, 0) << built.err;
  EXPECT_EQ(built.out, "Gallery: " + (out / "gallery/index.html").string() +
                           "\n10 pictures, 1 thumbnails made, 0 thumbnails removed\n");
  EXPECT_TRUE(built.err.empty()) << built.err;

  // Which file holds which of the emulator's pictures.
  std::map<int, std::string> jpegOf;
  std::map<int, std::string> cameraOf;
  std::string noTime;
  for (const auto& e : fs::directory_iterator(out)) {
    if (e.path().extension() != ".jpg" || e.path().filename() == "holiday.jpg") continue;
    const int n = NumberOf(e.path());
    if (n == 901) {
      noTime = e.path().filename();
    } else {
      jpegOf[n] = e.path().filename();
    }
  }
  for (const auto& e : fs::directory_iterator(out / "camera")) {
    cameraOf[NumberOf(e.path())] = "camera/" + e.path().filename().string();
  }
  ASSERT_EQ(jpegOf.size(), 4u);
  ASSERT_EQ(cameraOf.size(), 4u);
  ASSERT_FALSE(noTime.empty());

  // By shot time (a picture's two files in the same second, by path), then
  // those without a valid time by name.
  std::vector<std::string> expected;
  for (int n = 1; n <= 4; ++n) {
    expected.push_back(jpegOf[n]);
    expected.push_back(cameraOf[n]);
  }
  expected.push_back(noTime < "holiday.jpg" ? noTime : "holiday.jpg");
  expected.push_back(noTime < "holiday.jpg" ? "holiday.jpg" : noTime);
  const std::string page = ReadBytes(out / "gallery/index.html");
  const std::vector<PageEntry> entries = EntriesOf(page);
  std::vector<std::string> order;
  for (const PageEntry& e : entries) order.push_back(e.href);
  EXPECT_EQ(order, expected);

  // The emulator's second picture: 25 May 1997 18:33:55, economy, 1/250, no flash.
  for (const PageEntry& e : entries) {
    if (e.href == jpegOf[2]) {
      EXPECT_EQ(e.alt, "Picture " + jpegOf[2] +
                           ", taken on Sunday, 25 May 1997 at 18:33:55, economy quality, shutter "
                           "1/250 second, flash off, text “SONY DSC-F1 No.002”, picture number 2.");
    } else if (e.href == cameraOf[2]) {
      EXPECT_EQ(e.alt, "Picture " + cameraOf[2] +
                           ", taken on Sunday, 25 May 1997 at 18:33:55, economy quality, shutter "
                           "1/250 second, flash off, text “SONY DSC-F1 No.002”.");
    } else if (e.href == "holiday.jpg") {
      EXPECT_EQ(e.alt, "Picture holiday.jpg.");
    } else if (e.href == noTime) {
      EXPECT_EQ(e.alt.rfind("Picture " + noTime + ", no valid shot time, ", 0), 0u) << e.alt;
      EXPECT_NE(e.alt.find("text “SONY DSC-F1 No.901”"), std::string::npos) << e.alt;
    } else {
      EXPECT_NE(e.alt.find(", taken on "), std::string::npos) << e.alt;
    }
  }
  EXPECT_NE(page.find("<h2><time datetime=\"1997-05-25\">Sunday, 25 May 1997</time></h2>"),
            std::string::npos);
  EXPECT_NE(page.find("<h2>Without a shot time</h2>"), std::string::npos);

  // Real JPEG thumbnails, long side 240; pictures 1 and 3 are turned (left,
  // right) and stand upright.
  for (const PageEntry& e : entries) {
    const testing::DecodedJpeg d =
        testing::DecodeJpeg(ReadBytes(out / "gallery/thumbs" / e.thumbnail));
    ASSERT_TRUE(d.ok) << e.href;
    const bool upright = e.href == jpegOf[1] || e.href == cameraOf[1] || e.href == jpegOf[3] ||
                         e.href == cameraOf[3] || e.href == noTime;
    EXPECT_EQ(d.width, upright ? 180 : 240) << e.href;
    EXPECT_EQ(d.height, upright ? 240 : 180) << e.href;
  }

  // Rendered at a phone's and a desktop's width.
  const std::optional<std::string> chromium = Chromium();
  if (!chromium) GTEST_SKIP() << "chromium is not installed (scripts/setup test installs it)";
  for (const auto& [name, width, height] :
       {std::tuple{"phone", 390, 844}, std::tuple{"desktop", 1280, 900}}) {
    const fs::path png = root / (std::string(name) + ".png");
    ASSERT_TRUE(Screenshot(*chromium, out / "gallery/index.html", png, width, height)) << name;
    const std::string bytes = ReadBytes(png);
    EXPECT_EQ(PngSize(bytes), (std::pair{width, height})) << name;
    // A page with its pictures drawn, not a blank one.
    EXPECT_GT(bytes.size(), 30000u) << name;
    if (const char* keep = std::getenv("TOVREX_GALLERY_SCREENSHOTS")) {
      fs::copy_file(png, fs::path(keep) / png.filename(), fs::copy_options::overwrite_existing);
    }
  }
}

TEST_F(GalleryOfCopiedPictures, RebuiltTwiceTheSameAndARemovedPictureLeaves) {
  ASSERT_EQ(RunCli({"gallery", "--out", out.string()}).exitStatus, 0);
  const auto first = Snapshot(out / "gallery");
  const testing::CliResult again = RunCli({"gallery", "--out", out.string()});
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_NE(again.out.find("10 pictures, 0 thumbnails made, 0 thumbnails removed"),
            std::string::npos);
  EXPECT_EQ(Snapshot(out / "gallery"), first);

  std::vector<PageEntry> entries = EntriesOf(ReadBytes(out / "gallery/index.html"));
  ASSERT_EQ(entries.size(), 10u);
  const PageEntry gone = entries[1];  // the camera file of the first picture
  ASSERT_EQ(gone.href.rfind("camera/", 0), 0u);
  fs::remove(out / gone.href);
  const testing::CliResult after = RunCli({"gallery", "--out", out.string()});
  ASSERT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_NE(after.out.find("9 pictures, 0 thumbnails made, 1 thumbnails removed"),
            std::string::npos);
  entries = EntriesOf(ReadBytes(out / "gallery/index.html"));
  EXPECT_EQ(entries.size(), 9u);
  for (const PageEntry& e : entries) EXPECT_NE(e.href, gone.href);
  EXPECT_FALSE(fs::exists(out / "gallery/thumbs" / gone.thumbnail));
  // The others' thumbnails are the same files.
  for (const PageEntry& e : entries) {
    EXPECT_EQ(ReadBytes(out / "gallery/thumbs" / e.thumbnail), first.at("thumbs/" + e.thumbnail));
  }
}

TEST(GalleryCommand, AFolderThatCannotBeUsedExits74AndAFolderInUse75) {
  testing::TempFolder temp;
  const testing::CliResult missing = RunCli({"gallery", "--out", temp / "missing"});
  EXPECT_EQ(missing.exitStatus, 74);
  EXPECT_NE(missing.err.find("The gallery could not be written: "), std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(temp / "missing"));

  // A copy holds the folder: the gallery waits for it a little, then gives up.
  FolderLock copy;
  ASSERT_TRUE(copy.Acquire(temp.String()));
  const testing::CliResult inUse = RunCli({"gallery", "--out", temp.String()});
  EXPECT_EQ(inUse.exitStatus, 75);
  EXPECT_NE(inUse.err.find("The output folder is in use by another copy."), std::string::npos)
      << inUse.err;
  EXPECT_FALSE(fs::exists(temp / "gallery"));
}

}  // namespace
}  // namespace tovrex
