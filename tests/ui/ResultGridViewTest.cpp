#include "ui/ResultGridView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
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
    test::RunUntil([] { return false; }, 100);
    return painted_.Take();
  }

  QRect RowRect(int row) const {
    return QRect(0, view_.rowViewportPosition(row), view_.viewport()->width(),
                 view_.rowHeight(row)) &
           view_.viewport()->rect();
  }

  QStandardItemModel model_{0, 2};
  ResultGridView view_;
  PaintedRegion painted_{*view_.viewport()};
};

TEST_F(ResultGridViewTest, RowsAppendedInViewRepaintOnlyThemselves) {
  view_.scrollToBottom();
  Settle();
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
  EXPECT_LE(painted.boundingRect().height(), 2 * view_.rowHeight(41));
}

TEST_F(ResultGridViewTest, OtherChangesRepaintTheWholeView) {
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a row inserted above", [&] { model_.insertRow(0, {new QStandardItem("new")}); }},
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
