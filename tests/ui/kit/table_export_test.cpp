// Table exports: CSV bytes and fields, the written file and its failures, the PDF report read
// back with the poppler tools, and the dialogs and messages of both.
#include "ui/kit/table_export.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ui/kit/queued_asker.h"

namespace quillrake::ui::kit {
namespace {

// ---- fixtures -------------------------------------------------------------------------------

std::unique_ptr<QTableWidget> make_table(const QStringList& header,
                                         const std::vector<QStringList>& rows) {
  // Each row must hold at least as many texts as the header, because the loop indexes rows by the
  // header's columns. Texts beyond that are ignored, and an empty row list gives a table with a
  // header and no rows.
  auto table = std::make_unique<QTableWidget>(static_cast<int>(rows.size()),
                                              static_cast<int>(header.size()));
  table->setHorizontalHeaderLabels(header);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < header.size(); ++c) {
      // setItem passes ownership to the table, so the items go when the table does.
      table->setItem(r, c, new QTableWidgetItem(rows[static_cast<size_t>(r)][c]));
    }
  }
  return table;
}

// A chip and a name in one cell widget, as the pages show a position and a player.
QWidget* chip_and_name(const QString& chip, const QString& name) {
  // The holder has no parent until setCellWidget gives it to a table. The layout makes the labels
  // its children, so the table then frees the whole group.
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->addWidget(new QLabel(chip));
  row->addWidget(new QLabel(name));
  return holder;
}

// An unreadable file gives a marker text instead of empty bytes, so a comparison fails with a
// visible reason and a missing file can't pass for an empty one.
QByteArray read_all(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return file.readAll();
}

