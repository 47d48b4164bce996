// tovrex-cli copy keeps the system awake while it copies: a logind sleep
// block (what "sleep", who "TOVREX", mode "block") from the start of the run
// to its end, let go whether the run completes, is cancelled or loses the
// camera; nothing and no error where there is no bus; a list takes none.
// Against logind's mock on a bus of the test's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/emulator_process.h"
#include "support/private_bus.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

using testing::CliResult;
using testing::CliRunOptions;
using testing::Inhibitor;
using testing::PrivateBus;

// Only Interrupted changes what the test itself does, by sending SIGINT. LineLost is brought about
// by the emulator's arguments, and the other two runs simply complete.
enum class CopyEnd { AllCopied, TwoChosen, Interrupted, LineLost };

struct BlockCase {
  const char* name;
  CopyEnd end;
  std::vector<std::string> emulator;
  std::vector<std::string> copy;  // after "copy --device D --out O"
  int exitStatus;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class CliSleepBlock : public ::testing::TestWithParam<BlockCase> {
 protected:
  // A skip in SetUp also keeps the test body from running, so a machine without a bus daemon or
  // the mock reports skipped tests instead of failures.
  void SetUp() override {
    if (!bus.Ready()) GTEST_SKIP() << bus.Reason();
    if (!bus.StartMock("logind", "org.freedesktop.login1")) GTEST_SKIP() << bus.Reason();
    fs::create_directories(temp.Path() / "out");
  }
  // Both addresses lead to the test's own bus, so the program under test does not take a block
  // from the logind of the machine it runs on.
  CliRunOptions Options() const {
    CliRunOptions options;
    options.environment["DBUS_SYSTEM_BUS_ADDRESS"] = bus.Address();
    options.environment["DBUS_SESSION_BUS_ADDRESS"] = bus.Address();
    return options;
  }
  std::vector<std::string> Copy(const EmulatorProcess& emulator,
                                const std::vector<std::string>& extra) const {
    std::vector<std::string> a{"copy", "--device", emulator.Device(), "--out",
                               (temp.Path() / "out").string()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  PrivateBus bus;
  testing::TempFolder temp;
};

TEST_P(CliSleepBlock, HeldWhileTheCopyRunsAndLetGoAtItsEnd) {
  const BlockCase& c = GetParam();
  EmulatorProcess emulator(c.emulator);
  CliRunOptions options = Options();
  std::vector<Inhibitor> whileCopying;
  bool interrupted = false;
  options.whileRunning = [&](pid_t pid, const std::string& written) {
    // Asks the mock only once copying has shown up in the output, and stops asking as soon as a
    // block has been seen. An empty answer is asked for again at the next call.
    if (!whileCopying.empty() || written.find("Copying") == std::string::npos) return;
    // The list is taken before the signal is sent; after SIGINT the program may already have let
    // go of the block.
    whileCopying = bus.Inhibitors();
    if (c.end == CopyEnd::Interrupted && !interrupted) {
      interrupted = true;
      ::kill(pid, SIGINT);
    }
  };
  const CliResult r = testing::RunCliWith(Copy(emulator, c.copy), options);
  EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out << r.err;

  ASSERT_EQ(whileCopying.size(), 1u) << "one block while the pictures came";
  EXPECT_EQ(whileCopying[0].what, "sleep");
  EXPECT_EQ(whileCopying[0].who, "TOVREX");
  EXPECT_EQ(whileCopying[0].mode, "block");
  EXPECT_NE(whileCopying[0].why.find("TOVREX"), std::string::npos) << whileCopying[0].why;
  // Waits instead of looking once, because the release may reach the mock a little after the
  // process has ended.
  EXPECT_TRUE(bus.WaitForInhibitors(0)) << "let go at the end";
  // One call for the whole run: the block is not taken anew for each picture.
  EXPECT_EQ(bus.CallsOf("Inhibit").size(), 1u);
  // Nothing about the bus reaches the user.
  EXPECT_EQ(r.err.find("D-Bus"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CliSleepBlock,
    ::testing::Values(BlockCase{"AllCopied",
                                CopyEnd::AllCopied,
                                {"--pictures", "2", "--picture-size", "6000", "--speed", "38400"},
                                {"--all"},
                                0},
                      BlockCase{"TwoChosen",
                                CopyEnd::TwoChosen,
                                {"--pictures", "4", "--picture-size", "6000", "--speed", "38400"},
                                {"--select", "2,4"},
                                0},
                      BlockCase{"Interrupted",
                                CopyEnd::Interrupted,
                                {"--pictures", "2", "--picture-size", "30000", "--speed", "38400"},
                                {"--all"},
                                9},
                      BlockCase{"LineLost",
                                CopyEnd::LineLost,
                                {"--pictures", "2", "--picture-size", "30000", "--speed", "38400",
                                 "--drop-after", "10000"},
                                {"--all"},
                                11}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// A plain test on the parameterised fixture: it shares the bus set-up but has no parameter, so it
// must not call GetParam().
TEST_F(CliSleepBlock, AListTakesNoBlock) {
  EmulatorProcess emulator({"--pictures", "2"});
  const CliResult r = testing::RunCliWith({"list", "--device", emulator.Device()}, Options());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // Looks at the calls received, not the blocks held, so a block that was taken and dropped again
  // would show as well.
  EXPECT_TRUE(bus.CallsOf("Inhibit").empty());
}

TEST(CliSleepBlockWithoutBus, CopiesAsEverWithoutABusOrLogind) {
  testing::TempFolder temp;
  EmulatorProcess emulator({"--pictures", "2", "--picture-size", "6000"});
  // The first address is a socket path that does not exist, the second an abstract socket name;
  // neither run can get a block, and both must still copy.
  for (const std::string address :
       {"unix:path=/nonexistent/tovrex-no-bus", "unix:abstract=tovrex-no-such-bus"}) {
    SCOPED_TRACE(address);
    CliRunOptions options;
    options.environment["DBUS_SYSTEM_BUS_ADDRESS"] = address;
    options.environment["DBUS_SESSION_BUS_ADDRESS"] = address;
    // The length of the address tells the two folders apart: 36 characters give out36, 32 give
    // out32. In a shared folder the second run would find the pictures already there and copy
    // nothing. Another address needs a different length.
    const fs::path out = temp.Path() / ("out" + std::to_string(address.size()));
    const CliResult r = testing::RunCliWith(
        {"copy", "--device", emulator.Device(), "--out", out.string(), "--all"}, options);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err.find("D-Bus"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("DBus"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace tovrex
