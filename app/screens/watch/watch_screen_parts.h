#pragma once

#include <QString>

#include <functional>

class QObject;
class QQuickItem;

namespace brintle {

// Shared by the watch page's source files only.
// Credentials out, every address cut to its scheme and host: what may be logged or shown.
[[nodiscard]] QString watchRedacted(const QString &text);
// Runs `run` once the view's window has drawn its next frame (or soon, without a window).
void afterFrame(QObject *context, QQuickItem *view, const std::function<void()> &run);

} // namespace brintle