// A failed ASSERT leaves this helper alone and not the calling test, which carries on with the
// failure recorded. The bytes are flushed when the QFile goes out of scope.
void write_all(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A folder nobody may write into. As root, permissions do not hold back file creation, so while
// it is in use this thread's file-system user becomes "nobody" (which also drops the capability
// to override them).
class ReadOnlyFolder {
 public:
  // QTemporaryDir creates its folder for the owner alone. Group and others need read and search
  // rights on it, or user 65534 couldn't even reach "locked" and the failure would come from the
  // wrong folder.
  ReadOnlyFolder() {
    QFile::setPermissions(root_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                            QFile::ExeGroup);
    path_ = root_.filePath(QStringLiteral("locked"));
    QDir().mkpath(path_);
  }
  // This runs before root_ is destroyed. The user goes back first, since user 65534 doesn't own
  // the folder and couldn't change its permissions. Write permission must then return so that the
  // temporary folder can remove its contents.
  ~ReadOnlyFolder() {
    unlock_user();
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Only builds the path. A test that needs a file there has to write it before lock().
  QString file(const QString& name) const { return path_ + u'/' + name; }
  // Makes the folder read-only from here on.
  void lock() {
    // Removes write permission for everyone but keeps read and search, so a path inside still
    // resolves and the refusal comes from creating a file. The permissions of files already inside
    // don't change.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                     QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // An ordinary user is held back by the permission bits alone and needs no switch. setfsuid
    // acts on the calling thread only, so the export has to do its file work on the test's thread
    // to be refused.
    if (geteuid() == 0) {
      setfsuid(65534);
      locked_user_ = true;
    }
  }
  // The flag limits the switch back to a switch that was made, so a second call does nothing.
  // Tests call this right after the export, and the destructor calls it again.
  void unlock_user() {
    if (locked_user_) setfsuid(0);
    locked_user_ = false;
  }

 private:
  QTemporaryDir root_;
  QString path_;
  bool locked_user_ = false;
};

// Qt's own text for EACCES, in any locale.
QString permission_denied() { return QStringLiteral("Permission denied"); }

// ---- CSV fields -----------------------------------------------------------------------------

struct FieldCase {
  // Both are UTF-8: the input is decoded with fromUtf8, and the expected field is compared with
  // the bytes toStdString gives.
  const char* text;
  const char* field;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of FieldCase.
// Without it a failing case would be printed as raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << '[' << c.text << "] -> " << c.field; }

class CsvField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvField, QuotesOnlyWhatNeedsItAndDisarmsFormulas) {
  EXPECT_EQ(csv_field(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().field);
}

// Two rules act in turn: the quote mark for formulas, then CSV quoting around the result.
// "+12,345.60" has proper groups of three, so it counts as a number and is quoted just for its
// comma. "-1,2345" has a group of four, so it first becomes '-1,2345 and then gets the double
// quotes outside the mark.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvField,
    ::testing::Values(
        FieldCase{"plain", "plain"}, FieldCase{"", ""}, FieldCase{"a,b", "\"a,b\""},
        FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\""}, FieldCase{"cr\rhere", "\"cr\rhere\""},
        FieldCase{"lf\nhere", "\"lf\nhere\""}, FieldCase{"  lead", "  lead"},
        FieldCase{"Zoë", "Zoë"},
        // The program's own number texts stay as they are.
        FieldCase{"+1.50", "+1.50"}, FieldCase{"-3", "-3"}, FieldCase{"42.0%", "42.0%"},
        FieldCase{"-5%", "-5%"}, FieldCase{"+12,345.60", "\"+12,345.60\""},
        FieldCase{"-1234.5", "-1234.5"},
        // So do money, signed values with their unit and percentages.
        FieldCase{"-£12.50", "-£12.50"}, FieldCase{"+€1,234.50", "\"+€1,234.50\""},
        FieldCase{"-$0.75", "-$0.75"}, FieldCase{"+3.5 bb", "+3.5 bb"},
        FieldCase{"-2.00 BB", "-2.00 BB"}, FieldCase{"-14.70%", "-14.70%"},
        FieldCase{"£-12.50", "£-12.50"}, FieldCase{"+£-1", "+£-1"},
        // Anything else that a spreadsheet would run as a formula gets a leading quote mark.
        FieldCase{"=1+2", "'=1+2"}, FieldCase{"-1+1", "'-1+1"}, FieldCase{"@SUM(A1)", "'@SUM(A1)"},
        FieldCase{"+", "'+"}, FieldCase{"-", "'-"}, FieldCase{"-.5", "'-.5"},
        FieldCase{"+3.", "'+3."}, FieldCase{"-1,2345", "\"'-1,2345\""},
        FieldCase{"+1234,567", "\"'+1234,567\""}, FieldCase{"-3%%", "'-3%%"},
        FieldCase{"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        FieldCase{"-£12.50+1", "'-£12.50+1"}, FieldCase{"+3.5 bb(1)", "'+3.5 bb(1)"},
        FieldCase{"-3 ", "'-3 "}, FieldCase{"+3 b b", "'+3 b b"}, FieldCase{"-£", "'-£"},
        FieldCase{"-HYPERLINK(\"x\")", "\"'-HYPERLINK(\"\"x\"\")\""},
        FieldCase{"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"}, FieldCase{"-£-£1", "'-£-£1"},
        FieldCase{"=1", "'=1"}, FieldCase{"@x", "'@x"},
        // Only the first character counts.
        FieldCase{"x=1", "x=1"}, FieldCase{" =1", " =1"}));

// csv_field gives nothing for an empty text, so the two quotes come from csv_line, and just for a
// lone field. With two empty fields the comma already keeps the line from being blank. The line
// carries no line ending.
TEST(CsvLine, OneEmptyFieldIsTwoQuotesSoItIsNoEmptyLine) {
  EXPECT_EQ(csv_line({QString()}).toStdString(), "\"\"");
  EXPECT_EQ(csv_line({QString(), QString()}).toStdString(), ",");
  EXPECT_EQ(csv_line({QStringLiteral("a"), QString(), QStringLiteral("b,c")}).toStdString(),
            "a,,\"b,c\"");
}

// ---- cell texts -----------------------------------------------------------------------------

TEST(CsvPieces, WriteTheDocumentsBytesAPieceAtATime) {
  const QStringList header = {QStringLiteral("A"), QStringLiteral("B")};
  QList<QStringList> rows;
  // 1203 rows make two full blocks of 500 and a last one of 203, so both a full and a partial
  // block are covered. The "x,y" column makes the pieces go through quoting as well.
  for (int i = 0; i < 1203; ++i)
    rows << QStringList{QString::fromStdString("r" + std::to_string(i)), QStringLiteral("x,y")};
  // The piece counts work out as 1 for no rows (the header alone), 2 for one row, and 4 for 1203
  // rows: 1 + (1203 + 499) / 500 = 1 + 3.
  for (int count : {0, 1, 1203}) {
    const QList<QStringList> some = rows.mid(0, count);
    int asked = 0;
    // The callback holds references to some and asked, so both must outlive next. All three live
    // for one pass of the loop.
    const auto next = csv_pieces(header, count, [&](int row) {
      ++asked;
      return some.at(row);
    });
    QByteArray whole;
    int pieces = 0;
    // An empty piece is the end signal, so a generator that gave one early would cut the document
    // short here.
    for (QByteArray piece = next(); !piece.isEmpty(); piece = next()) {
      whole += piece;
      ++pieces;
    }
    EXPECT_EQ(whole, csv_document(header, some)) << count;
    // Together with the equal bytes this shows that no row is fetched twice, which matters when
    // building a row's texts is costly.
    EXPECT_EQ(asked, count);
    // The header, then the rows a few hundred lines at a time.
    EXPECT_EQ(pieces, 1 + (count + 499) / 500) << count;
  }
}

TEST(CellText, ItemTextElseLabelsOfTheCellWidgetElseEmpty) {
  // The four cells cover the lookup in order: an item, a widget holding two labels, a widget that
  // is itself a label, and a cell with neither.
  QTableWidget table(1, 4);
  table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("item")));
  table.setCellWidget(0, 1, chip_and_name(QStringLiteral("BTN"), QStringLiteral("Alice")));
  table.setCellWidget(0, 2, new QLabel(QStringLiteral("alone")));
  EXPECT_EQ(cell_text(&table, 0, 0).toStdString(), "item");
  // The labels are joined by one space in the order they were added to the layout.
  EXPECT_EQ(cell_text(&table, 0, 1).toStdString(), "BTN Alice");
  EXPECT_EQ(cell_text(&table, 0, 2).toStdString(), "alone");
  EXPECT_EQ(cell_text(&table, 0, 3).toStdString(), "");
  // Qt numbers columns without a header item; the export leaves them empty.
  EXPECT_EQ(header_texts(&table), QStringList({"", "", "", ""}));
}

