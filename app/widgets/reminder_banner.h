#pragma once

#include "navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <optional>

Q_MOC_INCLUDE("state/app_state.h")

namespace brintle {

class AppState;

// What came of opening a reminder's channel.
enum class ReminderOpening : std::uint8_t {
    opened,
    refused,    // the navigation debounce: try again once it has passed
    cannotPlay, // the channel has no stream address
    missing,    // no live channel has the key
    noStack,    // the root navigator has no page stack yet
};

// Opens the live channel with the key `key` through the root navigator, with the shown live
// channels as its queue. A channel the filters hide is looked for in the loaded catalog too.
[[nodiscard]] ReminderOpening openReminderChannel(AppState &app, Navigator *navigator, const QString &key);

// Behind ReminderBanner.qml, in the root's stack: the banner of the reminder that is due, which
// hides 60 s after the last change of the state, and the channel of a chosen notification,
// opened once the library and the root's page stack are there. A channel the debounce refused
// stays waiting and is tried again once the debounce has passed; one that is missing (once
// channels exist) or cannot play is dropped, so its notice is not repeated.
class ReminderHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool shown READ shown NOTIFY bannerChanged FINAL)
    // The programme's title.
    Q_PROPERTY(QString title READ title NOTIFY bannerChanged FINAL)
    // When it starts and on which channel: "Starts in 5 min  ·  News 24".
    Q_PROPERTY(QString line READ line NOTIFY bannerChanged FINAL)

public:
    static constexpr std::chrono::milliseconds kHideAfter{60000};
    // A little past the navigation debounce, so the retry is not refused again.
    static constexpr std::chrono::milliseconds kRetryAfter{750};

    explicit ReminderHost(QObject *parent = nullptr);
    ~ReminderHost() override;

    [[nodiscard]] AppState *appState() const;
    void setAppState(AppState *app);
    [[nodiscard]] Navigator *navigator() const;
    void setNavigator(Navigator *navigator);

    // Tests shorten the banner's time and the wait after a refused opening.
    void setHideAfter(std::chrono::milliseconds delay);
    void setRetryAfter(std::chrono::milliseconds delay);

    [[nodiscard]] bool shown() const { return m_shown; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString line() const { return m_line; }

    // "Watch": hides the banner and opens its channel.
    Q_INVOKABLE void watch();
    // "Dismiss": hides the banner.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void inputsChanged();
    void bannerChanged();

private:
    void follow();
    void stateChanged();
    void readBanner();
    // Opens the waiting notification's channel, when it is still the one waiting.
    void route(const QString &key);

    QPointer<AppState> m_app;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_stackChanged;
    QTimer m_hide;
    QTimer m_retry;
    bool m_shown = false;
    QString m_title;
    QString m_line;
};

} // namespace brintle
