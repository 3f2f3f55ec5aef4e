/*
 * Turns update data into the strings the dialogs display and builds their common style sheet. The
 * formatters keep no state and answer missing values with an empty string, so callers can pass
 * optional fields straight on; only the style sheet is cached.
 */
#include "ui/dialogs/update_texts.h"

#include <array>
#include <string_view>

#include "base/iso_datetime.h"
#include "base/number_text.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

namespace {

constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString build_style() {
  using namespace kit;
  // The arg call binds to the literal alone, so a percent sign in STYLE is left as it is. Numbered
  // places let one colour serve several rules, as %3 does for the borders.
  return STYLE + QStringLiteral(
                     "QTextBrowser { background: %1; color: %2; border: 1px solid %3;"
                     " border-radius: 6px; padding: 6px 10px; font-size: 13px; }"
                     "QProgressBar { background: %4; border: 1px solid %3; border-radius: 5px;"
                     " min-height: 10px; max-height: 10px; }"
                     "QProgressBar::chunk { background: %5; border-radius: 4px; }"
                     "QListWidget#versionList { outline: 0; }"
                     "QListWidget#versionList::item { padding: 0px; border-bottom: 1px solid %3; }"
                     "QListWidget#versionList::item:selected { background: %4; }"
                     "QListWidget#versionList::item:hover:!selected {"
                     " background: rgba(255, 255, 255, 8); }")
                     .arg(QLatin1String(BG2), QLatin1String(TEXT), QLatin1String(BORDER),
                          QLatin1String(BG3), QLatin1String(ACCENT));
}

}  // namespace

const QString& dialog_style() {
  // Built at the first call and kept for the rest of the run.
  static const QString style = build_style();
  return style;
}

QString fmt_date(const std::optional<std::string>& iso) {
  if (!iso) return {};
  const std::optional<base::Date> day = base::parse_date(*iso);
  if (!day) return {};
  std::string year = std::to_string(day->year);
  // Pads short years, so 987 becomes "0987"; the size test also keeps the unsigned subtraction
  // from wrapping.
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  // The table starts at 0, so month 3 reads MONTHS[2], "Mar"; the month must be 1 to 12.
  return QString::fromStdString(std::to_string(day->day) + " " +
                                std::string(MONTHS[static_cast<size_t>(day->month - 1)]) + " " +
                                year);
}

QString fmt_mb(std::optional<long long> bytes) {
  // Just an exact 0 counts as nothing: 1,000 bytes still give "0.0 MB".
  if (!bytes || *bytes == 0) return {};
  return QString::fromStdString(base::fixed(static_cast<double>(*bytes) / 1048576.0, 1) + " MB");
}

QString changes_markdown(const std::vector<ChangelogEntry>& entries) {
  QStringList sections;
  for (const ChangelogEntry& e : entries) {
    QString head = QStringLiteral("## ") + QString::fromStdString(e.version);
    if (!e.date.empty()) head += QStringLiteral("  ·  ") + fmt_date(e.date);
    QStringList lines = QString::fromStdString(e.body).split(QLatin1Char('\n'));
    for (QString& line : lines) {
      // The space after the marks matters: "### Fixed" becomes "#### Fixed", while a line that
      // already has four marks doesn't match and stays.
      if (line.startsWith(QLatin1String("### "))) line.prepend(QLatin1Char('#'));
    }
    sections << head + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
  }
  return sections.join(QStringLiteral("\n\n"));
}

}  // namespace quillrake::ui::dialogs