// ---- CSV export -----------------------------------------------------------------------------

class CsvExport : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  // Answers are queued before the export runs, the file dialog's first and the message box's
  // second. asked() then holds the requests in that same order, which is why the tests index it
  // with 0 and 1.
  QueuedAsker asker_;

  QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
};

TEST_F(CsvExport, WritesTheGoldenBytesOfEveryRowHiddenOnesIncluded) {
  auto table = make_table({"Player", "Net", "Note"}, {{"Smith, John", "+1.50", "say \"hi\""},
                                                      {"line\nbreak", "-3", " leading"},
                                                      {"", "42.0%", ""},
                                                      {"=HYPERLINK(\"x\")", "-1+1", "@home"},
                                                      {"Zoë", "1,234.50", "+"},
                                                      {"Ann", "-£12.50", "+3.5 bb"}});
  // make_table put an item in this cell. takeItem hands ownership back, so the test deletes it,
  // and the cell is left with its widget as the one source of text.
  delete table->takeItem(2, 0);
  table->setCellWidget(2, 0, chip_and_name(QStringLiteral("BTN"), QStringLiteral("Alice")));
  // The hidden row is the HYPERLINK one and the hidden column is Note. Both still appear in the
  // expected bytes, and the row is included in the count of 6.
  table->setRowHidden(3, true);
  table->setColumnHidden(2, true);
  const QString target = path("pool.csv");
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));

  ASSERT_TRUE(export_table_to_csv(table.get(), nullptr, QStringLiteral("villain_pool.csv")));

  // The file starts with the UTF-8 byte order mark and ends each record with CR LF, while the line
  // feed inside "line\nbreak" stays as it is within its quotes. The literal is split after \xA3
  // because a hex escape takes in all hex digits that follow, and "12" would become part of it.
  const QByteArray expected =
      "\xEF\xBB\xBF"
      "Player,Net,Note\r\n"
      "\"Smith, John\",+1.50,\"say \"\"hi\"\"\"\r\n"
      "\"line\nbreak\",-3, leading\r\n"
      "BTN Alice,42.0%,\r\n"
      "\"'=HYPERLINK(\"\"x\"\")\",'-1+1,'@home\r\n"
      "Zo\xC3\xAB,\"1,234.50\",'+\r\n"
      "Ann,-\xC2\xA3"
      "12.50,+3.5 bb\r\n";
  EXPECT_EQ(read_all(target), expected);

  // Stops the test here if a request is missing, since the lines below index both entries.
  ASSERT_EQ(asker_.asked().size(), 2u);
  const Asked& dialog = asker_.asked()[0];
  EXPECT_EQ(dialog.kind, Asked::Kind::files);
  EXPECT_EQ(dialog.file.kind, FileKind::save_file);
  EXPECT_EQ(dialog.file.title.toStdString(), "Export to CSV");
  EXPECT_EQ(dialog.file.start.toStdString(), "villain_pool.csv");
  EXPECT_EQ(dialog.file.filters, QStringList({"CSV Files (*.csv)"}));
  const Asked& done = asker_.asked()[1];
  EXPECT_EQ(done.message.icon, BoxIcon::information);
  EXPECT_EQ(done.message.title.toStdString(), "Export Complete");
  EXPECT_EQ(done.message.text, QStringLiteral("Exported 6 row(s) to:\n") + target);
  EXPECT_TRUE(asker_.problems().isEmpty()) << asker_.problems().join(u'\n').toStdString();
}

