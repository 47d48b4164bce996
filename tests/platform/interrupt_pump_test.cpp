// The command line's pump turns Ctrl-C, SIGTERM and SIGHUP into one request
// to stop, and lets a second signal end the program. Each case runs in a child
// process, so that a signal that ends a program ends only the child.
#include "platform/interrupt_pump.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ostream>

namespace tovrex {
namespace {

// Runs `body` in a child; its exit status, or 128 + the signal that ended it.
template <typename Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SignalCase : public ::testing::TestWithParam<int> {};

TEST_P(SignalCase, FirstSignalIsReportedOnceToTheHandler) {
  const int signal = GetParam();
  EXPECT_EQ(InChild([signal] {
              InterruptPump pump;
              int reported = 0;
              pump.SetInterruptHandler([&] { ++reported; });
              pump.ProcessEvents();
              if (reported != 0) return 10;
              ::raise(signal);
              pump.ProcessEvents();
              pump.ProcessEvents();
              return reported == 1 ? 0 : 11;
            }),
            0);
}

TEST_P(SignalCase, SecondSignalEndsTheProgramAtOnce) {
  const int signal = GetParam();
  EXPECT_EQ(InChild([signal] {
              InterruptPump pump;
              ::raise(SIGINT);
              ::raise(signal);
              return 0;
            }),
            128 + signal);
}

INSTANTIATE_TEST_SUITE_P(Platform, SignalCase, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                           switch (info.param) {
                             case SIGINT:
                               return std::string("SIGINT");
                             case SIGTERM:
                               return std::string("SIGTERM");
                             default:
                               return std::string("SIGHUP");
                           }
                         });

TEST(InterruptPump, PreviousBehaviourComesBackWhenThePumpGoes) {
  EXPECT_EQ(InChild([] {
              { InterruptPump pump; }
              ::raise(SIGTERM);
              return 0;
            }),
            128 + SIGTERM);
}

}  // namespace
}  // namespace tovrex
