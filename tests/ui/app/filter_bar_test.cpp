#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <mutex>

#include "database/query_lock.h"
#include "models/stakes.h"
#include "ui/app/custom_range_dialog.h"
#include "ui/app/game_type_toggle.h"
#include "ui/kit/activity.h"
#include "ui/kit/empty_state.h"
#include "ui/pages/data_analysis/data_analysis_tab.h"
#include "ui/pages/population/population_tab.h"
#include "ui/placeholders/page_scope.h"
#include "window_fixture.h"

namespace quillrake::ui::app {
namespace {

using test::WindowTest;

// The demo hands of the fixture all fall in January 2026.
class FilterBarTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    open_window();
  }
  // Picks a period as the player does: the list's activated signal.
  void choose_period(const QString& text) {
    const int index = parts().period_cb->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    parts().period_cb->setCurrentIndex(index);
    Q_EMIT parts().period_cb->activated(index);
  }
  // Answers the custom-range dialog the window is about to open.
  void answer_custom_range(std::function<void(CustomRangeDialog&)> answer) {
    auto* poll = new QTimer(window.get());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
      auto* dialog = qobject_cast<CustomRangeDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      poll->stop();
      poll->deleteLater();
      answer(*dialog);
    });
    poll->start();
  }
  QString overview_line() const { return overview_hands(); }
};

TEST_F(FilterBarTest, LaysOutTheControlsInOrder) {
  QStringList periods;
  for (auto p : PERIODS) periods << QString::fromUtf8(p.data(), static_cast<qsizetype>(p.size()));
  periods << "Custom Range...";
  EXPECT_EQ(items(parts().period_cb), periods);
  EXPECT_EQ(parts().period_cb->currentText(), "This Month");
  EXPECT_GE(parts().period_cb->maxVisibleItems(), parts().period_cb->count());
  EXPECT_EQ(items(parts().site_cb), (QStringList{"All Sites", "demo"}));
  EXPECT_EQ(parts().stakes_cb->itemText(0), "All Stakes");
  EXPECT_GT(parts().stakes_cb->count(), 1);
  EXPECT_EQ(parts().game_type_toggle->value(), "cash");
  EXPECT_EQ(parts().info_lbl->text(), "2026-01-01 → 2026-01-20");
  EXPECT_EQ(parts().refresh_btn->text(), "↻ Refresh");
  EXPECT_EQ(parts().refresh_btn->height(), 28);
  EXPECT_EQ(parts().refresh_btn->toolTip(), "Refresh (Ctrl+R)");
  EXPECT_EQ(parts().refresh_btn->cursor().shape(), Qt::PointingHandCursor);
  // Left to right: the period list first, the Refresh button last.
  window->show();
  QCoreApplication::processEvents();
  EXPECT_LT(parts().period_cb->x(), parts().stakes_cb->x());
  EXPECT_LT(parts().stakes_cb->x(), parts().site_cb->x());
  EXPECT_LT(parts().site_cb->x(), parts().game_type_toggle->x());
  EXPECT_LT(parts().info_lbl->x(), parts().refresh_btn->x());
  EXPECT_EQ(parts().filter_bar->width() - (parts().refresh_btn->x() + parts().refresh_btn->width()),
            24);
  EXPECT_EQ(window->findChild<QWidget*>("period_cb"), parts().period_cb);
  EXPECT_EQ(window->findChild<QWidget*>("game_type_toggle"),
            static_cast<QWidget*>(parts().game_type_toggle));
}

TEST_F(FilterBarTest, CascadesPeriodThenSitesThenStakesThenPages) {
  QStringList order;
  int loads_started = 0;
  // Each step once, however many signals it gives.
  const auto note = [&](const QString& step) {
    if (order.isEmpty() || order.back() != step) order << step;
  };
  // The counter and the window outlive this body: the connections end with it, before the
  // locals they write to.
  QObject scope;
  QObject::connect(parts().site_cb->model(), &QAbstractItemModel::rowsInserted, &scope,
                   [&] { note("sites"); });
  QObject::connect(parts().stakes_cb->model(), &QAbstractItemModel::rowsInserted, &scope,
                   [&] { note("stakes"); });
  QObject::connect(&kit::activity(), &kit::Activity::changed, &scope, [&](int) { note("load"); });
  QObject::connect(&kit::activity(), &kit::Activity::changed, &scope,
                   [&, last = 0](int count) mutable {
                     if (count > last) loads_started += count - last;
                     last = count;
                   });
  choose_period("All Time");
  settle();
  // Each list is filled after its own load, and the pages load last.
  EXPECT_EQ(order, (QStringList{"load", "sites", "load", "stakes", "load"}));
  // Sites, stakes, one load per page, and the Stats container's Trend load and Leaks look-up.
  EXPECT_EQ(loads_started, 2 + 5 + 2);
  EXPECT_EQ(parts().info_lbl->text(), "2000-01-01 → 2026-01-20");
  EXPECT_EQ(overview_line(), hands_line(hands_until({2026, 1, 20})));
}

