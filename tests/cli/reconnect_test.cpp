// tovrex-cli copy --reconnect against the emulator: the line drops in the
// middle of a picture or while the pictures are listed, and a new emulator
// comes up a little later where the adapter comes back (the same path, or
// another name its by-id link leads to). The copy goes on with the picture
// that was lost (or lists the pictures anew and copies them) and ends with
// every picture as a copy without faults has it, one index entry each; a
// camera that comes back with other pictures, an adapter that does not come
// back and Ctrl-C while waiting end the run as a lost line does; without
// --reconnect a line lost while listing ends the copy with status 11.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

using testing::CliResult;
using testing::CliRunOptions;
using testing::RunCliWith;

constexpr const char* kWaiting = "Waiting for the camera to come back on ";
constexpr const char* kById = "usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0";
// Three pictures of 30000 bytes: the line drops in the middle of the second.
const std::vector<std::string> kCamera{"--pictures", "3", "--picture-size", "30000"};
constexpr const char* kDropInSecondPicture = "--drop-after=45000";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The contents of the folder's files with `extension`, sorted: names come
// from the copy time, so two copies are compared by what their files hold.
std::vector<std::string> Contents(const fs::path& folder, const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == extension) files.push_back(ReadText(e.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Where the adapter comes back.
enum class Return { SamePath, ByIdLinkToAnotherName };

constexpr const char* kGoesOnWithCell2 =
    "The camera holds the same pictures: the copy goes on with cell 2.";
constexpr const char* kListedAgain = "The pictures have been listed again: the copy goes on.";
// The camera's bytes while it is listed: about 40 for the session's start,
// 1150 for the directory, then about 220 for each picture's record.
constexpr const char* kDropInSessionStart = "--drop-after=20";
constexpr const char* kDropInDirectory = "--drop-after=600";
constexpr const char* kDropInRecords = "--drop-after=1500";

struct ReturnCase {
  const char* name;
  Return how;
  // The camera (the same after its return) and where its line drops.
  std::vector<std::string> camera = kCamera;
  const char* drop = kDropInSecondPicture;
  const char* resumed = kGoesOnWithCell2;  // what is said once the camera is back
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

class CliReconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp.Path();
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "ref");
    fs::create_directories(folder / "dev" / "serial" / "by-id");
  }
  void TearDown() override {
    second.reset();
    first.reset();
  }
  std::vector<std::string> Copy(const std::string& device, const fs::path& out,
                                std::vector<std::string> extra) {
    return With({"copy", "--device", device, "--out", out.string()}, extra);
  }
  // Runs the copy; once it says it is waiting, `comeBack` runs (a new
  // emulator, a link changed), a little later than the line was lost.
  CliResult RunWaiting(const std::vector<std::string>& arguments,
                       const std::function<void()>& comeBack) {
    CliRunOptions options;
    options.timeoutMs = 240000;
    bool cameBack = false;
    std::chrono::steady_clock::time_point seen{};
    options.whileRunning = [&](pid_t, const std::string& written) {
      if (cameBack || !comeBack || written.find(kWaiting) == std::string::npos) return;
      const auto now = std::chrono::steady_clock::now();
      if (seen == std::chrono::steady_clock::time_point{}) seen = now;
      if (now - seen < std::chrono::seconds(2)) return;
      cameBack = true;
      comeBack();
    };
    return RunCliWith(arguments, options);
  }

  testing::TempFolder temp;
  fs::path folder;
  std::unique_ptr<EmulatorProcess> first;
  std::unique_ptr<EmulatorProcess> second;
};

