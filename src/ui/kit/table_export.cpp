#include "ui/kit/table_export.h"

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QSaveFile>
#include <QTableWidget>
#include <QTextDocument>
#include <memory>
#include <string>

#include "ui/kit/asker.h"

namespace quillrake::ui::kit {

namespace {

bool digit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whole-number part of a number text from `i`: plain digits, or 1 to 3 digits then groups of
// ",ddd". Returns the index after it, or -1.
qsizetype whole_part(const QString& text, qsizetype i) {
  const qsizetype start = i;
  while (i < text.size() && digit(text[i])) ++i;
  const qsizetype lead = i - start;
  if (lead == 0) return -1;
  if (i == text.size() || text[i] != u',') return i;
  if (lead > 3) return -1;
  while (i < text.size() && text[i] == u',') {
    for (int k = 1; k <= 3; ++k) {
      if (i + k >= text.size() || !digit(text[i + k])) return -1;
    }
    i += 4;
    if (i < text.size() && digit(text[i])) return -1;
  }
  return i;
}

bool needs_quotes(const QString& text) {
  for (QChar c : text) {
    if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') return true;
  }
  return false;
}

QString html_escaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
      case u'&':
        out += QLatin1String("&amp;");
        break;
      case u'<':
        out += QLatin1String("&lt;");
        break;
      case u'>':
        out += QLatin1String("&gt;");
        break;
      case u'"':
        out += QLatin1String("&quot;");
        break;
      case u'\'':
        out += QLatin1String("&#x27;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A failure always has a reason to show.
QString reason_of(const QString& error) {
  return error.isEmpty() ? QStringLiteral("Unknown error") : error;
}

QString count_text(int n) { return QString::fromStdString(std::to_string(n)); }

QList<QStringList> table_rows(const QTableWidget* table) {
  QList<QStringList> rows;
  for (int row = 0; row < table->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column) {
      cells.append(cell_text(table, row, column));
    }
    rows.append(cells);
  }
  return rows;
}

// The messages both exports end with; returns whether the file was written.
bool report(QWidget* parent, const QString& reason, int rows, const QString& path) {
  if (!reason.isNull()) {
    show_warning(parent, QStringLiteral("Export Failed"),
                 QStringLiteral("Couldn't write the file:\n") + reason);
    return false;
  }
  show_information(
      parent, QStringLiteral("Export Complete"),
      QStringLiteral("Exported ") + count_text(rows) + QStringLiteral(" row(s) to:\n") + path);
  return true;
}

// Qt's rich text drops a paragraph's bottom margin before a table, so the table carries the
// subtitle's 16 px itself.
constexpr const char* REPORT_STYLE =
    "body { font-family: Arial, sans-serif; color: #111; }"
    " p.title { font-size: 18px; font-weight: bold; margin-top: 12px; margin-bottom: 2px; }"
    " p.subtitle { font-size: 12px; color: #555; font-weight: normal; margin-top: 0px;"
    " margin-bottom: 16px; }"
    " table { border-collapse: collapse; width: 100%; margin-top: 16px; }"
    " th, td { border: 1px solid #ccc; padding: 4px 8px; text-align: center; font-size: 11px; }"
    " th { background-color: #eee; }"
    " tr.alt td { background-color: #f7f7f7; }";

}  // namespace

QString cell_text(const QTableWidget* table, int row, int column) {
  if (const QTableWidgetItem* item = table->item(row, column)) return item->text();
  const QWidget* widget = table->cellWidget(row, column);
  if (widget == nullptr) return QString();
  QStringList texts;
  if (const auto* self = qobject_cast<const QLabel*>(widget)) texts.append(self->text());
  for (const QLabel* label : widget->findChildren<QLabel*>()) texts.append(label->text());
  return texts.join(u' ');
}

QStringList header_texts(const QTableWidget* table) {
  QStringList header;
  for (int column = 0; column < table->columnCount(); ++column) {
    const QTableWidgetItem* item = table->horizontalHeaderItem(column);
    header.append(item != nullptr ? item->text() : QString());
  }
  return header;
}

namespace {

// The index after the unsigned number text at `i` (plain or comma-grouped digits, optional
// decimals), or -1.
qsizetype number_part(const QString& text, qsizetype i) {
  i = whole_part(text, i);
  if (i < 0) return -1;
  if (i < text.size() && text[i] == u'.') {
    const qsizetype point = ++i;
    while (i < text.size() && digit(text[i])) ++i;
    if (i == point) return -1;
  }
  return i;
}

bool is_sign(QChar c) { return c == u'+' || c == u'-'; }

}  // namespace

bool is_signed_value_text(const QString& text) {
  qsizetype i = 0;
  if (i == text.size() || !is_sign(text[i])) return false;
  ++i;
  if (i < text.size() && text[i].category() == QChar::Symbol_Currency) {
    ++i;
    if (i < text.size() && is_sign(text[i])) ++i;
  }
  i = number_part(text, i);
  if (i < 0) return false;
  if (i == text.size()) return true;
  if (text[i] == u'%') return i + 1 == text.size();
  // A blank and a unit word: letters only, so nothing a formula could call.
  if (text[i] != u' ' || i + 1 == text.size()) return false;
  for (++i; i < text.size(); ++i) {
    if (!text[i].isLetter()) return false;
  }
  return true;
}

QString csv_field(const QString& text) {
  QString field = text;
  if (!field.isEmpty()) {
    const QChar first = field.front();
    const bool formula =
        first == u'=' || first == u'@' || (is_sign(first) && !is_signed_value_text(field));
    if (formula) field.prepend(u'\'');
  }
  if (!needs_quotes(field)) return field;
  field.replace(u'"', QLatin1String("\"\""));
  return u'"' + field + u'"';
}

QString csv_line(const QStringList& fields) {
  if (fields.size() == 1 && fields.front().isEmpty()) return QStringLiteral("\"\"");
  QStringList written;
  written.reserve(fields.size());
  for (const QString& field : fields) written.append(csv_field(field));
  return written.join(u',');
}

QByteArray csv_document(const QStringList& header, const QList<QStringList>& rows) {
  QString text;
  text += csv_line(header) + QLatin1String("\r\n");
  for (const QStringList& row : rows) text += csv_line(row) + QLatin1String("\r\n");
  return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString write_file_whole(const QString& path, const QByteArray& bytes) {
  bool given = false;
  return write_file_whole(path, [&] {
    if (given) return QByteArray();
    given = true;
    return bytes;
  });
}

QString write_file_whole(const QString& path, const std::function<QByteArray()>& next) {
  QSaveFile file(path);
  // Unbuffered, so that a short write (a full disk, a size limit) shows here: through the
  // buffer, the rest is lost at commit() and the cut file replaces the earlier one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return reason_of(file.errorString());
  for (QByteArray bytes = next(); !bytes.isEmpty(); bytes = next()) {
    qint64 written = 0;
    while (written < bytes.size()) {
      // After a short write the next one fails and leaves the system's reason.
      const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
      if (n <= 0) {
        const QString reason = reason_of(file.errorString());
        file.cancelWriting();
        return reason;
      }
      written += n;
    }
  }
  if (!file.commit()) return reason_of(file.errorString());
  return QString();
}

QString table_report_html(const QTableWidget* table, const QString& title,
                          const QString& subtitle) {
  QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><style>") +
                 QLatin1String(REPORT_STYLE) + QStringLiteral("</style></head><body>");
  // Paragraphs styled as the two headings: Qt's rich text sizes h1 and h2 itself, whatever
  // font-size the sheet gives them.
  html += QStringLiteral("<p class=\"title\">") + html_escaped(title) + QStringLiteral("</p>");
  html +=
      QStringLiteral("<p class=\"subtitle\">") + html_escaped(subtitle) + QStringLiteral("</p>");
  html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\"><tr>");
  for (const QString& text : header_texts(table)) {
    html += QStringLiteral("<th>") + html_escaped(text) + QStringLiteral("</th>");
  }
  html += QStringLiteral("</tr>");
  const QList<QStringList> rows = table_rows(table);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    // Every second data row is shaded.
    html += i % 2 == 1 ? QStringLiteral("<tr class=\"alt\">") : QStringLiteral("<tr>");
    for (const QString& text : rows[i]) {
      html += QStringLiteral("<td>") + html_escaped(text) + QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table></body></html>");
  return html;
}

QString print_html_to_pdf(const QString& html, const QString& path) {
  // The print engine reports no error of its own: open the target first (the save dialog has
  // agreed to replace it) so that its reason can be shown, and afterwards check what it wrote.
  {
    QFile target(path);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      return reason_of(target.errorString());
    }
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  QTextDocument document;
  document.setHtml(html);
  // Laid out on the page's printable area in CSS pixels (96 a inch), so the sheet's px sizes
  // print as a browser prints them; a document without a page size would be laid out in the
  // printer's own dots (text a few hundredths of an inch high) and get page numbers.
  document.setPageSize(printer.pageLayout().paintRectPixels(96).size());
  document.print(&printer);

  QFile written(path);
  if (!written.open(QIODevice::ReadOnly) || written.size() == 0 ||
      !written.read(5).startsWith("%PDF-")) {
    return QStringLiteral("The PDF printer produced no output.");
  }
  return QString();
}

bool export_rows_to_csv(QWidget* parent, const QString& default_filename, const QStringList& header,
                        int row_count, const std::function<QStringList(int row)>& row_fields) {
  const QString path = pick_save_file(parent, QStringLiteral("Export to CSV"), default_filename,
                                      {QStringLiteral("CSV Files (*.csv)")});
  if (path.isEmpty()) return false;
  const QString reason = write_file_whole(path, csv_pieces(header, row_count, row_fields));
  return report(parent, reason, row_count, path);
}

std::function<QByteArray()> csv_pieces(const QStringList& header, int row_count,
                                       const std::function<QStringList(int row)>& row_fields) {
  // A few hundred lines a piece: the file is written as it is made, never whole in memory.
  constexpr int LINES_PER_PIECE = 500;
  auto next_row = std::make_shared<int>(-1);
  return [header, row_count, row_fields, next_row] {
    QString text;
    if (*next_row < 0) {
      text = csv_line(header) + QLatin1String("\r\n");
      *next_row = 0;
      return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    }
    for (int n = 0; n < LINES_PER_PIECE && *next_row < row_count; ++n, ++*next_row)
      text += csv_line(row_fields(*next_row)) + QLatin1String("\r\n");
    return text.toUtf8();
  };
}

bool export_table_to_csv(QTableWidget* table, QWidget* parent, const QString& default_filename) {
  const QString path = pick_save_file(parent, QStringLiteral("Export to CSV"), default_filename,
                                      {QStringLiteral("CSV Files (*.csv)")});
  if (path.isEmpty()) return false;
  const QString reason =
      write_file_whole(path, csv_document(header_texts(table), table_rows(table)));
  return report(parent, reason, table->rowCount(), path);
}

bool export_table_to_pdf(QTableWidget* table, QWidget* parent, const QString& title,
                         const QString& subtitle, const QString& default_filename) {
  const QString path = pick_save_file(parent, QStringLiteral("Export to PDF"), default_filename,
                                      {QStringLiteral("PDF Files (*.pdf)")});
  if (path.isEmpty()) return false;
  const QString reason = print_html_to_pdf(table_report_html(table, title, subtitle), path);
  return report(parent, reason, table->rowCount(), path);
}

}  // namespace quillrake::ui::kit
