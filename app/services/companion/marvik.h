#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace brintle {

// Marvik is the project's companion web page, shown in a tab of its own. This is the page opened
// when the user set no address of their own.
inline constexpr auto kMarvikDefaultAddress = "https://marvik.brintle.app/";

// The address the companion tab opens for the setting "marvikUrl": the default when blank,
// https added when no scheme is written. Only https, or plain http to this very machine
// ("localhost", "127.0.0.1"), is accepted; anything else answers nothing.
[[nodiscard]] std::optional<QUrl> marvikAddress(const QString &setting);

// Whether the companion tab is offered: switched on, not in TV mode, and a usable address.
[[nodiscard]] bool marvikTabVisible(const QString &setting, bool tabOn, bool tv);

// Whether a navigation stays inside the companion view: about:, data: and blob: pages, and
// pages on the home page's own host and port. Everything else opens in the browser.
[[nodiscard]] bool marvikOwnPage(const QUrl &home, const QUrl &target);

} // namespace brintle
