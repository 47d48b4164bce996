// FileErrorDialog: the box for each failure number, in both languages, and
// the result of each answer. The boxes are real QMessageBoxes, answered by a
// script once they are built (and once by a key press on the shown box).

#include "ui/common/file_error_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "window_test_support.h"

namespace tovrex {
namespace {

// Checks how a failure number becomes a message box and how the answer to that box becomes a
// result number. The rows of kRows drive the comparison of text, title, icon and buttons, and the
// AnswerCase rows drive the results, both with a WindowTestContext that records the box and
// answers it. The Escape and Enter tests use a plain QtMessageSink instead, so the call waits in a
// shown box and a timer started beforehand has to answer it. The last test measures a box against
// the room its title needs.
struct MessageRow {
  int number;
  const char* japanese;
  const char* english;
  // True when the box offers Retry and Cancel, false when it has Ok alone; of these rows only 68
  // has the pair.
  bool retryCancel;
};

// Numbers 64 and 52 share one text. The last three rows have no text of their own: they show the
// number in brackets, the same in both languages.
const MessageRow kRows[] = {
    {68, "デバイスが準備されていません。", "Device Unavailable", true},
    {71, "ディスクが準備されていません。", "Disk Not Ready", false},
    {57, "装置にエラーがあります。", "Device IO Error", false},
    {61, "ディスクがいっぱいです。", "Disk Full", false},
    {64, "ファイル名が正しくありません。", "Bad File Name", false},
    {52, "ファイル名が正しくありません。", "Bad File Name", false},
    {76, "指定されたパスが存在しません。", "Path Does Not Exist", false},
    {54, "このモードではファイルをオープンできません。", "Bad File Mode", false},
    {55, "ファイルはすでにオープンされています。", "File Already Open", false},
    {62,
     "ファイルの EOF記号が標準と異なります。または、EOF記号を越えてデータを"
     "読み込もうとしました。",
     "Input Past End of File", false},
    {75, "File Error [75]", "File Error [75]", false},
    {70, "File Error [70]", "File Error [70]", false},
    {364, "File Error [364]", "File Error [364]", false},
};

void PrintTo(const MessageRow& row, std::ostream* os) { *os << "failure " << row.number; }
class FileErrorBox : public ::testing::TestWithParam<MessageRow> {};

TEST_P(FileErrorBox, TextTitleIconAndButtonsInBothLanguages) {
  const MessageRow& row = GetParam();
  // 0 gives Japanese; 1 and 5 both give English, so English is not tied to the value 1.
  for (const int language : {0, 1, 5}) {
    // A new context for each language keeps the count of boxes at one per pass.
    testing::WindowTestContext t;
    FileErrorDialog(row.number, language, t.sink);
    ASSERT_EQ(t.boxes.Boxes().size(), 1u);
    const testing::ShownBox& box = t.boxes.Boxes()[0];
    EXPECT_EQ(box.text, language == 0 ? row.japanese : row.english) << row.number;
    EXPECT_EQ(box.title, "File Error");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    // The whole set is compared, so a button too many fails as well as a missing one.
    EXPECT_EQ(box.buttons, row.retryCancel ? (QMessageBox::Retry | QMessageBox::Cancel)
                                           : QMessageBox::StandardButtons(QMessageBox::Ok));
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, FileErrorBox, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<MessageRow>& info) {
                           // Named by number because texts repeat within the table and would not
                           // be unique.
                           return "Failure" + std::to_string(info.param.number);
                         });

TEST(FileErrorDialog, JapaneseEndOfFileTextIsOneLine) {
  testing::WindowTestContext t;
  // The expected text is split over two literals in the table, which join without a line break;
  // the box must not have one either.
  FileErrorDialog(62, 0, t.sink);
  EXPECT_EQ(t.boxes.Boxes().at(0).text.find('\n'), std::string::npos);
}

// A button pressed in the box for a failure number, and the number the dialog returns for it.
struct AnswerCase {
  int number;
  QMessageBox::StandardButton pressed;
  std::int16_t result;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << "failure " << c.number << ", button " << static_cast<int>(c.pressed) << ", result "
      << c.result;
}
class FileErrorAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(FileErrorAnswer, PressedButtonGivesTheResult) {
  testing::WindowTestContext t;
  // Queued before the call, since the dialog asks for its answer while it runs.
  t.boxes.Queue(GetParam().pressed);
  EXPECT_EQ(FileErrorDialog(GetParam().number, 1, t.sink), GetParam().result);
}

// Ignore, Abort and Yes are not on the box for 71, which has Ok alone; these rows show that the
// result follows from the answer and not from the buttons offered.
INSTANTIATE_TEST_SUITE_P(
    Buttons, FileErrorAnswer,
    ::testing::Values(AnswerCase{68, QMessageBox::Retry, 0}, AnswerCase{68, QMessageBox::Cancel, 2},
                      AnswerCase{71, QMessageBox::Ok, 2}, AnswerCase{75, QMessageBox::Ok, 2},
                      AnswerCase{71, QMessageBox::Ignore, 1}, AnswerCase{71, QMessageBox::Abort, 2},
                      AnswerCase{71, QMessageBox::Yes, 3},
                      AnswerCase{71, QMessageBox::NoButton, 3}));

// Tests the mapping without a box. Ok, Cancel and Abort share 2, so a caller cannot tell them
// apart by the result.
TEST(FileErrorDialog, EveryAnswerHasItsResult) {
  EXPECT_EQ(FileErrorResult(MessageAnswer::Retry), 0);
  EXPECT_EQ(FileErrorResult(MessageAnswer::Ignore), 1);
  EXPECT_EQ(FileErrorResult(MessageAnswer::Ok), 2);
  EXPECT_EQ(FileErrorResult(MessageAnswer::Cancel), 2);
  EXPECT_EQ(FileErrorResult(MessageAnswer::Abort), 2);
  EXPECT_EQ(FileErrorResult(MessageAnswer::Other), 3);
}

TEST(FileErrorDialog, ShownBoxClosedWithEscapeIsCancel) {
  QtMessageSink sink;  // no script: the box is shown and waits
  bool sawBox = false;
  // The timer must be set first: FileErrorDialog returns only once the box is closed, and the
  // timer fires inside the box's own event loop.
  QTimer::singleShot(0, [&]() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // Looked at before the key is sent, because the key closes the box.
    sawBox = box->isVisible() && box->windowTitle() == "File Error";
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(FileErrorDialog(68, 1, sink), 2);
  EXPECT_TRUE(sawBox);
}

TEST(FileErrorDialog, ShownBoxConfirmedWithEnterIsItsDefault) {
  QtMessageSink sink;
  QTimer::singleShot(0, [&]() {
    // Return presses the default button. The result 0 below shows that this is Retry, as Cancel
    // would give 2.
    if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(FileErrorDialog(68, 1, sink), 0);  // Retry
}

}  // namespace
}  // namespace tovrex

namespace tovrex {
namespace {

TEST(MessageBoxes, ShortTextStillGivesTheTitleItsRoom) {
  QtMessageSink sink;
  int width = 0;
  int needed = 0;
  // The answerer gets the finished box and returns the answer for it, so both widths are taken
  // while the box exists and carried out by reference.
  sink.SetAnswerer([&](QMessageBox& box) {
    box.adjustSize();
    width = box.sizeHint().width();
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // The title's width in the title bar font plus four bar heights for what else the bar holds: a
    // title of 60 pixels and a bar of 24 need 60 + 4 * 24 = 156.
    needed = metrics.horizontalAdvance(box.windowTitle()) +
             4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QMessageBox::Ok;
  });
  MessageRequest request;
  request.text = "Finished!";
  request.title = "TOVREX";
  request.icon = MessageIcon::Information;
  sink.Show(request);
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace tovrex