TEST_F(CsvExport, OneColumnRowsOfOneEmptyFieldAreTwoQuotes) {
  // Three rows and one column give four records: the empty header, an empty row, "a" and another
  // empty row. Each empty one has to be written as two quotes or it would be a blank line.
  QTableWidget table(3, 1);  // no header item: an empty header field
  table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("a")));
  const QString target = path("one.csv");
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));
  ASSERT_TRUE(export_table_to_csv(&table, nullptr));
  EXPECT_EQ(read_all(target), QByteArray("\xEF\xBB\xBF\"\"\r\n\"\"\r\na\r\n\"\"\r\n"));
  // With no name passed, the dialog starts from the default one.
  EXPECT_EQ(asker_.asked()[0].file.start.toStdString(), "export.csv");
}

TEST_F(CsvExport, AnEmptyTableGivesTheHeaderAloneAndACountOfZero) {
  auto table = make_table({"Date", "Hands"}, {});
  const QString target = path("sessions.csv");
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));
  ASSERT_TRUE(export_table_to_csv(table.get(), nullptr, QStringLiteral("sessions.csv")));
  // The literal is split because the D of "Date" is a hex digit and would be read as part of the
  // \xBF escape.
  EXPECT_EQ(read_all(target), QByteArray("\xEF\xBB\xBF"
                                         "Date,Hands\r\n"));
  ASSERT_EQ(asker_.asked().size(), 2u);
  EXPECT_EQ(asker_.asked()[1].message.text, QStringLiteral("Exported 0 row(s) to:\n") + target);
}

TEST_F(CsvExport, CancellingWritesAndShowsNothing) {
  auto table = make_table({"A"}, {{"1"}});
  // One answer is enough, because a closed dialog must end the export before any message box.
  asker_.queue(Answer::close());
  EXPECT_FALSE(export_table_to_csv(table.get(), nullptr));
  EXPECT_EQ(asker_.asked().size(), 1u);  // the dialog, no message
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(CsvExport, AFolderInTheWayFailsWithTheReason) {
  auto table = make_table({"A"}, {{"1"}});
  const QString target = path("taken.csv");
  // A folder at the target path can't be opened as a file by any user, so this failure needs no
  // permission changes and works as root too.
  ASSERT_TRUE(QDir().mkpath(target));
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));

  EXPECT_FALSE(export_table_to_csv(table.get(), nullptr));

  ASSERT_EQ(asker_.asked().size(), 2u);
  const MessageBoxRequest& box = asker_.asked()[1].message;
  EXPECT_EQ(box.icon, BoxIcon::warning);
  EXPECT_EQ(box.title.toStdString(), "Export Failed");
  // The prefix is cut off before the search, so the word has to come from the system's reason. The
  // case is ignored and the rest of the wording left open.
  const QString prefix = QStringLiteral("Couldn't write the file:\n");
  ASSERT_TRUE(box.text.startsWith(prefix)) << box.text.toStdString();
  EXPECT_TRUE(
      box.text.mid(prefix.size()).contains(QStringLiteral("directory"), Qt::CaseInsensitive))
      << box.text.toStdString();
  // The failed export must not have removed or replaced the folder.
  EXPECT_TRUE(QFileInfo(target).isDir());
}

