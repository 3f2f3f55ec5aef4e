/*
 * Turns a captured exception into display text by rethrowing it and letting the catch clauses sort
 * it by type, with a second pass for the failure inside a Qt wrapper.
 */
#include "ui/kit/guarded.h"

#include <QUnhandledException>
#include <string>

namespace quillrake::ui::kit {

QString error_text(std::exception_ptr error) {
  // Rethrowing needs a non-null pointer, so null is answered first, with an empty text.
  if (!error) return QString();
  try {
    std::rethrow_exception(error);
  } catch (const QUnhandledException& wrapped) {
    // QtConcurrent wraps what the work threw; its own what() is only "std::exception".
    if (std::exception_ptr inner = wrapped.exception()) return error_text(inner);
    return QStringLiteral("unknown error");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (const QString& text) {
    return text;
  } catch (const std::string& text) {
    return QString::fromStdString(text);
  } catch (const char* text) {
    return QString::fromUtf8(text);
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace quillrake::ui::kit
