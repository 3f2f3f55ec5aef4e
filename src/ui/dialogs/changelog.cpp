/*
 * Loads the CHANGELOG.md that ships with the program, cuts it into one entry per version heading
 * and renders notes as styled markdown in a text browser. The loader rejects bytes that are not
 * UTF-8 and drops a byte-order mark before the parser sees the text; a lookup by version goes
 * through that same path again, as nothing is cached. The display half does not depend on the
 * parser: one function makes a browser that passes clicked links through a check, another fills
 * and restyles a browser's document.
 */
#include "ui/dialogs/changelog.h"

#include <QColor>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/text.h"
#include "config/paths.h"
#include "ui/kit/desktop_open.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view HEADING = "## [";

// Plain range checks avoid std::isdigit, which depends on the locale and is undefined for negative
// char values such as the bytes of UTF-8 text.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first YYYY-MM-DD in `text`, or empty.
std::string first_date(std::string_view text) {
  // A "d" stands for one digit and any other character for a hyphen; only the shape is compared,
  // not whether the date exists.
  constexpr std::string_view SHAPE = "dddd-dd-dd";
  // Adding on the left keeps the unsigned arithmetic from wrapping: text shorter than ten
  // characters never enters the loop.
  for (size_t at = 0; at + SHAPE.size() <= text.size(); ++at) {
    bool match = true;
    for (size_t i = 0; i < SHAPE.size() && match; ++i) {
      const char c = text[at + i];
      match = SHAPE[i] == 'd' ? is_digit(c) : c == '-';
    }
    if (match) return std::string(text.substr(at, SHAPE.size()));
  }
  return {};
}

}  // namespace

// Works in two passes, because a section's end is known only once the next heading is found. Text
// before the first heading belongs to no entry and is dropped.
std::vector<ChangelogEntry> parse_changelog(std::string_view raw) {
  const std::string text = base::normalize_newlines(raw);
  struct Heading {
    size_t line_start;
    size_t body_start;
    ChangelogEntry entry;
  };
  std::vector<Heading> headings;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a last line without a line break heads nothing
    const std::string_view line(text.data() + start, end - start);
    if (line.starts_with(HEADING)) {
      const size_t close = line.find(']', HEADING.size());
      // In "## [1.2.0]" the bracket is at 9, so the version is the five characters from 4. In "##
      // []" it is at 4, so the line is no heading and stays in the body of the section above.
      if (close != std::string_view::npos && close > HEADING.size()) {
        ChangelogEntry entry;
        entry.version = std::string(line.substr(HEADING.size(), close - HEADING.size()));
        // When "]" ends the line, close + 1 equals its length, for which substr gives an empty
        // view instead of throwing.
        entry.date = first_date(line.substr(close + 1));
        headings.push_back({start, end + 1, std::move(entry)});
      }
    }
    start = end + 1;
  }
  std::vector<ChangelogEntry> entries;
  for (size_t i = 0; i < headings.size(); ++i) {
    const size_t stop = i + 1 < headings.size() ? headings[i + 1].line_start : text.size();
    ChangelogEntry entry = std::move(headings[i].entry);
    const size_t from = headings[i].body_start;
    // Two headings on adjacent lines make `from` equal to `stop`, which gives an empty body.
    entry.body = std::string(base::trim(std::string_view(text).substr(from, stop - from)));
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<ChangelogEntry> get_all_entries() {
  const fs::path path = config::resource_dir() / "CHANGELOG.md";
  // With an error code, a failed check counts as a missing file and does not throw.
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("couldn't read " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Text that sanitizing would change is refused whole, so no altered notes are shown.
  if (base::sanitize_utf8(bytes) != bytes) {
    throw std::runtime_error(path.string() + " isn't UTF-8 text");
  }
  // Left in place, the mark would hide a heading on the first line, which must begin with "## [".
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return parse_changelog(bytes);
}

std::optional<std::string> get_changelog_entry(std::string_view version) {
  for (ChangelogEntry& entry : get_all_entries()) {
    if (entry.version == version) return std::move(entry.body);
  }
  return std::nullopt;
}

bool is_openable_notes_link(const QUrl& url) {
  // The host check turns away forms such as "https:notes", which have the right scheme but lead to
  // no site.
  return url.isValid() && !url.isRelative() && url.scheme() == QLatin1String("https") &&
         !url.host().isEmpty();
}

QTextBrowser* notes_browser(QWidget* parent) {
  auto* browser = new QTextBrowser(parent);
  // With link opening off the browser stays on the notes, yet still emits anchorClicked, which the
  // handler below relies on.
  browser->setOpenLinks(false);
  browser->setOpenExternalLinks(false);
  QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [](const QUrl& url) {
    if (is_openable_notes_link(url)) kit::open_url(url);
  });
  return browser;
}

void set_markdown(QTextBrowser* browser, const QString& md) {
  // Downloaded notes are markdown only: raw HTML in them shows as the text it is.
  browser->clear();
  QTextDocument* doc = browser->document();
  doc->setMarkdown(md, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                       QTextDocument::MarkdownNoHTML));
  doc->setIndentWidth(18);
  const QTextBlock first = doc->begin();
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    // Starts from the block's own format because setBlockFormat replaces it whole; a fresh one
    // would lose the heading level and list membership.
    QTextBlockFormat format = block.blockFormat();
    const int level = format.headingLevel();
    if (level > 0) {
      format.setTopMargin(block == first ? 0 : (level <= 2 ? 22 : 14));
      format.setBottomMargin(6);
    } else if (block.textList() != nullptr) {
      format.setTopMargin(0);
      format.setBottomMargin(5);
    } else {
      format.setTopMargin(0);
      format.setBottomMargin(10);
    }
    format.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    QTextCursor(block).setBlockFormat(format);
    // The markdown import colours links with the application's default dark blue, which the
    // dark panel all but hides; they take the theme's link colour instead.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isAnchor()) continue;
      QTextCursor link(doc);
      link.setPosition(fragment.position());
      link.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      // Only the foreground is set, so merging keeps the link's address and its other formatting.
      QTextCharFormat colour;
      colour.setForeground(QColor(kit::ACCENT2));
      link.mergeCharFormat(colour);
    }
  }
  // Filling the document left the browser's cursor, and so its scroll, at the end.
  browser->moveCursor(QTextCursor::Start);
}

}  // namespace quillrake::ui::dialogs