TEST_F(CsvExport, AReadOnlyFolderFailsAndLeavesTheEarlierFileAsItWas) {
  auto table = make_table({"A"}, {{"new"}});
  ReadOnlyFolder folder;
  const QString target = folder.file(QStringLiteral("earlier.csv"));
  // Written before lock(), while the folder still accepts new files. For an ordinary user this
  // file itself stays writable, so the expected failure means the export must need to create
  // something in the folder and not just overwrite the file in place.
  write_all(target, "earlier contents\r\n");
  folder.lock();
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));

  // The result is kept and the user restored before any check, so a failing ASSERT can't leave the
  // thread switched, and read_all below runs with the usual rights.
  const bool written = export_table_to_csv(table.get(), nullptr);
  folder.unlock_user();

  EXPECT_FALSE(written);
  ASSERT_EQ(asker_.asked().size(), 2u);
  EXPECT_EQ(asker_.asked()[1].message.title.toStdString(), "Export Failed");
  EXPECT_EQ(asker_.asked()[1].message.text,
            QStringLiteral("Couldn't write the file:\n") + permission_denied());
  EXPECT_EQ(read_all(target), QByteArray("earlier contents\r\n"));
}

TEST_F(CsvExport, ReplacesAnEarlierFileWhole) {
  auto table = make_table({"A"}, {{"1"}});
  const QString target = path("again.csv");
  // The new contents are 9 bytes: the mark, "A" and "1" with their line endings. An export that
  // wrote over the start without truncating would leave thousands of x behind.
  write_all(target, QByteArray(4096, 'x'));
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));
  ASSERT_TRUE(export_table_to_csv(table.get(), nullptr));
  EXPECT_EQ(read_all(target), QByteArray("\xEF\xBB\xBF"
                                         "A\r\n1\r\n"));
}

// ---- PDF report -----------------------------------------------------------------------------

TEST(PdfHtml, EscapesEveryTextAndCarriesTheReportStyles) {
  // Three data rows show that the shading alternates: rows 0 and 2 are plain and row 1 is shaded.
  // That gives four "<tr" in all with the header, and one of them "alt".
  auto table = make_table({"Name \"n\"", "Net"}, {{"A & B <i>", "it's"}, {"2", "3"}, {"4", "5"}});
  const QString html =
      table_report_html(table.get(), QStringLiteral("A & <B>"), QStringLiteral("\"q\" 's'"));
  EXPECT_TRUE(html.contains(QStringLiteral("<p class=\"title\">A &amp; &lt;B&gt;</p>")));
  EXPECT_TRUE(
      html.contains(QStringLiteral("<p class=\"subtitle\">&quot;q&quot; &#x27;s&#x27;</p>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<th>Name &quot;n&quot;</th>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<td>A &amp; B &lt;i&gt;</td><td>it&#x27;s</td>")));
  EXPECT_FALSE(html.contains(QStringLiteral("<i>")));
  // One header row and one row per table row, the second data row shaded.
  EXPECT_EQ(html.count(QStringLiteral("<tr")), 4);
  EXPECT_EQ(html.count(QStringLiteral("<tr class=\"alt\">")), 1);
  EXPECT_TRUE(html.contains(QStringLiteral("<tr class=\"alt\"><td>2</td><td>3</td></tr>")));
  // Each rule is matched character for character, so even a change of spacing in the style sheet
  // fails here.
  for (const char* rule :
       {"font-family: Arial, sans-serif; color: #111;",
        "p.title { font-size: 18px; font-weight: bold; margin-top: 12px; margin-bottom: 2px; }",
        "font-size: 12px; color: #555; font-weight: normal; margin-top: 0px;",
        "margin-bottom: 16px;", "border-collapse: collapse; width: 100%;",
        "border: 1px solid #ccc; padding: 4px 8px; text-align: center; font-size: 11px;",
        "th { background-color: #eee; }", "background-color: #f7f7f7;"}) {
    EXPECT_TRUE(html.contains(QLatin1String(rule))) << rule;
  }
  // Without a subtitle the empty paragraph still stands between the title and the table.
  const QString no_subtitle = table_report_html(table.get(), QStringLiteral("T"), QString());
  EXPECT_TRUE(no_subtitle.contains(
      QStringLiteral("<p class=\"title\">T</p><p class=\"subtitle\"></p><table")));
}

