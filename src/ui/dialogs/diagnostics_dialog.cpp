/*
 * A modal dialog that shows the hand count, size, paths and exchange-rate date of the current
 * profile's database, and lets the player open the folder or log, copy the figures or build a
 * support bundle. The constructor reads everything once into members, and the labels, the copied
 * text and the button actions work from that snapshot. A bundle build goes through run_async:
 * set_building locks the dialog first, and either callback unlocks it before reporting. After a
 * success the file is shown in the file manager and a support mail is offered.
 */
#include "ui/dialogs/diagnostics_dialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <string>
#include <system_error>

#include "base/number_text.h"
#include "config/logging.h"
#include "config/paths.h"
#include "config/version.h"
#include "core/parsers/usd_conversion.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "database/support_bundle.h"
#include "ui/kit/asker.h"
#include "ui/kit/desktop_open.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

namespace fs = std::filesystem;

namespace {

// Sizes are counted in units of 1024 × 1024 bytes, so a file of 52,428,800 bytes shows as 50 MB.
constexpr double MIB = 1048576.0;
const QString BUNDLE_TITLE = QStringLiteral("Support Bundle");

// What the bundle holds and what it never holds, so the player knows before sending it.
const QString BUNDLE_NOTE = QStringLiteral(
    "The bundle holds counts, sizes and folders, your settings (player name, aliases, folder "
    "paths; the usage-ping id removed) and the logs, which can hold player names and paths. "
    "Never hands or the database.");
const QString BUSY_NOTE = QStringLiteral("Building the support bundle…");

// Passes the length along because a string_view need not end in a null character.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

QString diagnostics_title() { return QStringLiteral("Database & Diagnostics"); }

}  // namespace

