/*
 * Checks how much of a ResultGridView's viewport gets repainted when its model changes, and that
 * incremental painting leaves the right pixels on screen. The fixture shows a view over a 40-row
 * model, and an event filter on the viewport adds up the region of each paint event. Tests change
 * the model, let the event loop run, then compare the collected region with row rectangles or the
 * whole viewport. Taking the region also clears it, so each test settles before the change it
 * measures to discard earlier painting.
 */
#include "ui/ResultGridView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QStandardItemModel>

#include "support/EventLoop.h"

namespace tessel {
namespace {

// The union of what the viewport painted since the last Take().
class PaintedRegion : public QObject {
 public:
  explicit PaintedRegion(QWidget& viewport) { viewport.installEventFilter(this); }
  QRegion Take() { return std::exchange(region_, {}); }

 protected:
  // Returning false lets the paint go on to the viewport, so recording does not alter what is
  // drawn.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region_ += static_cast<QPaintEvent*>(event)->region();
    return false;
  }

 private:
  QRegion region_;
};

class ResultGridViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int row = 0; row < 40; ++row)
      AppendRow(row);
    view_.setModel(&model_);
    view_.resize(400, 300);
    view_.show();
    ASSERT_TRUE(test::RunUntil([&] { return view_.isVisible(); }));
    Settle();
  }

  void AppendRow(int row) {
    model_.appendRow({new QStandardItem(QString::number(row)), new QStandardItem("value")});
  }

  // Lets the posted layout and paints run.
  QRegion Settle() {
    // The condition never holds, so the wait runs to its limit instead of ending at the first
    // paint.
    test::RunUntil([] { return false; }, 100);
    return painted_.Take();
  }

  // Clipped to the viewport: a partly visible row gives only its visible strip, and a row scrolled
  // out gives an empty rectangle.
  QRect RowRect(int row) const {
    return QRect(0, view_.rowViewportPosition(row), view_.viewport()->width(),
                 view_.rowHeight(row)) &
           view_.viewport()->rect();
  }

  QStandardItemModel model_{0, 2};
  ResultGridView view_;
  // Declared after view_ because it needs the viewport at construction.
  PaintedRegion painted_{*view_.viewport()};
};

TEST_F(ResultGridViewTest, RowsAppendedInViewRepaintOnlyThemselves) {
  view_.scrollToBottom();
  Settle();
  // Leaves rows 0 to 29, so the two rows appended next get indices 30 and 31.
  model_.removeRows(30, 10);
  Settle();

  AppendRow(30);
  AppendRow(31);
  const QRegion painted = Settle();

  EXPECT_FALSE(painted.isEmpty());
  EXPECT_TRUE((RowRect(30) | RowRect(31)).contains(painted.boundingRect()));
}

TEST_F(ResultGridViewTest, RowsAppendedOutOfViewRepaintNothingAndScrollInOnlyTheirRow) {
  AppendRow(40);
  EXPECT_TRUE(Settle().isEmpty());

  view_.scrollToBottom();
  Settle();
  AppendRow(41);
  view_.scrollTo(model_.index(41, 0));
  const QRegion painted = Settle();
  // The bounding rectangle also spans any gap, so two small repaints far apart would exceed the
  // limit.
  EXPECT_LE(painted.boundingRect().height(), 2 * view_.rowHeight(41));
}

// A fast download: rows come faster than the view paints, several between two layouts, and the
// view follows the last one. What is on the screen (the window's backing store, or the X server's
// pixels) must be what a full paint of the same rows at the same place shows.
TEST_F(ResultGridViewTest, RowsAppendedFasterThanPaintedWhileFollowingShowTheModel) {
  int next = 40;
  for (int burst = 0; burst < 120; ++burst) {
    // Bursts grow from 1 to 7 rows and start over; 120 of them append 477 rows, 40 to 516.
    for (int row = 0; row < 1 + burst % 7; ++row)
      AppendRow(next++);
    view_.selectRow(next - 1);
    // Events run only on every third burst, so changes pile up: bursts 4, 5 and 6 add 5 + 6 + 7 =
    // 18 rows before the next pass.
    if (burst % 3 == 0) QApplication::processEvents();
  }
  Settle();
  QWidget& window = *view_.window();
  const QImage shown =
      window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), drawn.size());
  // The view has no parent and is its own window, so this geometry is already in the coordinates
  // of both images.
  const QRect rows = view_.viewport()->geometry();
  int differing = 0;
  for (int y = rows.top(); y <= rows.bottom(); ++y) {
    for (int x = rows.left(); x <= rows.right(); ++x)
      differing += shown.pixel(x, y) != drawn.pixel(x, y);
  }
  EXPECT_EQ(differing, 0) << "pixels on screen that a full paint does not show";
}

TEST_F(ResultGridViewTest, OtherChangesRepaintTheWholeView) {
  // The changes run in order on the same model: 40 rows become 41, then 40, then 20.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a row inserted above",
       [&] { model_.insertRow(0, QList<QStandardItem*>{new QStandardItem("new")}); }},
      {"a row removed", [&] { model_.removeRow(3); }},
      {"the model reset", [&] { model_.setRowCount(20); }},
      {"the font changed", [&] { view_.setFont(QFont("DejaVu Sans", 15)); }},
  };
  for (const auto& [name, change] : changes) {
    change();
    EXPECT_EQ(Settle(), QRegion(view_.viewport()->rect())) << name;
  }
}

}  // namespace
}  // namespace tessel