// Gives the tool's standard output. A timeout, a program that can't be started or a non-zero exit
// gives a marker text with the error output instead, so the caller's search fails and the message
// shows why.
QString run_tool(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.start(program, arguments);
  // Waits up to a minute. The exit code is looked at only after the process has finished, as it
  // means nothing before that.
  if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
    return QStringLiteral("<%1 failed: %2>")
        .arg(program, QString::fromUtf8(tool.readAllStandardError()));
  }
  return QString::fromUtf8(tool.readAllStandardOutput());
}

// The height in points of the first word `word` that pdftotext finds, from its bounding box;
// -1 when absent. Same-family words' heights are in the ratio of their font sizes.
struct WordBox {
  // Both default to -1, so a word that isn't found has a height of 0, which the checks for a
  // height above 0 catch.
  double top = -1;
  double bottom = -1;
  double height() const { return bottom - top; }
};
// Matches a whole word, since the tail includes both the end of the opening tag and the closing
// tag: "A" doesn't match "Alice". The search then goes back to the nearest "<word " to cut out
// that word's tag. With yMin="10" and yMax="22" the height is 12.
WordBox word_box(const QString& bbox_html, const QString& word) {
  const QString tail = QStringLiteral("\">") + word + QStringLiteral("</word>");
  const qsizetype end = bbox_html.indexOf(tail);
  if (end < 0) return {};
  const qsizetype start = bbox_html.lastIndexOf(QStringLiteral("<word "), end);
  const QString tag = bbox_html.mid(start, end - start + 1);
  // Reads the number between the quotes after the attribute's name. It relies on the attribute
  // being present, as it is in each word tag of the -bbox output.
  auto attribute = [&tag](const char* name) {
    const QString key = QLatin1String(name) + QStringLiteral("=\"");
    const qsizetype at = tag.indexOf(key) + key.size();
    return tag.mid(at, tag.indexOf(u'"', at) - at).toDouble();
  };
  return {attribute("yMin"), attribute("yMax")};
}

// The font size in points of the first text run that starts with `text`, from pdftohtml's XML
// at its largest zoom, 3 (it writes whole numbers, so a third of a point is what it can tell);
// -1 when absent. The size the PDF gives its text, whichever font stands in for Arial.
double font_size(const QString& xml, const QString& text) {
  // The text must be given as the XML has it, with entities escaped and a leading <b> for bold
  // runs. The run's tag names a font id, and the fontspec with that id holds the size, so two
  // lookups are needed.
  const qsizetype end = xml.indexOf(u'>' + text);
  if (end < 0) return -1;
  const qsizetype start = xml.lastIndexOf(QStringLiteral("<text "), end);
  const QString tag = xml.mid(start, end - start);
  const QString key = QStringLiteral("font=\"");
  const qsizetype at = tag.indexOf(key) + key.size();
  const QString id = tag.mid(at, tag.indexOf(u'"', at) - at);
  // The closing quote after the id keeps font 1 from matching font 10.
  const QString spec = QStringLiteral("<fontspec id=\"") + id + QStringLiteral("\" size=\"");
  const qsizetype size_at = xml.indexOf(spec);
  if (start < 0 || size_at < 0) return -1;
  const qsizetype from = size_at + spec.size();
  // The size was written at zoom 3, so it is divided by 3: 27 gives 9 points and 25 gives 8.33.
  return xml.mid(from, xml.indexOf(u'"', from) - from).toDouble() / 3.0;
}

// Pixels of exactly `colour` in the image.
int count_pixels(const QImage& image, QRgb colour) {
  // The masks drop the alpha byte, so just red, green and blue are compared. Blended pixels at the
  // edges of text and lines don't count as a match.
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
  }
  return n;
}

class PdfExport : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QueuedAsker asker_;
};

