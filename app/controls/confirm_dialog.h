#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QQuickItem;

namespace brintle {

// Asks before something that cannot be undone: a dialog with `title`, `message`, "Cancel"
// (focused first) and `action`. True only when `action` was chosen; Cancel, Back, Escape, a
// click outside or the context going away give false. The texts are shown as given.
// `actionFirst` focuses the action instead, for asks whose usual answer is to go on.
QCoro::Task<bool> confirmDialog(QQuickItem *context, QString title, QString message, QString action,
                                bool actionFirst = false);

} // namespace brintle
