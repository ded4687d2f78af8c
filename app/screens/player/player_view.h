#pragma once

#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QQuickItem;

namespace brintle {

class AppState;
class Navigator;
class PlaybackSession;
class SettingsState;
struct PlaybackTimings;

// A time on the player's screen: hours only when needed, 01:15 below an hour, 1:02:05 from one.
[[nodiscard]] QString playerTime(std::chrono::milliseconds duration);

// What the full-screen player's parts (live channels, skips, sheets) see of the player they
// belong to: the session it shows, the state objects, and its overlay (notices, sheets, the
// controls). The player implements it; the parts include only this.
class PlayerView
{
public:
    virtual ~PlayerView() = default;

    // The session shown; none before the player opened and once it closed.
    [[nodiscard]] virtual PlaybackSession *session() const = 0;
    [[nodiscard]] virtual SettingsState *settings() const = 0;
    [[nodiscard]] virtual AppState *app() const = 0;
    // Opens the pages the player leads to; none in a player shown without a page stack.
    [[nodiscard]] virtual Navigator *navigator() const = 0;
    // The player's item on screen: where sheets and notices open. None without a window.
    [[nodiscard]] virtual QQuickItem *view() const = 0;
    // Opened and not closed yet.
    [[nodiscard]] virtual bool showing() const = 0;
    [[nodiscard]] virtual const PlaybackTimings &timings() const = 0;
    // The wall clock, in milliseconds since the epoch.
    [[nodiscard]] virtual qint64 wallNow() const = 0;
    // Scheme, host and port of the subtitle search service.
    [[nodiscard]] virtual QString subtitleService() const = 0;

    // A short notice over the picture.
    virtual void flash(const QString &text) = 0;
    // One sheet at a time: while one shows, the controls stay and no other opens.
    [[nodiscard]] virtual bool sheetOpen() const = 0;
    virtual void sheetOpened() = 0;
    virtual void sheetClosed() = 0;
    // The common sheet: a title and rows; the chosen row, or none when dismissed or not shown.
    virtual QCoro::Task<std::optional<int>> sheet(QString title, QVariantList rows, int checked = -1) = 0;
    [[nodiscard]] virtual bool controlsVisible() const = 0;
    virtual void hideControls() = 0;
    // A relative seek, as the arrows and buttons make it.
    virtual void seekBy(double seconds) = 0;
    // The enabled picture shaders, in order, to the engine.
    virtual QCoro::Task<> applyShaders() = 0;
    // What the overlay shows changed.
    virtual void redraw() = 0;
    // The player asks its route to go.
    virtual void leave() = 0;
};

} // namespace brintle
