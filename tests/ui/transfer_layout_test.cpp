// The layout table of the transfer window as plain numbers, and the real
// window placed by it.

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "transfer_test_fixture.h"
#include "ui/transfer/transfer_window_layout.h"

namespace tovrex::testing {
namespace {

TEST(TransferWindowLayout, FiguresForRoundUnits) {
  // W = 100, H = 200 twips on a screen of 19200 x 14400 twips.
  const TransferWindowGeometry full =
      LayoutTransferWindowGeometry(100, 200, CopyMode::Full, 19200, 14400);
  const TransferWindowGeometry sel =
      LayoutTransferWindowGeometry(100, 200, CopyMode::Selective, 19200, 14400);
  for (const TransferWindowGeometry* g : {&full, &sel}) {
    ExpectTwips(g->lblDirc, {100, 200, 900, 200});
    ExpectTwips(g->lblFileDir, {1000, 200, 5200, 200});
    EXPECT_DOUBLE_EQ(g->columnStep, 330);
    EXPECT_DOUBLE_EQ(g->rowStep, 320);
    ExpectTwips(g->lblP[CellNumber(1)], {200, 300, 300, 260});
    ExpectTwips(g->lblP[CellNumber(10)], {3170, 300, 300, 260});
    ExpectTwips(g->lblP[CellNumber(11)], {200, 620, 300, 260});
    ExpectTwips(g->lblP[CellNumber(25)], {1520, 940, 300, 260});
    ExpectTwips(g->lblP[CellNumber(110)], {3170, 3500, 300, 260});
    ExpectTwips(g->cmdCancelAll, {530, 3860, 1200, 280});
    ExpectTwips(g->cmdSelectAll, {1850, 3860, 1200, 280});
    ExpectTwips(g->lblOutFile, {3870, 600, 1500, 200});
    ExpectTwips(g->lblStatus, {5570, 600, 600, 200});
    ExpectTwips(g->lblC[0], {50, 240, 900, 200});
    ExpectTwips(g->lblC[1], {50, 480, 900, 200});
    ExpectTwips(g->lblC[5], {50, 1440, 900, 200});
    ExpectTwips(g->lblInfo[0], {1000, 240, 1200, 200});
    ExpectTwips(g->lblInfo[5], {1000, 1440, 1200, 200});
    ExpectTwips(g->fraInfo, {3870, 940, 2300, 1740});
    ExpectTwips(g->lblC2, {50, 240, 900, 200});
    ExpectTwips(g->lblC3, {50, 480, 900, 200});
    ExpectTwips(g->lblSpace, {980, 240, 1200, 200});
    ExpectTwips(g->lblTotSize, {980, 480, 1200, 200});
    ExpectTwips(g->fraSpace, {3870, 2780, 2280, 780});
  }
  // Full copy: fraCyber ends below the grid; selective: below the buttons.
  ExpectTwips(full.fraCyber, {100, 500, 3670, 3960});
  ExpectTwips(sel.fraCyber, {100, 500, 3670, 4340});
  ExpectTwips(full.cmdCancel, {3870, 3860, 800, 600});
  ExpectTwips(sel.cmdCancel, {3870, 4240, 800, 600});
  ExpectTwips(full.cmdStartCopy, {4750, 3460, 1400, 1000});
  ExpectTwips(sel.cmdStartCopy, {4750, 3840, 1400, 1000});
  // Centred on the screen.
  ExpectTwips(full.window, {6400, 4770, 6400, 4860});
  ExpectTwips(sel.window, {6400, 4580, 6400, 5240});
}

struct StepCase {
  double W, H;
  double columnStep, rowStep;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << "W " << c.W << " H " << c.H; }

class TransferWindowSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(TransferWindowSteps, StepsAreWholeTwips) {
  const StepCase c = GetParam();
  const TransferWindowGeometry g =
      LayoutTransferWindowGeometry(c.W, c.H, CopyMode::Selective, 20000, 15000);
  EXPECT_DOUBLE_EQ(g.columnStep, c.columnStep);
  EXPECT_DOUBLE_EQ(g.rowStep, c.rowStep);
  // Every cell sits on the whole steps from cell 1.
  for (int k = 1; k <= kCellCount; ++k) {
    EXPECT_DOUBLE_EQ(g.lblP[CellNumber(k)].left, 2 * c.W + ((k - 1) % 10) * c.columnStep) << k;
    EXPECT_DOUBLE_EQ(g.lblP[CellNumber(k)].top, 1.5 * c.H + ((k - 1) / 10) * c.rowStep) << k;
  }
  EXPECT_DOUBLE_EQ(g.fraCyber.width, 2 * c.W + 9 * c.columnStep + 3 * c.W + 2 * c.W);
}

INSTANTIATE_TEST_SUITE_P(
    Units, TransferWindowSteps,
    ::testing::Values(StepCase{100, 200, 330, 320},
                      // 3.3 x 105 = 346.5 and 3.3 x 115 = 379.5: a half goes to the even one.
                      StepCase{105, 240, 346, 384}, StepCase{115, 240, 380, 384},
                      // 3.3 x 107 = 353.1, 1.6 x 233 = 372.8.
                      StepCase{107, 233, 353, 373}, StepCase{90, 225, 297, 360}));

class TransferWindowPlacement : public TransferWindowTest {};

TEST_F(TransferWindowPlacement, WindowFollowsTheTableAndIsCentred) {
  StartCamera({"--pictures", "0"});
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ClickMain(mode == 0 ? "cmdReadDSC" : "cmdSelCopy");
    FrmJusin* w = Window();
    ASSERT_NE(w, nullptr);
    const LayoutUnit& u = context.unit;
    const QRect area = w->screen()->availableGeometry();
    const TransferWindowGeometry expected = LayoutTransferWindowGeometry(
        u.CharWidth, u.CharHeight, mode == 0 ? CopyMode::Full : CopyMode::Selective,
        u.ToTwipsX(area.width()), u.ToTwipsY(area.height()));
    const TransferWindowGeometry& g = w->Geometry();
    ExpectTwips(g.fraCyber, expected.fraCyber);
    ExpectTwips(g.window, expected.window);
    EXPECT_EQ(w->size(), QSize(u.ToPixelsX(g.window.width), u.ToPixelsY(g.window.height)));
    // Centred: the same room left and right, above and below (to a pixel).
    EXPECT_LE(std::abs((w->x() - area.left()) - (area.right() + 1 - (w->x() + w->width()))), 1);
    EXPECT_LE(std::abs((w->y() - area.top()) - (area.bottom() + 1 - (w->y() + w->height()))), 1);
    EXPECT_EQ(Cell(1)->geometry(), u.ToPixels(g.lblP[CellNumber(1)]));
    EXPECT_EQ(Cell(110)->geometry(), u.ToPixels(g.lblP[CellNumber(110)]));
    EXPECT_EQ(Cell(110)->parentWidget(), Control<QWidget>("fraCyber"));
    EXPECT_EQ(Control<QWidget>("fraCyber")->geometry(), u.ToPixels(g.fraCyber));
    EXPECT_EQ(Control<QWidget>("cmdStartCopy")->geometry(), u.ToPixels(g.cmdStartCopy));
    EXPECT_EQ(Control<QWidget>("lblInfo_5")->geometry(), u.ToPixels(g.lblInfo[5]));
    EXPECT_EQ(Control<QWidget>("lblInfo_5")->parentWidget(), Control<QWidget>("fraInfo"));
    EXPECT_EQ(Control<QWidget>("lblTotSize")->parentWidget(), Control<QWidget>("fraSpace"));
    Click("cmdCancel");
    ASSERT_TRUE(WaitUntilClosed(std::chrono::seconds(5)));
    ShowAndActivate(*main);
  }
}

}  // namespace
}  // namespace tovrex::testing