TEST_F(FilterBarTest, ASiteOrStakeWithoutHandsInTheNewPeriodFallsBackToAll) {
  parts().site_cb->setCurrentText("demo");
  settle();
  const QString stake = parts().stakes_cb->itemText(1);
  parts().stakes_cb->setCurrentText(stake);
  settle();
  EXPECT_EQ(overview_scope(), "DemoHero | 2026-01-01 | 2026-01-20 | " + stake + " | demo | cash");
  choose_period("Last Year");
  settle();
  EXPECT_EQ(items(parts().site_cb), QStringList{"All Sites"});
  EXPECT_EQ(parts().site_cb->currentText(), "All Sites");
  EXPECT_EQ(items(parts().stakes_cb), QStringList{"All Stakes"});
  EXPECT_EQ(overview_line(), hands_line(0));
  choose_period("This Month");
  settle();
  // The earlier choices are gone, not brought back.
  EXPECT_EQ(parts().site_cb->currentText(), "All Sites");
  EXPECT_EQ(parts().stakes_cb->currentText(), "All Stakes");
}

TEST_F(FilterBarTest, ASiteChangeWhileTheSitesLoadDropsThatList) {
  {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    choose_period("Last Year");  // would leave only "All Sites"
    parts().site_cb->setCurrentText("demo");
  }
  settle();
  EXPECT_EQ(items(parts().site_cb), (QStringList{"All Sites", "demo"}));
  EXPECT_EQ(parts().site_cb->currentText(), "demo");
  // Only the new choice's stakes were loaded: none in Last Year.
  EXPECT_EQ(items(parts().stakes_cb), QStringList{"All Stakes"});
  EXPECT_EQ(overview_scope(), "DemoHero | 2025-01-01 | 2025-12-31 | all | demo | cash");
}

TEST_F(FilterBarTest, TournamentsListOnlyAllStakes) {
  ASSERT_GT(parts().stakes_cb->count(), 1);
  QTest::mouseClick(parts().game_type_toggle->button("tournament"), Qt::LeftButton);
  settle();
  EXPECT_EQ(items(parts().stakes_cb), QStringList{"All Stakes"});
  EXPECT_EQ(parts().header_hands_lbl->text(), "Hero: DemoHero  |  0 hands loaded");
  EXPECT_EQ(parts().tab_overview->scope().game_type, "tournament");
  EXPECT_EQ(
      parts().tab_overview->tournament_view()->card_value(QStringLiteral("Tournaments"))->text(),
      "0");
  EXPECT_EQ(parts().tab_data_analysis->empty_state()->title_label()->text(), "Cash games only");
  QTest::mouseClick(parts().game_type_toggle->button("cash"), Qt::LeftButton);
  settle();
  EXPECT_GT(parts().stakes_cb->count(), 1);
  EXPECT_EQ(parts().header_hands_lbl->text(), "Hero: DemoHero  |  240 hands loaded");
}

TEST_F(FilterBarTest, ABackwardsCustomRangeIsUsedForwards) {
  answer_custom_range([](CustomRangeDialog& d) {
    d.from_edit()->setDate(QDate(2026, 1, 3));
    d.to_edit()->setDate(QDate(2026, 1, 1));
    d.accept();
  });
  choose_period("Custom Range...");
  settle();
  EXPECT_EQ(parts().info_lbl->text(), "2026-01-01 → 2026-01-03");
  EXPECT_EQ(overview_line(), hands_line(hands_until({2026, 1, 3})));

  // Opened again, it starts on the range accepted last; cancelled, nothing changes.
  QDate from_shown;
  QDate to_shown;
  answer_custom_range([&](CustomRangeDialog& d) {
    from_shown = d.from_edit()->date();
    to_shown = d.to_edit()->date();
    d.reject();
  });
  choose_period("Custom Range...");
  EXPECT_EQ(from_shown, QDate(2026, 1, 1));
  EXPECT_EQ(to_shown, QDate(2026, 1, 3));
  EXPECT_EQ(parts().period_cb->currentText(), "Custom Range...");
  EXPECT_EQ(parts().info_lbl->text(), "2026-01-01 → 2026-01-03");
}

TEST_F(FilterBarTest, CancellingTheCustomRangeShowsThePeriodAgainAndLoadsNothing) {
  choose_period("Last 3 Months");
  settle();
  QDate from_shown;
  answer_custom_range([&](CustomRangeDialog& d) {
    from_shown = d.from_edit()->date();
    d.reject();
  });
  QSignalSpy loads(&kit::activity(), &kit::Activity::changed);
  QSignalSpy activated(parts().period_cb, &QComboBox::activated);
  choose_period("Custom Range...");
  // With no range accepted yet the dialog opens on This Month.
  EXPECT_EQ(from_shown, QDate(2026, 1, 1));
  EXPECT_EQ(parts().period_cb->currentText(), "Last 3 Months");
  EXPECT_EQ(activated.count(), 1);  // the choice itself, not the going back
  EXPECT_EQ(loads.count(), 0);
  EXPECT_FALSE(kit::has_running_async_work(window.get()));
  EXPECT_EQ(parts().info_lbl->text(), "2025-10-20 → 2026-01-20");
}

TEST_F(FilterBarTest, PagesGetTheirTwoArgumentShapes) {
  parts().site_cb->setCurrentText("demo");
  settle();
  // Population is built with the hero and database and takes the scope only: the demo site's
  // opponents fill its table.
  EXPECT_FALSE(parts().tab_population->rows().empty());
  EXPECT_EQ(parts().tab_population->table->rowCount(),
            static_cast<int>(parts().tab_population->rows().size()));
  EXPECT_EQ(parts().tab_overview->currency(), "£");
}

}  // namespace
}  // namespace quillrake::ui::app