TEST_F(PdfExport, PrintsTitleAndCellsAsTextOnAPageThatIsNotBlank) {
  auto table = make_table(
      {"Player", "Hands", "Net"},
      {{"Alice & Bob", "1,204", "+3.10"}, {"<Carol>", "87", "-14.70"}, {"Dan", "5", "0.00"}});
  // The row with <Carol> is hidden but is still looked for in the printed text and included in the
  // count of 3.
  table->setRowHidden(1, true);
  const QString target = dir_.filePath(QStringLiteral("report.pdf"));
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));

  ASSERT_TRUE(export_table_to_pdf(table.get(), nullptr, QStringLiteral("A & <B>"),
                                  QStringLiteral("Hero \u00b7 2024-01-01 to 2024-01-31"),
                                  QStringLiteral("sessions.pdf")));

  ASSERT_EQ(asker_.asked().size(), 2u);
  EXPECT_EQ(asker_.asked()[0].file.title.toStdString(), "Export to PDF");
  EXPECT_EQ(asker_.asked()[0].file.start.toStdString(), "sessions.pdf");
  EXPECT_EQ(asker_.asked()[0].file.filters, QStringList({"PDF Files (*.pdf)"}));
  EXPECT_EQ(asker_.asked()[1].message.title.toStdString(), "Export Complete");
  EXPECT_EQ(asker_.asked()[1].message.text, QStringLiteral("Exported 3 row(s) to:\n") + target);
  EXPECT_TRUE(read_all(target).startsWith("%PDF-"));

  const QString text = run_tool(QStringLiteral("pdftotext"), {target, QStringLiteral("-")});
  for (const char* expected : {"A & <B>", "Hero \u00b7 2024-01-01 to 2024-01-31", "Player",
                               "Alice & Bob", "<Carol>", "1,204", "-14.70", "Dan"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in:\n"
                                                            << text.toStdString();
  }

  // Sizes as a browser would print them: title 18 px, subtitle 12 px, cells 11 px (8.25 pt),
  // and the subtitle's 16 px (12 pt) before the table.
  const QString boxes =
      run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), target, QStringLiteral("-")});
  // pdftotext splits text at spaces, so the title, subtitle and cell are each found by their first
  // word.
  const WordBox title = word_box(boxes, QStringLiteral("A"));
  const WordBox subtitle = word_box(boxes, QStringLiteral("Hero"));
  const WordBox cell = word_box(boxes, QStringLiteral("Alice"));
  const WordBox header_cell = word_box(boxes, QStringLiteral("Player"));
  // These stop the test before the ratios below divide by a height of 0.
  ASSERT_GT(title.height(), 0) << boxes.toStdString();
  ASSERT_GT(subtitle.height(), 0);
  ASSERT_GT(cell.height(), 0);
  EXPECT_NEAR(title.height() / subtitle.height(), 18.0 / 12.0, 0.08);
  // 12 / 11 is about 1.09, and the tolerance leaves 1.03 to 1.15, so a subtitle printed at the
  // cells' size (ratio 1) fails.
  EXPECT_NEAR(subtitle.height() / cell.height(), 12.0 / 11.0, 0.06);
  // 16 px at 0.75 points each is 12 points. It is a lower bound because the header cell's border
  // and padding come on top of the margin.
  EXPECT_GE(header_cell.top - subtitle.bottom, 12.0);
  // The sizes themselves, whichever font the desktop gives for Arial (DejaVu, Liberation or
  // Nimbus Sans box their words differently): 18, 12 and 11 px are 13.5, 9 and 8.25 points.
  const QString xml =
      run_tool(QStringLiteral("pdftohtml"),
               {QStringLiteral("-xml"), QStringLiteral("-stdout"), QStringLiteral("-i"),
                QStringLiteral("-q"), QStringLiteral("-zoom"), QStringLiteral("3"), target});
  // Whole sizes at zoom 3 limit the precision: 13.5 points is 40.5 there, so 40 or 41 reads back
  // as 13.33 or 13.67, both within 0.2. For the cells, 8.25 is 24.75, and 25 reads back as 8.33.
  EXPECT_NEAR(font_size(xml, QStringLiteral("<b>A &amp;")), 13.5, 0.2) << xml.toStdString();
  EXPECT_NEAR(font_size(xml, QStringLiteral("Hero")), 9.0, 0.2);
  EXPECT_NEAR(font_size(xml, QStringLiteral("Alice")), 8.25, 0.2);
  EXPECT_NEAR(font_size(xml, QStringLiteral("<b>Player")), 8.25, 0.2);

  const QString prefix = dir_.filePath(QStringLiteral("page"));
  // Draws the first page at 60 dots per inch. With -singlefile the tool adds no page number, so
  // the image is exactly prefix plus ".png". The return value isn't needed, since a failed run
  // shows as a null image below.
  run_tool(QStringLiteral("pdftoppm"),
           {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            QStringLiteral("-singlefile"), target, prefix});
  const QImage page(prefix + QStringLiteral(".png"));
  ASSERT_FALSE(page.isNull());
  // Counts each pixel that isn't pure white, so the grey fills and borders are included along with
  // the text.
  const int dark = page.width() * page.height() - count_pixels(page, qRgb(255, 255, 255));
  EXPECT_GT(dark, 500) << "the page is blank";
  // The header cells' fill and the shaded second data row.
  EXPECT_GT(count_pixels(page, qRgb(0xee, 0xee, 0xee)), 100);
  EXPECT_GT(count_pixels(page, qRgb(0xf7, 0xf7, 0xf7)), 100);
}

