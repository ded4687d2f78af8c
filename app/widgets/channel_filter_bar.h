#pragma once

#include "services/catalog/channel_filter.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

class QQuickItem;

namespace brintle {

class AppState;

// The chip labels of the channel filter's choices, English in every interface language.
[[nodiscard]] QString qualityLabel(QualityFilter quality);
[[nodiscard]] QString channelSortLabel(ChannelSort sort);

// A copy of `set` without `code` when it holds it, else with it added: the set of the filter in
// force is shared by every copy of the record and never changes in place.
[[nodiscard]] QSet<QString> toggled(const QSet<QString> &set, const QString &code);

// Opens the sheet of the live list's filter over the window of `context`; ends when it closes.
// Every choice in it goes to `state` at once, so closing applies nothing.
QCoro::Task<> showChannelFilterSheet(QQuickItem *context, AppState *state);

} // namespace brintle
