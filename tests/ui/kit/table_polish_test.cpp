// Table polish on real, shown tables: the frozen first column and its sync, the totals divider,
// the chip column, the row wash and the pill, checked on grabbed pixels where they paint.
#include "ui/kit/table_polish.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <string>

#include "ui/kit/app_style.h"
#include "ui/kit/leak_rows.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {
namespace {

bool near(QColor actual, QColor expected, int tolerance = 3) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// `over` at `alpha` (0-255) on `under`.
QColor over(QColor top, int alpha, QColor under) {
  auto mix = [alpha](int a, int b) {
    return static_cast<int>(std::lround((a * alpha + b * (255 - alpha)) / 255.0));
  };
  return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                mix(top.blue(), under.blue()));
}

std::string name(QColor c) { return c.name().toStdString(); }

// A shown window carrying STYLE with one table of `rows` x `columns` cells "r,c".
class TableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { install(*qApp); }

  QTableWidget* make(int rows, int columns, QSize size = QSize(420, 260)) {
    window_ = std::make_unique<QWidget>();
    window_->setStyleSheet(STYLE);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new QTableWidget(rows, columns);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        table_->setItem(r, c,
                        new QTableWidgetItem(
                            QString::fromStdString(std::to_string(r) + "," + std::to_string(c))));
      }
    }
    // No focus, so no cell is current: its focus look would cover the painting under test.
    table_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(table_);
    window_->resize(size);
    return table_;
  }

  void show() {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  static QImage viewport_image(QAbstractItemView* view) {
    return view->viewport()->grab().toImage();
  }

  static void move_to(QAbstractItemView* view, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
  }

  std::unique_ptr<QWidget> window_;
  QTableWidget* table_ = nullptr;
};

// ---- frozen first column --------------------------------------------------------------------

