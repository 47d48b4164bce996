/*
 * Drives the real main and transfer windows against an emulated camera process and turns what they
 * show, save and send into values a test can compare. The constructor prepares the folders and
 * settings; StartCamera must then run before a test clicks in the main window, since it also
 * creates that window. Clicks go to child widgets found by name, while results are read from cell
 * palettes, the output folder, the recorded boxes and the emulator's list of host frames.
 */
#include "transfer_test_fixture.h"

#include <QTest>
#include <algorithm>
#include <sstream>

namespace tovrex::testing {

void PrintTo(const CellLook& look, std::ostream* out) {
  // Indexed by the numeric value of the colour, so the order must match the enumerators of
  // CellColour.
  const char* names[] = {"grey", "cyan", "red"};
  *out << names[static_cast<int>(look.colour)] << (look.filled ? " filled" : " transparent");
}

// Works on a frame written as hex bytes split by blanks: a second byte of 85 gives "85", otherwise
// bytes three and four are joined, as in "02 0A". Shorter frames give an empty string.
std::string CommandOf(const std::string& frame) {
  std::istringstream in(frame);
  std::vector<std::string> bytes;
  for (std::string b; in >> b;) bytes.push_back(b);
  if (bytes.size() >= 2 && bytes[1] == "85") return "85";
  return bytes.size() >= 4 ? bytes[2] + " " + bytes[3] : std::string();
}

// Keeps order and repeats, so a listing of five pictures followed by copying three gives 1 2 3 4 5
// 1 2 3.
std::vector<int> PicturesOpened(const std::vector<std::string>& frames) {
  std::vector<int> numbers;
  for (const std::string& frame : frames) {
    if (CommandOf(frame) != "02 0A") continue;
    std::istringstream in(frame);
    std::string text;
    for (std::string b; in >> b;) text.push_back(static_cast<char>(std::stoi(b, nullptr, 16)));
    const std::size_t at = text.find("PSN00");
    // The three digits after the five-character mark must all be present: "PSN00012" yields 12.
    if (at != std::string::npos && at + 8 <= text.size()) {
      numbers.push_back(std::stoi(text.substr(at + 5, 3)));
    }
  }
  return numbers;
}

TransferWindowTest::TransferWindowTest() {
  outFolder = fs::path(test.Folder()) / "out";
  dumpFolder = fs::path(test.Folder()) / "dump";
  fs::create_directories(outFolder);
  fs::create_directories(dumpFolder);
  Settings& s = context.settings;
  s.OutputFolder = outFolder.string() + "/";
  s.PortNumber = 1;
  s.SpeedIndex = 2;
  s.UiLanguage = 1;
  s.JpegOutput = PictureFormat::Jpeg;
  s.HtmlOption = 0;
  ticker_.setInterval(5);
  QObject::connect(&ticker_, &QTimer::timeout, [this]() {
    if (step_) step_();
  });
}

TransferWindowTest::~TransferWindowTest() {
  ticker_.stop();
  step_ = nullptr;
  qunsetenv("TOVREX_COM1");
}

void TransferWindowTest::StartCamera(std::vector<std::string> arguments) {
  arguments.push_back("--dump");
  arguments.push_back(dumpFolder.string());
  emulator = std::make_unique<EmulatorProcess>(arguments);
  // The device name exists only once the emulator runs. A later call replaces the emulator but
  // keeps the main window.
  qputenv("TOVREX_COM1", QByteArray::fromStdString(emulator->Device()));
  if (!main) ShowMain();
}

void TransferWindowTest::ShowMain() {
  main = std::make_unique<CommDemo>(context, port, opener, folders);
  main->LayoutMainWindow();
  main->ApplyFormatSettings();
  ShowAndActivate(*main);
}

void TransferWindowTest::ClickMain(const char* name) {
  ASSERT_TRUE(main);
  ClickOn(Child<QWidget>(*main, name));
}

QLabel* TransferWindowTest::Cell(int k) const {
  const std::string name = "lblP_" + std::to_string(k);
  return Control<QLabel>(name.c_str());
}

CellLook TransferWindowTest::LookOf(int k) const {
  const QLabel* cell = Cell(k);
  if (cell == nullptr) return {};
  const QColor c = cell->palette().color(QPalette::Window);
  CellLook look;
  look.filled = cell->autoFillBackground();
  if (c == QColor(0, 255, 255)) {
    look.colour = CellColour::Cyan;
  } else if (c == QColor(255, 0, 0)) {
    look.colour = CellColour::Red;
  } else {
    // Any other colour fails the test here, yet the look is still returned.
    EXPECT_EQ(c, QColor(192, 192, 192)) << "cell " << k;
  }
  return look;
}

void TransferWindowTest::Click(const char* name) { ClickOn(Control<QWidget>(name)); }

void TransferWindowTest::ClickCell(int k) {
  QLabel* cell = Cell(k);
  ASSERT_NE(cell, nullptr);
  QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
}

bool TransferWindowTest::WaitUntilClosed(std::chrono::milliseconds timeout) {
  // qWaitFor keeps processing events, so the window can finish closing during the wait.
  return QTest::qWaitFor([this]() { return Window() == nullptr; },
                         static_cast<int>(timeout.count()));
}

// An empty function stops the ticker; the next call replaces the current step.
void TransferWindowTest::EveryFewMilliseconds(std::function<void()> step) {
  step_ = std::move(step);
  if (step_) {
    ticker_.start();
  } else {
    ticker_.stop();
  }
}

std::vector<std::string> TransferWindowTest::OutputFiles() const {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(outFolder)) files.push_back(e.path().filename());
  // Directory iteration has no fixed order, so sorting makes the result comparable.
  std::sort(files.begin(), files.end());
  return files;
}

std::uint64_t TransferWindowTest::OutputBytes() const {
  std::uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(outFolder)) {
    std::error_code error;
    const auto size = fs::file_size(e.path(), error);
    // A file that disappears during the walk is skipped instead of throwing.
    if (!error) total += size;
  }
  return total;
}

std::vector<std::string> TransferWindowTest::BoxTexts() const {
  std::vector<std::string> texts;
  for (const ShownBox& box : test.boxes.Boxes()) texts.push_back(box.text);
  return texts;
}

std::vector<std::string> TransferWindowTest::HostCommands() const {
  std::vector<std::string> commands;
  if (!emulator) return commands;
  // Short frames add an empty entry, so positions here match those in HostFrames.
  for (const std::string& frame : emulator->HostFrames()) commands.push_back(CommandOf(frame));
  return commands;
}

}  // namespace tovrex::testing
