#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <vector>

#include "ui/kit/asker.h"

namespace quillrake::ui::kit {

/// What the player does with one question, queued by a test.
struct Answer {
  enum class Kind { press, close, enter, choose };
  Kind kind = Kind::close;
  QString text;       ///< press: the button's label; enter: the text typed
  QStringList paths;  ///< choose: the paths picked

  /// Presses the button with that label ("OK", "Yes", "No", "Cancel" or a button's own text).
  static Answer press(const QString& label);
  static Answer press(StandardButton standard);
  /// Esc, Cancel or the title-bar close, whatever was asked.
  static Answer close();
  /// Types `text` into a text prompt and presses OK.
  static Answer enter(const QString& text);
  /// Picks one path, or several in a multi-file dialog.
  static Answer choose(const QString& path);
  static Answer choose(const QStringList& paths);
};

/// One question as the program put it.
struct Asked {
  enum class Kind { message, text, files };
  Kind kind = Kind::message;
  QPointer<QWidget> parent;
  MessageBoxRequest message;  ///< when kind is message
  TextRequest prompt;         ///< when kind is text
  FileRequest file;           ///< when kind is files

  QString title() const;
  /// The labels of a box's buttons, in order.
  QStringList button_labels() const;
  /// The label of a box's default button; empty when the box chooses.
  QString default_label() const;
};

/// The asker of tests: while it lives it answers every question from its queue and records
/// what was asked. A question with nothing queued, or an answer that does not fit it, is noted
/// in problems() and treated as closing the question, so a test fails instead of hanging.
class QueuedAsker final : public Asker {
 public:
  QueuedAsker();
  ~QueuedAsker() override;
  QueuedAsker(const QueuedAsker&) = delete;
  QueuedAsker& operator=(const QueuedAsker&) = delete;

  /// Adds the answer to the next question not yet answered.
  QueuedAsker& queue(const Answer& answer);
  /// Answers still queued.
  int pending() const { return static_cast<int>(answers_.size()); }
  const std::vector<Asked>& asked() const { return asked_; }
  /// Questions asked without an answer queued and answers that did not fit, in words.
  const QStringList& problems() const { return problems_; }

  int message(QWidget* parent, const MessageBoxRequest& request) override;
  std::optional<QString> text(QWidget* parent, const TextRequest& request) override;
  QStringList files(QWidget* parent, const FileRequest& request) override;

 private:
  // The next answer, or a close answer (noted as a problem) when none is queued.
  Answer next(const QString& question);

  std::deque<Answer> answers_;
  std::vector<Asked> asked_;
  QStringList problems_;
  Asker* previous_;
};

}  // namespace quillrake::ui::kit
