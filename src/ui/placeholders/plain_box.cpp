/*
 * Lays out a modal dialog with wrapped text above a right-aligned Close button. The text is also
 * kept in a member, so callers can read it back without going through the label.
 */
#include "ui/placeholders/plain_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/theme.h"

namespace quillrake::ui::placeholders {

PlainBox::PlainBox(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent), text_(text) {
  setWindowTitle(title);
  setModal(true);
  setStyleSheet(kit::STYLE);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);
  QLabel* label = kit::lbl(text);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  // Close ends the dialog as accepted, whereas Escape rejects it, so the result code differs
  // between the two.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(close);
  layout->addLayout(row);
}

}  // namespace quillrake::ui::placeholders