TEST_F(TableTest, FrozenColumnSitsOnTheFirstColumnAndFollowsItsWidth) {
  QTableWidget* table = make(12, 8);
  for (int c = 0; c < 8; ++c) table->setColumnWidth(c, 100);
  table->setRowHeight(1, 50);
  table->setToolTip(QStringLiteral("Double-click a row"));
  QTableView* frozen = freeze_first_column(table);
  show();

  EXPECT_EQ(frozen->parentWidget(), table);
  EXPECT_EQ(frozen->model(), table->model());
  EXPECT_EQ(frozen->selectionModel(), table->selectionModel());
  EXPECT_EQ(frozen->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(frozen->rowHeight(1), 50);
  EXPECT_EQ(frozen->toolTip().toStdString(), "Double-click a row");
  EXPECT_EQ(table->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
  EXPECT_FALSE(frozen->isColumnHidden(0));
  for (int c = 1; c < 8; ++c) EXPECT_TRUE(frozen->isColumnHidden(c)) << c;

  const int frame = table->frameWidth();
  const int row_header = table->verticalHeader()->width();
  const QRect expected(row_header + frame, frame, 100,
                       table->viewport()->height() + table->horizontalHeader()->height());
  EXPECT_EQ(frozen->geometry(), expected);
  EXPECT_EQ(frozen->horizontalHeader()->height(), table->horizontalHeader()->height());

  table->setColumnWidth(0, 160);
  EXPECT_EQ(frozen->columnWidth(0), 160);
  EXPECT_EQ(frozen->width(), 160);

  window_->resize(500, 300);
  QApplication::processEvents();
  EXPECT_EQ(frozen->height(), table->viewport()->height() + table->horizontalHeader()->height());

  // A column the page adds later stays off the frozen view.
  table->insertColumn(3);
  EXPECT_TRUE(frozen->isColumnHidden(3));
  EXPECT_FALSE(frozen->isColumnHidden(0));
}

TEST_F(TableTest, VerticalScrollingMovesBothAndSidewaysLeavesTheFirstColumn) {
  QTableWidget* table = make(30, 8);
  for (int c = 0; c < 8; ++c) table->setColumnWidth(c, 120);
  table->verticalHeader()->hide();
  QTableView* frozen = freeze_first_column(table);
  show();
  ASSERT_GT(table->verticalScrollBar()->maximum(), 5);
  ASSERT_GT(table->horizontalScrollBar()->maximum(), 200);
  EXPECT_EQ(frozen->x(), table->frameWidth());  // no row header

  table->verticalScrollBar()->setValue(5);
  EXPECT_EQ(frozen->verticalScrollBar()->value(), 5);
  EXPECT_EQ(frozen->rowAt(frozen->rowViewportPosition(5) + 1), 5);
  EXPECT_EQ(frozen->rowViewportPosition(5), table->rowViewportPosition(5));

  const QRect before = frozen->geometry();
  table->horizontalScrollBar()->setValue(200);
  QApplication::processEvents();
  EXPECT_EQ(frozen->geometry(), before);
  EXPECT_EQ(frozen->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(table->columnViewportPosition(0), -200);  // the table itself moved by pixels
  EXPECT_EQ(frozen->columnViewportPosition(0), 0);
}

TEST_F(TableTest, DoubleClickOnTheFrozenColumnIsTheTablesOwn) {
  QTableWidget* table = make(5, 4);
  QTableView* frozen = freeze_first_column(table);
  show();
  QSignalSpy spy(table, &QTableWidget::cellDoubleClicked);
  const QPoint at = frozen->visualRect(table->model()->index(2, 0)).center();
  // The first click of the pair, then the double-click event itself.
  QTest::mouseClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
  EXPECT_EQ(spy.at(0).at(1).toInt(), 0);
}

TEST(ChipCell, HoldsTheChipCentredAfterTheLeftMargin) {
  QLabel* chip = position_chip(QStringLiteral("BB"));
  std::unique_ptr<QWidget> cell(chip_cell(chip, 20));
  cell->resize(120, 40);
  cell->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(cell.get()));
  EXPECT_EQ(cell->objectName().toStdString(), "chipCell");
  EXPECT_EQ(chip->parentWidget(), cell.get());
  EXPECT_EQ(chip->x(), 20);
  EXPECT_NEAR(chip->geometry().center().y(), 20, 1);
  EXPECT_LT(chip->width(), 100);  // free space on its right, not stretched
}

// ---- totals divider -------------------------------------------------------------------------

TEST_F(TableTest, DividerOnlyAboveTheLastRowAndItMovesWhenRowsAreAdded) {
  QTableWidget* table = make(4, 2);
  table->setItemDelegate(new TotalsRowDelegate(table));
  show();
  auto top_pixel = [table](int row, int column) {
    const QRect cell = table->visualRect(table->model()->index(row, column));
    return viewport_image(table).pixelColor(cell.center().x(), cell.top());
  };
  const QColor rule(TOTALS_RULE);
  for (int column = 0; column < 2; ++column) {
    EXPECT_TRUE(near(top_pixel(3, column), rule, 0)) << name(top_pixel(3, column));
    for (int row = 0; row < 3; ++row) {
      EXPECT_FALSE(near(top_pixel(row, column), rule, 8))
          << row << ": " << name(top_pixel(row, column));
    }
  }
  table->setRowCount(6);
  QApplication::processEvents();
  EXPECT_TRUE(near(top_pixel(5, 0), rule, 0)) << name(top_pixel(5, 0));
  EXPECT_FALSE(near(top_pixel(3, 0), rule, 8)) << name(top_pixel(3, 0));
}

// ---- chip column ----------------------------------------------------------------------------

class ChipColumn : public TableTest, public ::testing::WithParamInterface<bool> {};

// With the chip delegate a selected row shows the chip on the selection colour and no text;
// with the plain totals delegate the same cell shows its text beside the chip, so the check
// can see text where there is some.
TEST_P(ChipColumn, SelectedChipRowPaintsNoTextBesideTheChip) {
  const bool chip_delegate = GetParam();
  QTableWidget* table = make(3, 3);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setColumnWidth(0, 220);
  table->item(1, 0)->setText(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW"));
  QTableView* frozen = freeze_first_column(table);
  if (chip_delegate) {
    frozen->setItemDelegate(new ChipColumnDelegate(frozen));
  } else {
    frozen->setItemDelegate(new TotalsRowDelegate(frozen));
  }
  QWidget* holder = chip_cell(position_chip(QStringLiteral("UTG")));
  frozen->setIndexWidget(table->model()->index(1, 0), holder);
  table->selectRow(1);
  show();
  QApplication::processEvents();

  const QRect cell = frozen->visualRect(table->model()->index(1, 0));
  const QLabel* chip = holder->findChild<QLabel*>();
  ASSERT_NE(chip, nullptr);
  const int from = holder->mapTo(frozen->viewport(), chip->geometry().topRight()).x() + 4;
  const QImage image = viewport_image(frozen);
  int other = 0;
  for (int x = from; x < cell.right() - 2; ++x) {
    for (int y = cell.top() + 3; y < cell.bottom() - 3; ++y) {
      other += !near(image.pixelColor(x, y), QColor(ACCENT), 6);
    }
  }
  if (chip_delegate) {
    EXPECT_EQ(other, 0) << "text shows beside the chip";
    // The chip itself is drawn over the selection.
    const QPoint chip_centre = holder->mapTo(frozen->viewport(), chip->geometry().center());
    EXPECT_FALSE(
        near(image.pixelColor(chip->mapTo(frozen->viewport(), QPoint(2, 2))), QColor(ACCENT), 6));
    EXPECT_TRUE(cell.contains(chip_centre));
  } else {
    EXPECT_GT(other, 20) << "the control should show the cell's text";
  }
}

INSTANTIATE_TEST_SUITE_P(Delegates, ChipColumn, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "ChipColumnDelegate" : "TotalsRowDelegate";
                         });

// The sheet pads every item by 6 px and 12 px; the chip's holder must still get the whole cell,
// or a 32 px row squeezes the chip below its height and a narrow column cuts its text.
TEST_F(TableTest, ChipColumnGivesTheChipTheWholeCell) {
  QTableWidget* table = make(2, 2);
  table->setColumnWidth(0, 80);
  table->setRowHeight(0, 32);
  QTableView* frozen = freeze_first_column(table);
  frozen->setItemDelegate(new ChipColumnDelegate(frozen));
  QWidget* holder = chip_cell(position_chip(QStringLiteral("UTG")));
  frozen->setIndexWidget(table->model()->index(0, 0), holder);
  show();
  QApplication::processEvents();

  const QRect cell = frozen->visualRect(table->model()->index(0, 0));
  EXPECT_EQ(holder->geometry(), cell);
  const QLabel* chip = holder->findChild<QLabel*>();
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->x(), 12);
  EXPECT_GE(chip->width(), chip->sizeHint().width());
  EXPECT_GE(chip->height(), chip->sizeHint().height());
}

// ---- row wash -------------------------------------------------------------------------------

TEST_F(TableTest, WashFollowsThePointerButNeverBelowTheLastRowNorOnASelectedRow) {
  QTableWidget* table = make(3, 2, QSize(300, 260));
  auto* delegate = new RowPolishDelegate(table);
  table->setItemDelegate(delegate);
  show();
  EXPECT_TRUE(table->hasMouseTracking());
  auto pixel = [table](int row) {
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    return viewport_image(table).pixelColor(cell.right() - 4, cell.top() + 4);
  };
  const QColor base = pixel(1);
  EXPECT_TRUE(near(base, QColor(BG2), 2)) << name(base);
  const QColor washed = over(Qt::white, 20, QColor(BG2));

  const QRect row1 = table->visualRect(table->model()->index(1, 0));
  move_to(table, row1.center());
  EXPECT_EQ(delegate->hover_row(), 1);
  EXPECT_TRUE(near(pixel(1), washed, 2)) << name(pixel(1)) << " wanted " << name(washed);
  EXPECT_TRUE(near(pixel(0), QColor(BG2), 2)) << name(pixel(0));

  const QRect last = table->visualRect(table->model()->index(2, 0));
  move_to(table, QPoint(last.center().x(), last.bottom() + 30));
  EXPECT_EQ(delegate->hover_row(), -1);
  EXPECT_TRUE(near(pixel(1), QColor(BG2), 2)) << name(pixel(1));

  table->selectRow(1);
  move_to(table, row1.center());
  EXPECT_EQ(delegate->hover_row(), 1);
  EXPECT_TRUE(near(pixel(1), QColor(ACCENT), 2)) << name(pixel(1));

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(table->viewport(), &leave);
  EXPECT_EQ(delegate->hover_row(), -1);
}

TEST_F(TableTest, BarColumnDrawsADivergingBarUnderNumbersOnly) {
  QTableWidget* table = make(3, 2, QSize(400, 200));
  table->setColumnWidth(1, 200);
  auto* delegate = new RowPolishDelegate(table, 1);
  delegate->bar_max = 10.0;
  table->setItemDelegate(delegate);
  table->item(0, 1)->setData(Qt::UserRole, 10.0);
  table->item(1, 1)->setData(Qt::UserRole, -5.0);
  table->item(2, 1)->setData(Qt::UserRole, QStringLiteral("7"));  // a text is no number
  for (int r = 0; r < 3; ++r) table->item(r, 1)->setText(QString());
  show();
  const QImage image = viewport_image(table);
  auto cell = [table](int row) { return table->visualRect(table->model()->index(row, 1)); };
  auto at = [&image](QRect c, double x) {
    return image.pixelColor(static_cast<int>(x), c.bottom() + 1 - 6 - 2);
  };
  QColor green(GREEN);
  QColor red(RED);
  const QRect full = cell(0);
  const double centre = full.left() + 14 + (full.width() - 28) / 2.0;
  const double half = (full.width() - 28) / 2.0;
  EXPECT_TRUE(near(at(full, centre + half * 0.5), over(green, 190, QColor(BG2)), 4))
      << name(at(full, centre + half * 0.5));
  EXPECT_TRUE(near(at(full, centre - half * 0.5), QColor(BG2), 2));
  const QRect half_row = cell(1);
  EXPECT_TRUE(near(at(half_row, centre - half * 0.25), over(red, 190, QColor(BG2)), 4))
      << name(at(half_row, centre - half * 0.25));
  EXPECT_TRUE(near(at(half_row, centre - half * 0.75), QColor(BG2), 2))
      << name(at(half_row, centre - half * 0.75));
  EXPECT_TRUE(near(at(cell(2), centre + 4), QColor(BG2), 2)) << name(at(cell(2), centre + 4));
}

// ---- pill -----------------------------------------------------------------------------------

TEST_F(TableTest, PillIsCentredAndTintedInTheForegroundColour) {
  QTableWidget* table = make(2, 2, QSize(420, 200));
  table->setColumnWidth(0, 200);
  table->setItemDelegateForColumn(0, new PillDelegate(table));
  table->item(0, 0)->setText(QStringLiteral("Fish"));
  table->item(0, 0)->setForeground(QColor(RED));
  table->item(1, 0)->setText(QString());
  show();
  const QImage image = viewport_image(table);
  const QRect cell = table->visualRect(table->model()->index(0, 0));
  const int y = cell.center().y();
  int left = -1;
  int right = -1;
  for (int x = cell.left() + 1; x < cell.right() - 1; ++x) {
    if (!near(image.pixelColor(x, y), QColor(BG2), 2)) {
      if (left < 0) left = x;
      right = x;
    }
  }
  ASSERT_GT(left, cell.left() + 10) << "the pill starts at the cell's edge";
  // Centred in the cell (within a pixel of rounding).
  EXPECT_NEAR((left + right) / 2.0, cell.left() + cell.width() / 2.0, 1.5);
  // A few pixels in from its end: the fill, RED at alpha 36 on the table.
  EXPECT_TRUE(near(image.pixelColor(left + 3, y), over(QColor(RED), 36, QColor(BG2)), 4))
      << name(image.pixelColor(left + 3, y));
  // The text itself is drawn in the full colour somewhere inside.
  bool text = false;
  for (int x = left; x <= right && !text; ++x) {
    for (int dy = -6; dy <= 6 && !text; ++dy)
      text = near(image.pixelColor(x, y + dy), QColor(RED), 40);
  }
  EXPECT_TRUE(text);

  // An empty pill cell shows the cell's normal look only.
  const QRect empty = table->visualRect(table->model()->index(1, 0));
  for (int x = empty.left() + 2; x < empty.right() - 2; ++x) {
    ASSERT_TRUE(near(image.pixelColor(x, empty.center().y()), QColor(BG2), 2)) << x;
  }
}

}  // namespace
}  // namespace quillrake::ui::kit
