/*
 * Builds the version list dialog from the local changelog, then updates it when a side check
 * answers. The constructor lays out the widgets, fills the list through set_entries() and starts
 * the check. The answer reaches on_answer(), which may call set_entries() again with the feed's
 * entries. Picking a row leads to show_row(), which indexes entries_ by row number, so list_ and
 * entries_ must keep the same order. The update button only records the request and closes the
 * dialog; the caller reads the request afterwards.
 */
#include "ui/dialogs/version_manager_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "config/settings.h"
#include "config/version.h"
#include "ui/dialogs/changelog.h"
#include "ui/dialogs/update_controller.h"
#include "ui/dialogs/update_fetch.h"
#include "ui/dialogs/update_texts.h"
#include "ui/kit/desktop_open.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

namespace {

constexpr const char* LINK_BLUE = "#58a6ff";

// The length is passed on because a string_view need not end in a zero byte.
QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString running() { return q(config::APP_VERSION); }

// A pill label (object name "versionPill"): the text and a 1 px edge in `colour`.
QLabel* _pill(const QString& text, const QString& colour) {
  auto* pill = new QLabel(text);
  pill->setObjectName(QStringLiteral("versionPill"));
  pill->setTextFormat(Qt::PlainText);
  // Both uses of %1 are filled by the single arg() call, so the text and the edge share one
  // colour.
  pill->setStyleSheet(QStringLiteral("QLabel#versionPill { color: %1; border: 1px solid %1;"
                                     " border-radius: 8px; padding: 1px 7px; font-size: 10px;"
                                     " font-weight: 700; background: transparent; }")
                          .arg(colour));
  return pill;
}

}  // namespace

VersionRow::VersionRow(const ChangelogEntry& entry, const QString& tag, QWidget* parent)
    : QWidget(parent) {
  // Without this attribute the row widget, which covers its list item, would take the mouse press
  // and the list could not select the row.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setStyleSheet(QStringLiteral("background: transparent;"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 12, 9);
  row->setSpacing(8);
  auto* column = new QVBoxLayout();
  column->setSpacing(1);
  column->addWidget(kit::lbl(QString::fromStdString(entry.version), 13, kit::TEXT, true));
  const QString date = fmt_date(entry.date);
  // A single space keeps an undated row as tall as the others.
  column->addWidget(
      kit::lbl(date.isEmpty() ? QStringLiteral(" ") : date, 11, kit::TEXT, false, true));
  row->addLayout(column);
  row->addStretch(1);
  if (tag == QLatin1String("installed")) {
    pill_ = _pill(QStringLiteral("INSTALLED"), QLatin1String(kit::GREEN));
  } else if (tag == QLatin1String("new")) {
    pill_ = _pill(QStringLiteral("NEW"), QLatin1String(LINK_BLUE));
  }
  // The pill stays null for a tag other than "installed" or "new", and the stretch added before it
  // keeps a pill at the right edge.
  if (pill_) row->addWidget(pill_, 0, Qt::AlignVCenter);
}

