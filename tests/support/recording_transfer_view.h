/*
 * Stands in for the transfer window and stores what it is told. Captions, tips, visibility and
 * cell looks keep just the latest value, while steps whose order or number matters, such as
 * layout, timer and closing, go into `log`. Tests read the state through Visible(), Caption(),
 * Tip() and Count() or straight from the public fields. Setting `onPump`, `labelChars` or
 * `throwOnLayout` beforehand steers how the view answers.
 */
#pragma once
// A transfer view that keeps what the window adapter asked it to show, for
// the tests of the transfer window's behaviour. ProcessEvents may run a step of the test, the way a
// click arrives while the model lets events run.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "camera/picture_table.h"
#include "ui/transfer/transfer_view.h"

namespace tovrex::testing {

class RecordingView final : public TransferView {
 public:
  struct Look {
    CellColour colour = CellColour::Grey;
    bool filled = true;
  };

  void LayoutWindow(CopyMode mode) override {
    // Thrown before anything is logged, so a failed layout leaves no "layout" line.
    if (throwOnLayout) throw std::runtime_error("layout failed");
    log.push_back(mode == CopyMode::Full ? "layout 0" : "layout 1");
  }
  void ShowWindow() override { log.push_back("show-window"); }
  void SetVisible(ControlRef c, bool v) override { visible[Key(c)] = v; }
  void SetCaption(ControlRef c, const std::string& text) override { captions[Key(c)] = text; }
  void SetToolTip(ControlRef c, const std::string& tip) override { tips[Key(c)] = tip; }
  // A label takes `labelChars` characters (UTF-8 sequences count once).
  bool Fits(ControlRef, const std::string& text) const override {
    const auto chars = std::count_if(text.begin(), text.end(), [](char ch) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "Größe" has 7
      // bytes but counts as 5.
      return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    });
    return chars <= labelChars;
  }
  void SetCellLook(CellNumber cell, CellColour colour, bool filled) override {
    // Index() starts at 0, hence the one added to reach the slot of the cell's number.
    looks[cell.Index() + 1] = {colour, filled};
  }
  void SetCellMark(CellNumber cell, const std::string& file) override {
    marks[cell.Index() + 1] = file;
  }
  void SetFocus(ControlRef c) override { focus = c; }
  void Beep() override { ++beeps; }
  void SetTimerEnabled(bool on) override {
    timerEnabled = on;
    log.push_back(on ? "timer-on" : "timer-off");
  }
  void OpenFolderWindow() override { log.push_back("open-folder"); }
  void HideMainWindow() override { mainShown = false; }
  void ShowMainWindow() override {
    mainShown = true;
    log.push_back("show-main");
  }
  void CloseWindow() override {
    ++closes;
    log.push_back("close-window");
  }
  void EndProgram() override { log.push_back("end-program"); }
  void ProcessEvents() override {
    ++pumps;
    // The count is raised first, so the hook gets 1 at the first call and can pick the pump at
    // which to act.
    if (onPump) onPump(pumps);
  }

  // A control that was never set counts as hidden, and likewise has an empty caption and tip; the
  // lookups add no entry to the maps.
  bool Visible(Control c, int index = 0) const {
    const auto it = visible.find(Key({c, index}));
    return it != visible.end() && it->second;
  }
  std::string Caption(Control c, int index = 0) const {
    const auto it = captions.find(Key({c, index}));
    return it == captions.end() ? std::string() : it->second;
  }
  std::string Tip(Control c, int index = 0) const {
    const auto it = tips.find(Key({c, index}));
    return it == tips.end() ? std::string() : it->second;
  }
  // Counts entries that match as a whole: "layout" does not find "layout 0".
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }

  std::map<std::pair<int, int>, bool> visible;
  std::map<std::pair<int, int>, std::string> captions;
  std::map<std::pair<int, int>, std::string> tips;
  // Default width of a label: 12 characters fit, 13 do not.
  long labelChars = 12;
  // By cell number 1 to 110 (0 unused), as the tests name the cells.
  std::array<Look, kCellCount + 1> looks{};
  std::array<std::string, kCellCount + 1> marks{};
  ControlRef focus{Control::Window};
  int beeps = 0;
  int pumps = 0;
  int closes = 0;
  bool timerEnabled = false;
  bool mainShown = true;
  bool throwOnLayout = false;
  std::vector<std::string> log;
  std::function<void(int)> onPump;

 private:
  // Control and index together name one control, so members of a control array stay apart; a pair
  // of ints also has the ordering std::map needs.
  static std::pair<int, int> Key(ControlRef c) { return {static_cast<int>(c.control), c.index}; }
};

}  // namespace tovrex::testing
