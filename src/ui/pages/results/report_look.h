#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <string_view>

#include "core/reports/report_texts.h"
#include "ui/kit/async_runner.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

// What the on-demand report dialogs share: a tone's theme colour, the rich-text card on BG3 and
// the dialog that loads in the background behind a loading line.
namespace quillrake::ui::pages::results {

/// The theme colour ("#rrggbb") a report text is drawn in.
QString tone_color(core::reports::Tone tone);

/// `text` as a span in its tone's colour (escaped), with `style` declarations added.
QString tone_span(const core::reports::ToneText& text, const QString& style = {});

/// A UTF-8 text as a QString.
QString qs(std::string_view text);

/// A rich-text label with the sheet "background:BG3;border-radius:6px;" showing `html`.
QLabel* report_card(const QString& html);

/// A modal report that loads in the background: a dim heading, then a loading line until its
/// one result or failure arrives. Closing it drops a result still on its way.
class ReportDialog : public QDialog, public kit::AsyncRunner {
  Q_OBJECT
 public:
  QLabel* heading_label() const { return heading_; }
  QLabel* status_label() const { return status_; }
  QProgressBar* busy_bar() const { return busy_; }
  /// Results drawn so far (a failure draws none).
  int render_count() const { return renders_; }

  void done(int result) override;

 protected:
  ReportDialog(const QString& title, QSize size, std::string_view heading, const QString& loading,
               QWidget* parent);

  /// "Couldn't build this report: {message}" in place of the loading line.
  void show_error(const QString& message);
  /// Counts a drawing and hides the loading line.
  void begin_render();
  /// Adds `text` as a dim 13 px line, word-wrapped, and returns it.
  QLabel* add_dim_line(std::string_view text);

  QVBoxLayout* layout_ = nullptr;

 private:
  QLabel* heading_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* busy_ = nullptr;
  int renders_ = 0;
};

}  // namespace quillrake::ui::pages::results