// The order matters towards the end: the widgets and their connections come first, then the local
// entries, then the side check. That way on_answer() always finds a complete dialog to update.
VersionManagerDialog::VersionManagerDialog(UpdateController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setStyleSheet(dialog_style());
  setWindowTitle(QStringLiteral("Quillrake versions"));
  setModal(true);
  resize(860, 540);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 18);
  layout->setSpacing(14);

  auto* columns = new QHBoxLayout();
  columns->setSpacing(16);
  auto* left = new QVBoxLayout();
  left->setSpacing(8);
  left->addWidget(kit::lbl(QStringLiteral("VERSIONS"), 11, kit::TEXT, true, true));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("versionList"));
  list_->setFixedWidth(260);
  left->addWidget(list_, 1);
  update_ = new QPushButton(QStringLiteral("Checking for updates…"), this);
  // The button stays disabled until on_answer() reports an available update; a failed check
  // changes only its text.
  update_->setEnabled(false);
  // QDialog makes push buttons auto-default, so without this Enter could press the button.
  update_->setAutoDefault(false);
  left->addWidget(update_);
  columns->addLayout(left);
  auto* right = new QVBoxLayout();
  right->setSpacing(8);
  right->addWidget(kit::lbl(QStringLiteral("CHANGES"), 11, kit::TEXT, true, true));
  changes_ = notes_browser(this);
  right->addWidget(changes_, 1);
  columns->addLayout(right, 1);
  layout->addLayout(columns, 1);

  auto* rule = new QFrame(this);
  rule->setFixedHeight(1);
  rule->setStyleSheet(
      QStringLiteral("background: %1; border: none;").arg(QLatin1String(kit::BORDER)));
  layout->addWidget(rule);

  auto* footer = new QHBoxLayout();
  footer->setSpacing(16);
  auto* facts = new QVBoxLayout();
  facts->setSpacing(2);
  facts->addWidget(kit::lbl(QStringLiteral("Your version:  ") + running(), 12));
  latest_ = kit::lbl(QStringLiteral("Latest version:  checking…"), 12, kit::TEXT, false, true);
  facts->addWidget(latest_);
  const QString domain = QString::fromStdString(update_site().web_domain);
  const QString page = QStringLiteral("https://") + domain + QStringLiteral("/changelog/");
  link_ =
      new QLabel(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">"
                                "%3/changelog</a>")
                     .arg(page.toHtmlEscaped(), QLatin1String(LINK_BLUE), domain.toHtmlEscaped()),
                 this);
  link_->setTextFormat(Qt::RichText);
  // QLabel emits linkActivated only while it does not open links itself, so this must stay false
  // for the address check in the handler below to run.
  link_->setOpenExternalLinks(false);
  link_->setStyleSheet(QStringLiteral("font-size: 12px; background: transparent;"));
  connect(link_, &QLabel::linkActivated, this, [](const QString& href) {
    const QUrl url(href);
    if (is_allowed_address(url)) kit::open_url(url);
  });
  facts->addWidget(link_);
  footer->addLayout(facts);
  footer->addStretch(1);
  auto_check_ = new QCheckBox(QStringLiteral("Check for updates automatically"), this);
  auto_check_->setToolTip(
      QStringLiteral("Once a day, the first time Quillrake opens that day.\n"
                     "Only downloads a small version file; nothing about you "
                     "is sent."));
  // The stored setting is applied before toggled is connected, so opening the dialog does not
  // write it back.
  auto_check_->setChecked(config::get_auto_update_check());
  connect(auto_check_, &QCheckBox::toggled, this,
          kit::guarded([](bool on) { config::set_auto_update_check(on); }));
  footer->addWidget(auto_check_, 0, Qt::AlignVCenter);
  close_ = kit::secondary(new QPushButton(QStringLiteral("Close"), this));
  close_->setAutoDefault(false);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  footer->addWidget(close_, 0, Qt::AlignVCenter);
  layout->addLayout(footer);

  connect(list_, &QListWidget::currentRowChanged, this,
          kit::guarded([this](int row) { show_row(row); }));
  // The result is tested again on the click, so accept() runs with update_requested_ set only when
  // an update was really reported.
  connect(update_, &QPushButton::clicked, this, kit::guarded([this] {
            if (!result_ || !result_->update_available) return;
            update_requested_ = true;
            accept();
          }));

  set_entries(get_all_entries());
  job_ = controller_.run_side_check();
  connect(job_, &Thread::done, this, kit::guarded([this](const CheckPayload& payload) {
            on_answer(payload.result, payload.entries);
          }));
  // A failed job takes the same path as an unsuccessful check: an empty result and no feed, which
  // leaves the local list in place.
  connect(job_, &Thread::failed, this, kit::guarded([this] { on_answer({}, {}); }));
}

// QDialog's accept() and reject() both end here, so this one override covers each button and the
// window's close control. closed_ is set before the base call, and on_answer() tests it in case an
// answer still gets through after the disconnect. job_ is a QPointer and reads as null once the
// thread object is gone.
void VersionManagerDialog::done(int result) {
  closed_ = true;
  if (job_) job_->disconnect(this);
  QDialog::done(result);
}

