#pragma once
// The system beep, behind an interface so that tests can count the beeps.

namespace tovrex {

class Beeper {
 public:
  virtual ~Beeper() = default;
  virtual void Beep() = 0;
};

class SystemBeeper final : public Beeper {
 public:
  void Beep() override;
};

}  // namespace tovrex
