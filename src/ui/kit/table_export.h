#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QTableWidget;
class QWidget;

// Export of whatever a table widget shows, so that no page writes its own save dialog and row
// loop: a CSV file or a simple PDF report (title, subtitle, bordered table). Both ask for the
// file through the asker, take every row and column (hidden ones too) with the header row,
// report the outcome in a message box and say whether a file was written.
namespace quillrake::ui::kit {

/// The text of a cell: its item's text; without an item, the texts of the labels of its cell
/// widget (the widget itself when it is one, then every label inside it) joined by single
/// spaces; else empty.
QString cell_text(const QTableWidget* table, int row, int column);

/// The header texts, empty for a column without a header item.
QStringList header_texts(const QTableWidget* table);

/// Whether `text` is a signed value as the program writes one, which a spreadsheet reads as a
/// value, never as a formula: a sign, optionally a currency symbol and a second sign, a number
/// text without its sign, then optionally "%" or a blank and a unit word of letters ("-£12.50",
/// "£-3.00" after its symbol, "+3.5 bb", "-14.70%").
bool is_signed_value_text(const QString& text);

/// One CSV field: a text a spreadsheet would run as a formula gets a leading "'": one beginning
/// with "=" or "@", or with "+" or "-" unless it is a signed value text; then a field holding a
/// comma, a double quote, a CR or an LF is enclosed in double quotes with inner quotes doubled.
/// Nothing else changes (leading spaces stay).
QString csv_field(const QString& text);

/// The fields as one CSV line without its ending; a line of one empty field is written as two
/// double quotes, so that it is not read as an empty line.
QString csv_line(const QStringList& fields);

/// A whole CSV file: UTF-8 with a byte-order mark, the header line, then one line per row, every
/// line ended by CR LF.
QByteArray csv_document(const QStringList& header, const QList<QStringList>& rows);

/// Writes `bytes` to `path` whole or not at all (an earlier file stays as it was on failure).
/// Returns the system's reason on failure, empty on success.
QString write_file_whole(const QString& path, const QByteArray& bytes);

/// write_file_whole() of the pieces `next` gives, in order, until it gives an empty one: a large
/// file is written as it is made.
QString write_file_whole(const QString& path, const std::function<QByteArray()>& next);

/// The pieces of a CSV file as write_file_whole() takes them: the byte-order mark and header line
/// first, then the lines of rows [0, row_count) in order, a few hundred at a time, each row's
/// fields asked for only when its piece is made. As csv_document() writes them.
std::function<QByteArray()> csv_pieces(const QStringList& header, int row_count,
                                       const std::function<QStringList(int row)>& row_fields);

/// The PDF report's HTML: the title as a heading, the subtitle as a smaller one (empty when
/// none), then a bordered full-width table of the header and every row; every text escaped.
QString table_report_html(const QTableWidget* table, const QString& title, const QString& subtitle);

/// Prints `html` in high resolution to the PDF file `path`. Returns the reason on failure (the
/// target cannot be opened for writing, or the printer left it without a PDF), empty on success.
QString print_html_to_pdf(const QString& html, const QString& path);

/// Asks for a file ("Export to CSV", "CSV Files (*.csv)", proposing `default_filename`) and
/// writes the table to it as CSV. Cancelling writes and shows nothing. Reports "Export Complete"
/// or "Export Failed" with the system's reason; true only when the file was written.
bool export_table_to_csv(QTableWidget* table, QWidget* parent,
                         const QString& default_filename = QStringLiteral("export.csv"));

/// export_table_to_csv() for rows that are no table widget's: the header, then `row_count` rows
/// whose fields `row_fields` gives, written as they are made.
bool export_rows_to_csv(QWidget* parent, const QString& default_filename, const QStringList& header,
                        int row_count, const std::function<QStringList(int row)>& row_fields);

/// Asks for a file ("Export to PDF", "PDF Files (*.pdf)") and prints the table report to it;
/// messages and result as export_table_to_csv.
bool export_table_to_pdf(QTableWidget* table, QWidget* parent, const QString& title,
                         const QString& subtitle = QString(),
                         const QString& default_filename = QStringLiteral("export.pdf"));

}  // namespace quillrake::ui::kit
