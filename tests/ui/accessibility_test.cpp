// What a screen reader finds in the windows (Qt's accessibility, as AT-SPI
// hands it on): every control named and of its kind, in both languages; the
// cells' states in words and as checked; the run's progress readable; the
// finish messages announced.

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QTest>
#include <algorithm>
#include <functional>
#include <ostream>

#include "accessibility_switch.h"
#include "transfer_test_fixture.h"
#include "ui/main/frm_set_dir.h"

namespace tovrex::testing {
namespace {

// A copy of what one interface said when the tree was walked. Later changes in the window do not
// show in it, so a test walks again or asks the interface itself.
struct Node {
  std::string object;  // objectName
  QAccessible::Role role;
  std::string name;
  std::string description;
  QAccessible::State state;
};

// Every interface below `root` that is on screen.
std::vector<Node> Tree(QWidget* root) {
  // Nodes are stored parent first, so the root is at the front; ExpectEveryControlNamed relies on
  // that. An invisible node ends its branch, and its children are not visited even if they would
  // report themselves visible.
  std::vector<Node> nodes;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
    if (at == nullptr || at->state().invisible) return;
    // An interface need not have a QObject behind it, as with the entries of a list. Such a node
    // gets an empty object name, which OwnControl then passes over.
    nodes.push_back({at->object() != nullptr ? at->object()->objectName().toStdString() : "",
                     at->role(), at->text(QAccessible::Name).toStdString(),
                     at->text(QAccessible::Description).toStdString(), at->state()});
    for (int i = 0; i < at->childCount(); ++i) walk(at->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(root));
  return nodes;
}

// The result points into `tree`, which has to outlive it. As Tree leaves out what is invisible,
// nullptr means either no such control or a hidden one.
const Node* Find(const std::vector<Node>& tree, const std::string& object) {
  for (const Node& n : tree) {
    if (n.object == object) return &n;
  }
  return nullptr;
}

// Parts of a combo box or a list that Qt names itself (its list, its
// entries) are left to Qt.
bool OwnControl(const Node& n) { return !n.object.empty(); }

// The ASSERT on an empty tree keeps front() valid, but it leaves only this function; the calling
// test goes on.
void ExpectEveryControlNamed(const std::vector<Node>& tree) {
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree.front().role, QAccessible::Window) << tree.front().object;
  for (const Node& n : tree) {
    if (!OwnControl(n)) continue;
    EXPECT_FALSE(n.name.empty()) << n.object << " (role " << n.role << ") has no name";
    EXPECT_NE(n.role, QAccessible::NoRole) << n.object;
    // Client is the role Qt gives a plain widget for which nothing better was set, so a reader
    // would learn nothing of its kind.
    EXPECT_NE(n.role, QAccessible::Client) << n.object << " has no role of its own";
  }
}

// What reaches a reader, kept as plain values while it listens.
struct HeardEvent {
  QAccessible::Event type;
  const QObject* object;
  bool checkedChanged;
};

// QAccessible takes a plain function as its handler, which can capture nothing, so the events are
// kept in this static list. It lasts from test to test and has to be cleared between them.
std::vector<HeardEvent>& Heard() {
  static std::vector<HeardEvent> events;
  return events;
}

// The event is valid only during this call, hence the copy. The cast is made only for
// StateChanged, whose events are of that class; for the other types `checked` stays false.
void Hear(QAccessibleEvent* event) {
  bool checked = false;
  if (event->type() == QAccessible::StateChanged) {
    checked = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked;
  }
  Heard().push_back({event->type(), event->object(), checked});
}

// With checkedChanged false, type and object are enough for a match. With true, the event must
// also say that the checked state was among those changed.
bool WasHeard(QAccessible::Event type, const QObject* object, bool checkedChanged = false) {
  for (const HeardEvent& e : Heard()) {
    if (e.type == type && e.object == object && (!checkedChanged || e.checkedChanged)) return true;
  }
  return false;
}

// The parameter is the UiLanguage setting: 0 for Japanese, 1 for English. SetUp stores it before a
// test opens a window, and Of picks the expected text to match.
class ScreenReader : public TransferWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { context.settings.UiLanguage = static_cast<std::int16_t>(GetParam()); }
  bool English() const { return GetParam() != 0; }
  std::string Of(const char* english, const char* japanese) const {
    return English() ? english : japanese;
  }
};

