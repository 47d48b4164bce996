#pragma once
// The progress of a long job on the program's entry in the desktop's task
// bar or dock, where the desktop shows one.

namespace tovrex {

class TaskBarProgress {
 public:
  virtual ~TaskBarProgress() = default;
  // Shows `fraction` (0 to 1) of the job done.
  virtual void Show(double fraction) = 0;
  // No job: the entry shows no progress.
  virtual void Hide() = 0;
};

class NoTaskBarProgress final : public TaskBarProgress {
 public:
  void Show(double) override {}
  void Hide() override {}
};

}  // namespace tovrex