DiagnosticsDialog::DiagnosticsDialog(database::PokerDatabase& db, QWidget* parent)
    : QDialog(parent), db_(db) {
  // The paths are fixed here for the dialog's life, so the labels, the buttons and the bundle all
  // refer to the same files.
  data_dir_ = config::profile_data_dir();
  db_file_ = data_dir_ / "qv_poker.db";
  log_path_ = config::log_path();
  std::error_code ec;
  const std::uintmax_t bytes = fs::file_size(db_file_, ec);
  // On failure file_size returns the largest possible number, so the error code decides; a missing
  // file shows as size 0.
  size_mib_ = ec ? 0.0 : static_cast<double>(bytes) / MIB;
  {
    // The lock covers just the count and is released before any widget is built. The mutex is
    // recursive, so a thread already holding it can still open the dialog.
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    hands_count_ = db_.hand_count();
  }
  const bool log_exists = fs::exists(log_path_, ec);

  setStyleSheet(kit::STYLE);
  setWindowTitle(diagnostics_title());
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(10);

  hands_ = kit::lbl(QStringLiteral("Hands in database: ") +
                        QString::fromStdString(base::grouped_int(hands_count_)),
                    14, kit::TEXT, true);
  layout->addWidget(hands_);
  size_ = kit::lbl(QStringLiteral("Database size: ") +
                       QString::fromStdString(base::grouped(size_mib_, 1)) + QStringLiteral(" MB"),
                   12, kit::TEXT, false, true);
  layout->addWidget(size_);
  // These lines can be selected with the mouse, so a single path can be copied without the whole
  // diagnostic text.
  for (const QString& line :
       {QStringLiteral("Database file:  ") + qpath(db_file_),
        QStringLiteral("Log file:  ") + qpath(log_path_),
        QStringLiteral("Exchange rates as of:  ") + qs(core::parsers::FX_RATES_AS_OF) +
            QStringLiteral("  (fixed snapshot — see core/currency)")}) {
    QLabel* label = kit::lbl(line, 12, kit::TEXT, false, true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
  }
  layout->addStretch(1);

  auto* tools = new QHBoxLayout();
  auto* open_folder = new QPushButton(QStringLiteral("Open Data Folder"), this);
  view_log_ = new QPushButton(QStringLiteral("View Log File"), this);
  // Decided once, at opening: a log file created later does not enable the button until the dialog
  // is opened again.
  view_log_->setEnabled(log_exists);
  auto* copy = new QPushButton(QStringLiteral("Copy Diagnostic Info"), this);
  connect(open_folder, &QPushButton::clicked, this, kit::guarded([this] { open_data_folder(); }));
  connect(view_log_, &QPushButton::clicked, this, kit::guarded([this] { view_log_file(); }));
  connect(copy, &QPushButton::clicked, this, kit::guarded([this] { copy_diagnostic_info(); }));
  tools->addWidget(open_folder);
  tools->addWidget(view_log_);
  tools->addWidget(copy);
  tools->addStretch(1);
  layout->addLayout(tools);

  auto* bundle_row = new QHBoxLayout();
  bundle_ = new QPushButton(QStringLiteral("Create Support Bundle..."), this);
  connect(bundle_, &QPushButton::clicked, this, kit::guarded([this] { create_support_bundle(); }));
  // Aligned to the top because the note beside it wraps over several lines and would otherwise
  // leave the button centred against them.
  bundle_row->addWidget(bundle_, 0, Qt::AlignTop);
  note_ = kit::lbl(BUNDLE_NOTE, 11, kit::TEXT, false, true);
  note_->setWordWrap(true);
  bundle_row->addWidget(note_, 1);
  layout->addLayout(bundle_row);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // Kept as a member so that set_building can disable it during a build.
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // Taller than the usual size when long paths or a large font wrap the texts.
  resize(580, std::max(320, heightForWidth(580)));
}

// Uses the values read at construction, not fresh ones, so the copied text agrees with the labels
// even if hands were imported since.
QString DiagnosticsDialog::diagnostic_text() const {
  return QStringList{
      QStringLiteral("Quillrake ") + qs(config::APP_VERSION),
      QStringLiteral("OS: ") + QString::fromStdString(database::os_description()),
      QStringLiteral("Hands in database: ") +
          QString::fromStdString(base::grouped_int(hands_count_)),
      QStringLiteral("Database size: ") + QString::fromStdString(base::grouped(size_mib_, 1)) +
          QStringLiteral(" MB"),
      QStringLiteral("Database file: ") + qpath(db_file_),
      QStringLiteral("Log file: ") + qpath(log_path_),
      QStringLiteral("Exchange rates as of: ") + qs(core::parsers::FX_RATES_AS_OF),
  }
      .join(QLatin1Char('\n'));
}

// The link carries no attachment, so the body names the bundle file and asks the sender to attach
// it.
QString DiagnosticsDialog::support_mail_link(const QString& bundle_file_name) {
  return kit::mail_link(
      qs(config::SUPPORT_EMAIL),
      QStringLiteral("Quillrake ") + qs(config::APP_VERSION) + QStringLiteral(" support"),
      QStringLiteral("What happened, and what did you expect?\n\n\n(Please "
                     "attach: ") +
          bundle_file_name + QStringLiteral(")"));
}

void DiagnosticsDialog::open_data_folder() {
  // The warning repeats the path, so the player can still go to the folder by hand.
  if (!kit::open_path(qpath(data_dir_))) {
    kit::show_warning(this, diagnostics_title(),
                      QStringLiteral("Couldn't open the data folder:\n") + qpath(data_dir_));
  }
}

void DiagnosticsDialog::view_log_file() {
  if (!kit::open_path(qpath(log_path_))) {
    kit::show_warning(this, diagnostics_title(),
                      QStringLiteral("Couldn't open the log file:\n") + qpath(log_path_));
  }
}

void DiagnosticsDialog::copy_diagnostic_info() {
  QGuiApplication::clipboard()->setText(diagnostic_text());
}

void DiagnosticsDialog::create_support_bundle() {
  // Refuses a second build while one runs, in addition to the disabled button.
  if (building_) return;
  const QString path =
      kit::pick_save_file(this, QStringLiteral("Create Support Bundle"),
                          qpath(database::default_bundle_path(config::APP_VERSION)),
                          {QStringLiteral("Zip Files (*.zip)")});
  // An empty path means the picker was cancelled; nothing has been locked yet, so the dialog stays
  // as it was.
  if (path.isEmpty()) return;
  database::SupportBundleSource source;
  // A pointer to the open connection, not a copy: the database object must outlive the build.
  source.conn = &db_.conn;
  source.data_dir = data_dir_;
  source.log_path = log_path_;
  source.app_version = std::string(config::APP_VERSION);
  // Set before the job starts, so there is no moment in which the dialog could be closed or a
  // second build begun.
  set_building(true);
  // Without the query lock: the bundle takes it only for its two database reads, so the pages
  // keep loading while the folders are walked and the zip is written.
  run_async(
      [source, dest = fs::path(path.toStdString())] {
        // Works on captured copies of the source and the destination and touches no widget; the
        // path it returns is handed to the success callback.
        return qpath(database::build_support_bundle(dest, source));
      },
      [this](const QString& made) {
        // Unlocks before bundle_made opens its question, so the dialog can be closed again
        // whatever the player answers.
        set_building(false);
        bundle_made(made);
      },
      [this](const QString& message) {
        // Unlocks on failure too; otherwise done would go on refusing and the dialog could not be
        // closed.
        set_building(false);
        config::get_logger("ui.diagnostics_dialog")
            .warning("Support bundle failed: " + message.toStdString());
        kit::show_warning(this, BUNDLE_TITLE,
                          QStringLiteral("Couldn't create the support bundle:\n") + message);
      },
      QStringLiteral("support_bundle"), false);
}

void DiagnosticsDialog::bundle_made(const QString& path) {
  // A failure here is only logged, because the bundle is already written and the question below
  // names its path.
  if (!kit::reveal_in_explorer(path)) {
    config::get_logger("ui.diagnostics_dialog")
        .warning("Could not show the support bundle in the file manager: " + path.toStdString());
  }
  const kit::StandardButton answer = kit::ask_question(
      this, BUNDLE_TITLE,
      QStringLiteral("Saved to:\n") + path +
          QStringLiteral("\n\nIt's open in File Explorer — attach it to your email. Open an email "
                         "to support now?"));
  // Any answer but yes, including a dismissed box, ends here with the bundle kept on disk.
  if (answer != kit::StandardButton::yes) return;
  // The link is treated as already percent-encoded, so it is parsed in that form and its escapes
  // are not encoded again. Only the file name goes into the mail, not the folder.
  kit::open_url(QUrl::fromEncoded(support_mail_link(QFileInfo(path).fileName()).toLatin1()));
}

// The one place that changes the flag, so flag, buttons and note stay in step. The folder, log and
// copy buttons keep working during a build.
void DiagnosticsDialog::set_building(bool building) {
  building_ = building;
  bundle_->setEnabled(!building);
  ok_->setEnabled(!building);
  note_->setText(building ? BUSY_NOTE : BUNDLE_NOTE);
}

// Ok, Escape and the window's close button all lead to this method, so one check blocks every one
// of them. The callbacks of a running build use this dialog's members, hence set_building(false)
// must come before any attempt to close.
void DiagnosticsDialog::done(int result) {
  if (building_) return;  // the bundle's answer needs the dialog
  QDialog::done(result);
}

}  // namespace quillrake::ui::dialogs