TEST_P(ScreenReader, MainWindowNamesEveryControl) {
  ShowMain();
  // The start-up gives the window its title.
  main->setWindowTitle(QStringLiteral("KORVEL V0.80"));
  const std::vector<Node> tree = Tree(main.get());
  ExpectEveryControlNamed(tree);
  // Only the flag of the current language is on screen. Its name tells that language and what a
  // press changes it to, and the other flag must be missing from the tree.
  const std::string flag = English() ? "imgFlagUS" : "imgFlagJP";
  const Node* shown = Find(tree, flag);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->role, QAccessible::Button);
  EXPECT_EQ(shown->name, Of("Language: English. Press for Japanese (日本語)",
                            "言語: 日本語。押すと英語 (English) になります"));
  EXPECT_TRUE(shown->state.focusable);
  EXPECT_EQ(Find(tree, English() ? "imgFlagJP" : "imgFlagUS"), nullptr) << "the hidden flag";
  const Node* folder = Find(tree, "lblFileDir");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->role, QAccessible::Button);
  EXPECT_EQ(folder->name, Of("Output folder: ", "出力先: ") + context.settings.OutputFolder);
  EXPECT_EQ(folder->description, Of("Opens the window to choose the output folder",
                                    "出力先のフォルダを選ぶ画面を開きます"));
  EXPECT_EQ(Find(tree, "cmdReadDSC")->name, Of("Copy", "読み取る"));
  EXPECT_EQ(Find(tree, "cmdReadDSC")->role, QAccessible::Button);
  EXPECT_EQ(Find(tree, "chkHTML")->role, QAccessible::CheckBox);
  // The lists are labelled by the captions above them.
  for (const char* list : {"cmbPort", "cmbBaudRate"}) {
    // Asked for Label, relations() gives pairs whose first part is the labelling interface. There
    // may be several, so the caption is looked for among all their names.
    QAccessibleInterface* at = QAccessible::queryAccessibleInterface(Child<QWidget>(*main, list));
    std::vector<std::string> labels;
    for (const auto& relation : at->relations(QAccessible::Label)) {
      labels.push_back(relation.first->text(QAccessible::Name).toStdString());
    }
    const std::string label =
        std::string(list) == "cmbPort" ? Of("PORT", "ポート") : Of("BaudRate", "通信速度");
    EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << list;
  }

  // A reader can press the flag as a click does.
  QAccessibleInterface* flagInterface =
      QAccessible::queryAccessibleInterface(Child<QWidget>(*main, flag.c_str()));
  ASSERT_NE(flagInterface->actionInterface(), nullptr);
  // Goes through the interface a reader uses, not a mouse event. The setting has to flip: 1
  // becomes 0 in the English case, 0 becomes 1 in the Japanese one.
  flagInterface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(context.settings.UiLanguage, English() ? 0 : 1);
}

TEST_P(ScreenReader, TransferWindowNamesEveryControlAndEveryCellsState) {
  StartCamera({"--pictures", "4", "--picture-size", "5000"});
  // Picture 3 is in the output folder already (its copy from before).
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  ClickCell(1);
  ClickCell(2);
  const std::vector<Node> tree = Tree(Window());
  ExpectEveryControlNamed(tree);

  EXPECT_EQ(Find(tree, "frmJusin")->name, Of("DSC-F1 Data Read", "DSC-F1 データ読込み"));
  const Node* grid = Find(tree, "fraCyber");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->role, QAccessible::Grouping);
  EXPECT_EQ(grid->name, Of("Status", "読込み状況"));
  // The cells listed, and no other.
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    const Node* cell = Find(tree, "lblP_" + std::to_string(k));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role, QAccessible::CheckBox);
    EXPECT_TRUE(cell->state.checkable);
    EXPECT_EQ(cell->state.checked, k <= 2);
    const std::string picture = Of("Picture ", "画像 ") + std::to_string(k) + Of(", ", "、");
    // rfind with position 0 matches only at the start, so this is a test for a prefix.
    EXPECT_EQ(cell->name.rfind(picture, 0), 0u) << cell->name;
    // The separator belongs to the expected ending. "not chosen" also ends in "chosen", but not in
    // ", chosen", so the two states cannot pass for each other.
    const std::string state = k <= 2 ? Of(", chosen", "、選択") : Of(", not chosen", "、未選択");
    EXPECT_EQ(cell->name.substr(cell->name.size() - state.size()), state) << cell->name;
    EXPECT_FALSE(cell->description.empty());
  }
  EXPECT_EQ(Find(tree, "lblP_5"), nullptr);
  // The values are read with their headings.
  EXPECT_EQ(Find(tree, "lblTotSize")->name, Of("Tot.Size: 10000", "ｺﾋﾟｰｻｲｽﾞ: 10000"));
  EXPECT_EQ(Find(tree, "lblInfo_5")->name, Of("Size: 5000 byte", "ｻｲｽﾞ: 5000 byte"));
  // Cell 2 was clicked last, and the information shown is that of the last click.
  EXPECT_EQ(Find(tree, "fraInfo")->name, "#2");
  EXPECT_EQ(Find(tree, "lblFileDir")->role, QAccessible::Button);
  EXPECT_EQ(Find(tree, "cmdStartCopy")->name, Of("GO!", "コピー開始"));
}

TEST_P(ScreenReader, TheStatesOfCopiedAndTooBigCellsAreWords) {
  // 12000 bytes free beside two pictures of 5000: the second does not fit.
  context.freeSpace = [](const std::string&) {
    // With 9000 bytes free, the first picture of 5000 leaves at most 4000, less than the second
    // needs.
    return std::optional<FreeSpace>(FreeSpace{9000, 1});
  };
  StartCamera({"--pictures", "3", "--picture-size", "5000"});
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  ClickCell(1);
  ClickCell(2);
  // Asks the live interface at each call, so the same lambda reads the names both before and after
  // the copy.
  const auto name = [this](int k) {
    return QAccessible::queryAccessibleInterface(Cell(k))->text(QAccessible::Name).toStdString();
  };
  EXPECT_NE(name(2).find(Of("chosen, too big for the free space", "選択、空き容量に入りきらない")),
            std::string::npos)
      << name(2);
  Click("cmdStartCopy");
  EXPECT_NE(name(1).find(Of("copied", "コピー済み")), std::string::npos) << name(1);
}

