#pragma once
// A short message of the program on the desktop, for a user who is looking
// at another window: a job that ended, with what it did.

#include <string>

namespace tovrex {

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Sends the message without waiting for it to be shown; nothing happens
  // where the desktop has no notification service. Never throws.
  virtual void Notify(const std::string& summary, const std::string& body) = 0;
};

class NoDesktopNotifier final : public DesktopNotifier {
 public:
  void Notify(const std::string&, const std::string&) override {}
};

}  // namespace tovrex