TEST_F(PdfExport, AnEmptyTablePrintsTheHeaderRowAlone) {
  auto table = make_table({"Only header"}, {});
  const QString target = dir_.filePath(QStringLiteral("empty.pdf"));
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));
  // The subtitle and the file name are left out, so this also covers their defaults: the dialog
  // starts from "export.pdf".
  ASSERT_TRUE(export_table_to_pdf(table.get(), nullptr, QStringLiteral("Nothing")));
  EXPECT_EQ(asker_.asked()[0].file.start.toStdString(), "export.pdf");
  EXPECT_EQ(asker_.asked()[1].message.text, QStringLiteral("Exported 0 row(s) to:\n") + target);
  EXPECT_TRUE(run_tool(QStringLiteral("pdftotext"), {target, QStringLiteral("-")})
                  .contains(QStringLiteral("Only header")));
}

TEST_F(PdfExport, AnUnwritableTargetFailsWithTheSystemsReason) {
  auto table = make_table({"A"}, {{"1"}});
  ReadOnlyFolder folder;
  // No file is written here before lock(), so the check at the end can tell that the failed export
  // left nothing behind.
  const QString target = folder.file(QStringLiteral("report.pdf"));
  folder.lock();
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));

  // As in the CSV test, the user is restored before any check can end the test.
  const bool written = export_table_to_pdf(table.get(), nullptr, QStringLiteral("T"));
  folder.unlock_user();

  EXPECT_FALSE(written);
  ASSERT_EQ(asker_.asked().size(), 2u);
  EXPECT_EQ(asker_.asked()[1].message.icon, BoxIcon::warning);
  EXPECT_EQ(asker_.asked()[1].message.title.toStdString(), "Export Failed");
  EXPECT_EQ(asker_.asked()[1].message.text,
            QStringLiteral("Couldn't write the file:\n") + permission_denied());
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(PdfExport, AFolderInTheWayFails) {
  auto table = make_table({"A"}, {{"1"}});
  const QString target = dir_.filePath(QStringLiteral("folder.pdf"));
  ASSERT_TRUE(QDir().mkpath(target));
  asker_.queue(Answer::choose(target)).queue(Answer::press(StandardButton::ok));
  EXPECT_FALSE(export_table_to_pdf(table.get(), nullptr, QStringLiteral("T")));
  ASSERT_EQ(asker_.asked().size(), 2u);
  EXPECT_EQ(asker_.asked()[1].message.title.toStdString(), "Export Failed");
  EXPECT_TRUE(
      asker_.asked()[1].message.text.startsWith(QStringLiteral("Couldn't write the file:\n")));
  // The prefix "Couldn't write the file:\n" is 25 characters long, so a longer text means that
  // some reason follows it.
  EXPECT_GT(asker_.asked()[1].message.text.size(), 25);
}

// Opening and writing both succeed on this target, so the failure can only be noticed by looking
// at what is there afterwards. The reason is returned as text, without the prefix that the message
// box puts before it.
TEST(PdfPrint, ATargetThatKeepsNothingIsReportedAsNoOutput) {
  // The device takes the bytes and keeps none, as a printer that silently wrote nothing.
  EXPECT_EQ(
      print_html_to_pdf(QStringLiteral("<p>x</p>"), QStringLiteral("/dev/null")).toStdString(),
      "The PDF printer produced no output.");
}

}  // namespace
}  // namespace quillrake::ui::kit
