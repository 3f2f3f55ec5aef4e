/*
 * Stands in for the real dialogs by replaying queued answers in order. The constructor installs
 * the object as the current asker and the destructor puts the earlier one back. Each question is
 * first recorded in asked_, then takes one answer through next(), and an answer of the wrong kind
 * adds a line to problems_ and ends as a close.
 */
#include "ui/kit/queued_asker.h"

namespace quillrake::ui::kit {

namespace {

QString kind_name(Answer::Kind kind) {
  switch (kind) {
    case Answer::Kind::press:
      return QStringLiteral("a button press");
    case Answer::Kind::close:
      return QStringLiteral("a close");
    case Answer::Kind::enter:
      return QStringLiteral("a typed text");
    case Answer::Kind::choose:
      return QStringLiteral("a chosen path");
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // about a missing case.
  return QString();
}

}  // namespace

Answer Answer::press(const QString& label) { return Answer{Kind::press, label, {}}; }

// Goes through the label, so a standard button is matched by its text like a custom one.
Answer Answer::press(StandardButton standard) { return press(BoxButton::of(standard).label()); }

Answer Answer::close() { return Answer{Kind::close, {}, {}}; }

Answer Answer::enter(const QString& text) { return Answer{Kind::enter, text, {}}; }

Answer Answer::choose(const QString& path) { return Answer{Kind::choose, {}, {path}}; }

Answer Answer::choose(const QStringList& paths) { return Answer{Kind::choose, {}, paths}; }

QString Asked::title() const {
  switch (kind) {
    case Kind::message:
      return message.title;
    case Kind::text:
      return prompt.title;
    case Kind::files:
      return file.title;
  }
  return QString();
}

QStringList Asked::button_labels() const {
  QStringList labels;
  for (const BoxButton& button : message.buttons) labels.append(button.label());
  return labels;
}

QString Asked::default_label() const {
  const int index = message.default_button;
  // The request may hold an index that names no button, for instance a negative one.
  if (index < 0 || index >= static_cast<int>(message.buttons.size())) return QString();
  return message.buttons[static_cast<size_t>(index)].label();
}

// set_asker() hands back the asker it replaces. Nested instances must therefore end in reverse
// order, or a destroyed one could be reinstated.
QueuedAsker::QueuedAsker() : previous_(set_asker(this)) {}

QueuedAsker::~QueuedAsker() { set_asker(previous_); }

QueuedAsker& QueuedAsker::queue(const Answer& answer) {
  answers_.push_back(answer);
  return *this;
}

Answer QueuedAsker::next(const QString& question) {
  if (answers_.empty()) {
    problems_.append(QStringLiteral("no answer queued for \"%1\"").arg(question));
    // Closing lets the caller carry on, so the test reaches its checks.
    return Answer::close();
  }
  Answer answer = answers_.front();
  // The answer is used up even if it turns out not to fit, so later answers keep their place in
  // the queue.
  answers_.pop_front();
  return answer;
}

int QueuedAsker::message(QWidget* parent, const MessageBoxRequest& request) {
  asked_.push_back(Asked{Asked::Kind::message, parent, request, {}, {}});
  const Answer answer = next(request.title);
  if (answer.kind == Answer::Kind::press) {
    for (size_t i = 0; i < request.buttons.size(); ++i) {
      // The first match wins when two buttons share a label.
      if (request.buttons[i].label() == answer.text) return static_cast<int>(i);
    }
    problems_.append(QStringLiteral("\"%1\" has no button \"%2\"").arg(request.title, answer.text));
  } else if (answer.kind != Answer::Kind::close) {
    problems_.append(QStringLiteral("\"%1\" is a message box, not for %2")
                         .arg(request.title, kind_name(answer.kind)));
  }
  // Reached by a close and by an answer that did not fit.
  const int escape = escape_button(request);
  if (escape < 0) {
    problems_.append(QStringLiteral("\"%1\" cannot be closed without a button").arg(request.title));
  }
  // A negative index is still returned after being noted.
  return escape;
}

std::optional<QString> QueuedAsker::text(QWidget* parent, const TextRequest& request) {
  asked_.push_back(Asked{Asked::Kind::text, parent, {}, request, {}});
  const Answer answer = next(request.title);
  if (answer.kind == Answer::Kind::enter) return answer.text;
  if (answer.kind != Answer::Kind::close) {
    problems_.append(QStringLiteral("\"%1\" is a text prompt, not for %2")
                         .arg(request.title, kind_name(answer.kind)));
  }
  return std::nullopt;
}

QStringList QueuedAsker::files(QWidget* parent, const FileRequest& request) {
  asked_.push_back(Asked{Asked::Kind::files, parent, {}, {}, request});
  const Answer answer = next(request.title);
  if (answer.kind == Answer::Kind::choose) {
    // An empty list passes this check and returns like a cancelled dialog.
    if (answer.paths.size() > 1 && request.kind != FileKind::open_files) {
      problems_.append(QStringLiteral("\"%1\" picks one path, not %2")
                           .arg(request.title)
                           .arg(answer.paths.size()));
      // Only the first path is kept, so the caller never gets more than it asked for.
      return {answer.paths.front()};
    }
    return answer.paths;
  }
  if (answer.kind != Answer::Kind::close) {
    problems_.append(QStringLiteral("\"%1\" is a file dialog, not for %2")
                         .arg(request.title, kind_name(answer.kind)));
  }
  return {};
}

}  // namespace quillrake::ui::kit