TEST_P(ScreenReader, ProgressOfThePictureAndOfTheRunAreReadable) {
  StartCamera({"--pictures", "2", "--picture-size", "30000", "--speed", "38400"});
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  ClickCell(1);
  ClickCell(2);
  std::string picture, run;
  // The callback runs while the Click below is still busy with the copy. It waits for a visible
  // percentage of at least 10 ("12%" is read as 12, an empty text as 0), notes both names once and
  // then cancels. The first picture is unfinished at that point, hence "0/2".
  EveryFewMilliseconds([&]() {
    QLabel* status = Control<QLabel>("lblStatus");
    if (!picture.empty() || status == nullptr || status->isHidden() ||
        status->text().remove('%').toInt() < 10) {
      return;
    }
    picture = QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name).toStdString();
    run = QAccessible::queryAccessibleInterface(Window())->text(QAccessible::Name).toStdString();
    Window()->findChild<QPushButton*>("cmdCancel")->click();
  });
  Click("cmdStartCopy");
  // Taken off before the first ASSERT, since the callback refers to local variables that are gone
  // once the test returns.
  EveryFewMilliseconds(nullptr);
  // Empty means that the callback never saw 10 percent. Stopping here also keeps back() from being
  // called on an empty string.
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture.rfind(Of("Progress of the picture: ", "画像の読み込み: "), 0), 0u) << picture;
  EXPECT_EQ(picture.back(), '%');
  EXPECT_EQ(run.rfind(Of("0/2 pictures, ", "0/2 枚、"), 0), 0u) << run;
  EXPECT_NE(run.find(" KB"), std::string::npos) << run;
}

TEST_P(ScreenReader, FinishMessagesAreAnnouncedAndChoicesHeard) {
  if (!SwitchOnAccessibility()) GTEST_SKIP() << "Qt's platform accessibility cannot be switched on";
  // Ties the handler to the scope, so a failed ASSERT also removes it. It is taken out before
  // accessibility is switched off and the list cleared, so that nothing can be added afterwards.
  struct Listening {
    Listening() {
      Heard().clear();
      QAccessible::installUpdateHandler(Hear);
    }
    ~Listening() {
      QAccessible::installUpdateHandler(nullptr);
      SwitchOffAccessibility();
      Heard().clear();
    }
  } listening;
  StartCamera({"--pictures", "3", "--picture-size", "3000"});
  ClickMain("cmdSelCopy");
  ASSERT_NE(Window(), nullptr);
  // Drops what was heard while the window opened; what follows then comes from the click.
  Heard().clear();
  ClickCell(2);
  EXPECT_TRUE(WasHeard(QAccessible::StateChanged, Cell(2), true)) << "a reader hears the new state";
  // The state is part of the cell's name, so a click has to announce a new name as well.
  EXPECT_TRUE(WasHeard(QAccessible::NameChanged, Cell(2)));

  // The finish message is shown for real, as a user sees it.
  std::string announced;
  // Answers the box in place of a user. The list is cleared before the box is shown, so an Alert
  // found for it comes from this showing. If none is heard, `announced` stays empty and the last
  // check fails.
  test.sink.SetAnswerer([&](QMessageBox& box) {
    Heard().clear();
    box.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    if (WasHeard(QAccessible::Alert, &box)) announced = box.text().toStdString();
    box.hide();
    return QMessageBox::Ok;
  });
  Click("cmdStartCopy");
  EXPECT_EQ(announced, Of("Finished!", "選択されたページの読込みは終わりました"));
}

TEST_P(ScreenReader, FolderWindowNamesEveryControl) {
  ShowMain();
  FrmSetDir* folder = folders.Open(main.get());
  ASSERT_NE(folder, nullptr);
  // The window has to be on screen first, because Tree leaves out whatever is invisible.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(folder));
  const std::vector<Node> tree = Tree(folder);
  ExpectEveryControlNamed(tree);
  // A drop-down list is named by its entry; what it is for is its description.
  EXPECT_EQ(Find(tree, "DrvOut")->description, Of("Drive", "ドライブ"));
  EXPECT_EQ(Find(tree, "DirOut")->name, Of("Folder", "フォルダ"));
  // Only the heading is compared here and for lblOut; the value after it is left open.
  EXPECT_EQ(Find(tree, "lbl3_1")->name.rfind("ECN: ", 0), 0u);
  EXPECT_EQ(Find(tree, "lblOut")->name.rfind(Of("Dir.>: ", "出力先>: "), 0), 0u)
      << Find(tree, "lblOut")->name;
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenReader, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "Japanese" : "English");
                         });

}  // namespace
}  // namespace tovrex::testing
