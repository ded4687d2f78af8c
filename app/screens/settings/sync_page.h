#pragma once

#include "models/media.h"

#include <qcoro/qcorotask.h>

class QQuickItem;

namespace brintle {

class AppState;

// Asks for the password of a source that arrived through sync without one. A non-empty
// password saved in the dialog goes to AppState, which stores it on this device and loads the
// source when it is the active one; Cancel, an empty password or a closed screen change nothing.
QCoro::Task<> askSourcePassword(QQuickItem *context, AppState *app, Source source);

} // namespace brintle