// Adds the running version if the list lacks it, sorts newest first, and rebuilds the rows. With
// 1.2 and 1.4 given and 1.3 running, the rows become 1.4 (new), 1.3 (installed, without notes) and
// 1.2, and row 0 is selected. If nothing is newer than the running version, its own row is
// selected instead.
void VersionManagerDialog::set_entries(std::vector<ChangelogEntry> entries) {
  const std::string now(config::APP_VERSION);
  if (std::none_of(entries.begin(), entries.end(),
                   [&](const ChangelogEntry& e) { return e.version == now; })) {
    entries.push_back({now, "", ""});
  }
  std::vector<VersionKey> keys;
  for (const ChangelogEntry& e : entries) keys.push_back(version_key(e.version));
  // Indices are sorted rather than entries, so that keys[i] keeps belonging to entries[i] while
  // the order changes. The stable sort leaves entries with equal keys in their given order.
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] > keys[b]; });
  entries_.clear();
  // Each index occurs once in `order`, so no entry is moved from twice.
  for (size_t i : order) entries_.push_back(std::move(entries[i]));

  // Clearing and refilling the list changes its current row, which would call show_row() for rows
  // still being built. As the blocker also silences setCurrentRow(), show_row() is called by hand
  // at the end.
  const QSignalBlocker blocker(list_);
  list_->clear();
  int select = 0;
  bool any_newer = false;
  int installed = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const ChangelogEntry& e = entries_[i];
    QString tag;
    if (e.version == now) {
      tag = QStringLiteral("installed");
      installed = static_cast<int>(i);
    } else if (is_newer(e.version, now)) {
      tag = QStringLiteral("new");
      any_newer = true;
    }
    auto* row = new VersionRow(e, tag);
    auto* item = new QListWidgetItem(list_);
    // The item itself has no text, so it must take its height from the row widget or the row would
    // be cut off.
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
  }
  if (!any_newer) select = installed;
  list_->setCurrentRow(select);
  show_row(select);
}

void VersionManagerDialog::show_row(int row) {
  // Qt reports row -1 when the list has no current item; the notes then stay as they are.
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  const ChangelogEntry& e = entries_[static_cast<size_t>(row)];
  // An empty body is normal for the entry that set_entries() adds for the running version, so a
  // heading and a short sentence stand in for the notes.
  const QString md = e.body.empty() ? QStringLiteral("## ") + QString::fromStdString(e.version) +
                                          QStringLiteral("\n\nNo notes for this version.")
                                    : changes_markdown({e});
  set_markdown(changes_, md);
}

void VersionManagerDialog::on_answer(const std::optional<UpdateCheckResult>& result,
                                     const std::optional<std::vector<ChangelogEntry>>& feed) {
  if (closed_) return;
  result_ = result;
  // An absent result means the job failed; a present one with `checked` false means it ran without
  // getting an answer. Both return before note_checked(), so a failed attempt is not recorded as a
  // check.
  if (!result || !result->checked) {
    latest_->setText(QStringLiteral("Latest version:  couldn't check -- are you online?"));
    update_->setText(QStringLiteral("Couldn't check for updates"));
    return;
  }
  controller_.note_checked();
  latest_->setText(QStringLiteral("Latest version:  ") +
                   QString::fromStdString(result->latest_version.value_or("")));
  latest_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                             .arg(QLatin1String(kit::TEXT)));
  // An absent or empty feed keeps the entries loaded at the start. Otherwise the list is rebuilt,
  // which also resets the row the user had selected.
  if (feed && !feed->empty()) set_entries(*feed);
  if (result->update_available) {
    update_->setText(QStringLiteral("Update to ") +
                     QString::fromStdString(result->latest_version.value_or("")));
    update_->setEnabled(true);
  } else {
    update_->setText(QStringLiteral("You're on the latest version"));
    update_->setEnabled(false);
  }
}

}  // namespace quillrake::ui::dialogs