class CliReconnectReturn : public CliReconnect, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(CliReconnectReturn, CopyGoesOnWithTheLostPictureAndEndsAsWithoutFaults) {
  const bool byId = GetParam().how == Return::ByIdLinkToAnotherName;
  const fs::path dev = folder / "dev";
  const fs::path device = byId ? dev / "ttyUSB0" : folder / "camera";
  const std::vector<std::string>& camera = GetParam().camera;
  first =
      std::make_unique<EmulatorProcess>(With(camera, {"--link", device.string(), GetParam().drop}));
  if (byId) fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / kById);

  const CliResult r = RunWaiting(
      Copy(device.string(), folder / "out", {"--all", "--html", "--reconnect=120"}), [&] {
        if (!byId) {
          second = std::make_unique<EmulatorProcess>(With(camera, {"--link", device.string()}));
          return;
        }
        // The adapter is back as ttyUSB1; its by-id link follows it.
        second =
            std::make_unique<EmulatorProcess>(With(camera, {"--link", (dev / "ttyUSB1").string()}));
        fs::remove(dev / "serial" / "by-id" / kById);
        fs::create_symlink("../../ttyUSB1", dev / "serial" / "by-id" / kById);
      });
  ASSERT_TRUE(r.finished) << r.err;
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  ASSERT_NE(second, nullptr) << r.err;
  EXPECT_NE(r.err.find("The connection to the camera was lost"), std::string::npos) << r.err;
  const std::string back = byId ? (dev / "ttyUSB1").string() : device.string();
  EXPECT_NE(r.err.find("The camera is back on " + back), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(GetParam().resumed), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Summary: copied 3, skipped 0, failed 0"), std::string::npos) << r.out;

  // The same camera copied without faults.
  const CliResult reference =
      RunCliWith(Copy(second->Device(), folder / "ref", {"--all", "--html"}), CliRunOptions{});
  ASSERT_EQ(reference.exitStatus, 0) << reference.err;
  const std::vector<std::string> pictures = Contents(folder / "out", ".jpg");
  EXPECT_EQ(pictures.size(), 3u);
  EXPECT_TRUE(pictures == Contents(folder / "ref", ".jpg"));
  // One page and one index entry each; nothing else is left.
  EXPECT_EQ(Contents(folder / "out", ".htm").size(), 4u);
  EXPECT_EQ(Count(ReadText(folder / "out" / "DSCINDEX.htm"), "<IMG SRC="), 3u);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder / "out")) ++files;
  EXPECT_EQ(files, 7u);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliReconnectReturn,
    ::testing::Values(ReturnCase{"SamePath", Return::SamePath},
                      ReturnCase{"ByIdLinkToAnotherName", Return::ByIdLinkToAnotherName},
                      // At the line's rate, its bytes as a 16550's FIFO hands them over.
                      ReturnCase{"SamePathPacedThroughAFifo",
                                 Return::SamePath,
                                 {"--pictures", "3", "--picture-size", "8000", "--speed", "38400",
                                  "--fifo", "14"},
                                 "--drop-after=13000"},
                      ReturnCase{"ByIdLinkPacedThroughAUsbAdapter",
                                 Return::ByIdLinkToAnotherName,
                                 {"--pictures", "3", "--picture-size", "8000", "--speed", "38400",
                                  "--adapter-latency", "16"},
                                 "--drop-after=13000"},
                      // Before any picture was copied.
                      ReturnCase{"LostInTheSessionStart", Return::SamePath, kCamera,
                                 kDropInSessionStart, kListedAgain},
                      ReturnCase{"LostReadingTheDirectory", Return::SamePath, kCamera,
                                 kDropInDirectory, kListedAgain},
                      ReturnCase{"LostListingThePicturesPaced",
                                 Return::SamePath,
                                 {"--pictures", "3", "--picture-size", "8000", "--speed", "38400"},
                                 kDropInRecords,
                                 kListedAgain},
                      ReturnCase{"LostListingThePicturesByIdLink", Return::ByIdLinkToAnotherName,
                                 kCamera, kDropInRecords, kListedAgain}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  // The camera that comes back; none: nothing comes back.
  std::vector<std::string> camera;
  const char* reconnect;
  bool interrupt;  // Ctrl-C while waiting
  int exitStatus;
  const char* said;
  const char* language = "en";
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CliReconnectRefused : public CliReconnect,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliReconnectRefused, RunEndsAsALostLineAndKeepsWhatWasSaved) {
  const RefusalCase& c = GetParam();
  const fs::path device = folder / "camera";
  first = std::make_unique<EmulatorProcess>(
      With(kCamera, {"--link", device.string(), kDropInSecondPicture}));
  std::unique_ptr<testing::CliProcess> cli;
  CliRunOptions options;
  options.timeoutMs = 240000;
  bool acted = false;
  options.whileRunning = [&](pid_t pid, const std::string& written) {
    if (acted || written.find(c.language == std::string("ja") ? "に戻るのを待っています"
                                                              : kWaiting) == std::string::npos) {
      return;
    }
    acted = true;
    if (!c.camera.empty()) {
      second = std::make_unique<EmulatorProcess>(With(c.camera, {"--link", device.string()}));
    }
    if (c.interrupt) ::kill(pid, SIGINT);
  };
  const CliResult r = RunCliWith(
      Copy(device.string(), folder / "out", {"--all", "--html", c.reconnect, "--lang", c.language}),
      options);
  ASSERT_TRUE(r.finished) << r.err;
  EXPECT_TRUE(acted) << r.err;
  EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
  EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  // The first picture stays, with its page and entry; nothing of the second.
  EXPECT_EQ(Contents(folder / "out", ".jpg").size(), 1u);
  EXPECT_EQ(Count(ReadText(folder / "out" / "DSCINDEX.htm"), "<IMG SRC="), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliReconnectRefused,
    ::testing::Values(
        RefusalCase{"OtherPictures",
                    {"--pictures", "3", "--picture-size", "30000", "--numbers", "4,5,6"},
                    "--reconnect=120",
                    false,
                    11,
                    "The camera came back with other pictures: the copy is not resumed."},
        RefusalCase{"PictureDeletedOnTheCamera",
                    {"--pictures", "2", "--picture-size", "30000"},
                    "--reconnect=120",
                    false,
                    11,
                    "The camera came back with other pictures: the copy is not resumed."},
        RefusalCase{"OtherPicturesInJapanese",
                    {"--pictures", "3", "--picture-size", "20000"},
                    "--reconnect=120",
                    false,
                    11,
                    "戻ったカメラの画像が前と違うため、コピーを続けません。",
                    "ja"},
        RefusalCase{"NothingComesBack",
                    {},
                    "--reconnect=2",
                    false,
                    11,
                    "The camera did not come back within 2 s."},
        RefusalCase{"CtrlCWhileWaiting",
                    {},
                    "--reconnect=600",
                    true,
                    9,
                    "Cancelling after the current exchange..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliReconnect, LineLostAgainWhileTheCameraIsListedAfterItsReturnIsWaitedFor) {
  // The line drops in the middle of the second picture; the camera that comes
  // back drops it again while its directory is read; the third stays.
  const fs::path device = folder / "camera";
  first = std::make_unique<EmulatorProcess>(
      With(kCamera, {"--link", device.string(), kDropInSecondPicture}));
  std::unique_ptr<EmulatorProcess> third;
  CliRunOptions options;
  options.timeoutMs = 240000;
  std::chrono::steady_clock::time_point seen{};
  options.whileRunning = [&](pid_t, const std::string& written) {
    const auto now = std::chrono::steady_clock::now();
    const std::string& at = second ? "The camera is back on " : kWaiting;
    if (third || written.find(at) == std::string::npos) return;
    if (seen == std::chrono::steady_clock::time_point{}) seen = now;
    if (now - seen < std::chrono::seconds(2)) return;
    seen = {};
    if (!second) {
      second = std::make_unique<EmulatorProcess>(
          With(kCamera, {"--link", device.string(), kDropInDirectory}));
    } else {
      third = std::make_unique<EmulatorProcess>(With(kCamera, {"--link", device.string()}));
    }
  };
  const CliResult r = RunCliWith(
      Copy(device.string(), folder / "out", {"--all", "--html", "--reconnect=120"}), options);
  ASSERT_TRUE(r.finished) << r.err;
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  ASSERT_NE(third, nullptr) << r.err;
  EXPECT_EQ(Count(r.err, "The camera is back on " + device.string()), 2u) << r.err;
  EXPECT_NE(r.err.find(kGoesOnWithCell2), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Summary: copied 3, skipped 0, failed 0"), std::string::npos) << r.out;
  EXPECT_EQ(Contents(folder / "out", ".jpg").size(), 3u);
  EXPECT_EQ(Count(ReadText(folder / "out" / "DSCINDEX.htm"), "<IMG SRC="), 3u);
}

struct ListingLostCase {
  const char* name;
  const char* drop;
  const char* language;
  const char* said;
};

void PrintTo(const ListingLostCase& c, std::ostream* os) { *os << c.name; }

class CliListingLostWithoutReconnect : public CliReconnect,
                                       public ::testing::WithParamInterface<ListingLostCase> {};

TEST_P(CliListingLostWithoutReconnect, EndsWithTheLostLineAndCopiesNothing) {
  const ListingLostCase& c = GetParam();
  first = std::make_unique<EmulatorProcess>(With(kCamera, {c.drop}));
  const CliResult r = RunCliWith(
      Copy(first->Device(), folder / "out", {"--all", "--html", "--lang", c.language}), {});
  ASSERT_TRUE(r.finished) << r.err;
  EXPECT_EQ(r.exitStatus, 11) << r.err;
  EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  EXPECT_TRUE(Contents(folder / "out", ".jpg").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliListingLostWithoutReconnect,
    ::testing::Values(
        ListingLostCase{"SessionStart", kDropInSessionStart, "en",
                        "**E20**\nPort error.\nThe connection to the camera was lost: check "
                        "the cable and the adapter."},
        ListingLostCase{"Directory", kDropInDirectory, "en",
                        "The connection to the camera was lost: check the cable and the adapter."},
        ListingLostCase{"RecordsInJapanese", kDropInRecords, "ja",
                        "カメラとの接続が切れました。ケーブルとアダプタを確かめてください。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliReconnect, ValueIsSecondsAfterAnEqualsSign) {
  for (const char* bad : {"--reconnect=0", "--reconnect=x", "--reconnect=3601"}) {
    const CliResult r = RunCliWith(Copy("/dev/null", folder / "out", {"--all", bad}), {});
    EXPECT_EQ(r.exitStatus, 64) << bad;
    EXPECT_NE(r.err.find("--reconnect takes 1 to 3600 seconds"), std::string::npos) << r.err;
  }
  const CliResult help = RunCliWith({"copy", "--help"}, {});
  EXPECT_NE(help.out.find("--reconnect[=SECONDS]"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace tovrex
