/*
 * Turns a template and its values into the finished page file a web window loads. Values pass
 * through the escapers or JSON writers first, because fill_template() inserts them exactly as
 * given and escapes nothing itself. The functions share no state between calls, and a placeholder
 * without a value, a missing resource or a failed write is reported by an exception. The file that
 * write_page_file() creates belongs to the caller, who has to delete it.
 */
#include "ui/web/page_template.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <stdexcept>

#include "ui/web/web_window_launch.h"

namespace quillrake::ui::web {

namespace {

bool is_name_char(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
}

QString from_utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string fill_template(std::string_view page, const TemplateValues& values) {
  std::string out;
  out.reserve(page.size());
  size_t pos = 0;
  while (pos < page.size()) {
    const size_t open = page.find("{{", pos);
    if (open == std::string_view::npos) break;
    size_t end = open + 2;
    while (end < page.size() && is_name_char(page[end])) ++end;
    // A template that ends early is harmless here: end never passes page.size(), so substr()
    // yields a short or empty piece that differs from "}}".
    if (end == open + 2 || page.substr(end, 2) != "}}") {
      // Not a placeholder ("{{" in a script or style): one brace is copied and the search goes
      // on from the next, which may open one ("{{{name}}}").
      out.append(page.substr(pos, open + 1 - pos));
      // With "{{{name}}}" the first match is at 0 and page[2] is a brace, so one "{" is copied and
      // pos becomes 1; the next search finds "{{name}}" there, and the last "}" is copied as
      // ordinary text.
      pos = open + 1;
      continue;
    }
    const std::string_view name = page.substr(open + 2, end - open - 2);
    const auto it = values.find(name);
    if (it == values.end())
      throw std::invalid_argument("page template placeholder without a value: " +
                                  std::string(name));
    out.append(page.substr(pos, open - pos));
    out += it->second;
    pos = end + 2;
  }
  out.append(page.substr(pos));
  return out;
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      // Each input character is looked at once, so the ampersands written here are not escaped
      // again: "<" gives "&lt;", never "&amp;lt;".
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string html_escape_attribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == '"') {
      out += "&quot;";
    } else if (ch == '\'') {
      out += "&#x27;";
    } else {
      out += html_escape(std::string_view(&ch, 1));
    }
  }
  return out;
}

std::string page_json(const base::Json& value) { return base::write_json(value, base::JSON_PAGE); }

std::string page_json_ascii(const base::Json& value) {
  base::JsonStyle style = base::JSON_PAGE;
  style.ascii_only = true;
  return base::write_json(value, style);
}

std::string resource_text(std::string_view resource_path) {
  QFile file(from_utf8(resource_path));
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("missing page resource: " + std::string(resource_path));
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::filesystem::path write_page_file(std::string_view prefix, std::string_view page) {
  QTemporaryFile file(QDir(QString::fromStdString(temp_folder().string()))
                          .filePath(from_utf8(prefix) + "XXXXXX.html"));
  // Without this the destructor would delete the file on return, before the window could load it.
  file.setAutoRemove(false);
  if (!file.open())
    throw std::runtime_error("cannot create the page file: " + file.errorString().toStdString());
  const std::filesystem::path path = file.fileName().toStdString();
  const qint64 size = static_cast<qint64>(page.size());
  // QFile buffers its writes, so a full disk may only show at the flush; both results are needed
  // to know the page is complete.
  if (file.write(page.data(), size) != size || !file.flush())
    throw std::runtime_error("cannot write the page file " + path.string() + ": " +
                             file.errorString().toStdString());
  file.close();
  return path;
}

}  // namespace quillrake::ui::web
