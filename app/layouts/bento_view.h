#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "services/provider/now_next.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

class QQuickItem;

Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// One channel's short guide for a tile: what is on and what follows. The guide is asked for once,
// when the place is first shown, through the state's shared queue with this object as the caller,
// so a request still waiting when the tile goes is never sent. A place given another channel
// starts over: what the first channel's request brings is dropped, so a tile never shows another
// channel's titles. A failed request reads as an empty guide, asked again only when a new library
// brings the channel anew.
class NowNext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    // A live channel (MediaItemPtr).
    Q_PROPERTY(QVariant channel READ channel WRITE setChannel NOTIFY inputsChanged FINAL)
    // Whether the place is on screen; the request starts the first time it is.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY inputsChanged FINAL)
    // The request has answered (an empty guide after a failure).
    Q_PROPERTY(bool done READ done NOTIFY entriesChanged FINAL)
    // { title, start, stop } in the provider's order, for tiles that show more than two.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged FINAL)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY entriesChanged FINAL)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY entriesChanged FINAL)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY entriesChanged FINAL)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY entriesChanged FINAL)
    Q_PROPERTY(QDateTime nextStart READ nextStart NOTIFY entriesChanged FINAL)

public:
    using Clock = std::function<QDateTime()>;

    explicit NowNext(QObject *parent = nullptr);
    ~NowNext() override;

    [[nodiscard]] AppState *appState() const;
    void setAppState(AppState *state);
    [[nodiscard]] QVariant channel() const;
    void setChannel(const QVariant &channel);
    [[nodiscard]] const MediaItemPtr &channelItem() const { return m_channel; }
    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);
    // Where the present time comes from; tests put in their own.
    void setClock(Clock clock);

    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] const std::vector<EpgEntry> &entryList() const { return m_entries; }
    [[nodiscard]] QVariantList entries() const;
    [[nodiscard]] const NowNextPick &pick() const { return m_pick; }
    [[nodiscard]] bool hasCurrent() const { return m_pick.current.has_value(); }
    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] bool hasNext() const { return m_pick.next.has_value(); }
    [[nodiscard]] QString nextTitle() const;
    [[nodiscard]] QDateTime nextStart() const;

    // Chooses the current and next entries again at the present time; the home calls it on each
    // rebuild.
    Q_INVOKABLE void rebuild();

Q_SIGNALS:
    void inputsChanged();
    void entriesChanged();

private:
    void startIfDue();
    QCoro::Task<> fetch(MediaItemPtr channel, int generation);

    QPointer<AppState> m_app;
    MediaItemPtr m_channel;
    bool m_shown = false;
    Clock m_clock;
    // The caller of the running request: deleting it drops a request still waiting.
    std::unique_ptr<QObject> m_caller;
    int m_generation = 0;
    bool m_asked = false;
    bool m_done = false;
    std::vector<EpgEntry> m_entries;
    NowNextPick m_pick;
};

// What the bento home's tiles show and do, read from the state on every build. Texts are
// translated (and announced again when the language changes) unless said otherwise.
class BentoHomeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY inputsChanged FINAL)
    // The board fills the tab; otherwise the tiles stack in a scrolling column.
    Q_PROPERTY(bool wide READ wide NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool hasContinue READ hasContinue NOTIFY changed FINAL)
    Q_PROPERTY(QString continueLabel READ continueLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString continueName READ continueName NOTIFY changed FINAL)
    // "Resume at N min" (not translated) or the kind word.
    Q_PROPERTY(QString continueLine READ continueLine NOTIFY changed FINAL)
    Q_PROPERTY(QVariant liveChannel READ liveChannel NOTIFY changed FINAL)
    Q_PROPERTY(int liveNumber READ liveNumber NOTIFY changed FINAL)
    Q_PROPERTY(QString liveName READ liveName NOTIFY changed FINAL)
    // { count, noun } for films, series and channels.
    Q_PROPERTY(QVariantList library READ library NOTIFY changed FINAL)
    Q_PROPERTY(int listCount READ listCount NOTIFY changed FINAL)
    // The first two favourites' names, or "Nothing saved yet".
    Q_PROPERTY(QString listLine READ listLine NOTIFY changed FINAL)
    // The channels of the guide strip: { channel (MediaItemPtr), name }.
    Q_PROPERTY(QVariantList strip READ strip NOTIFY changed FINAL)
    // Goes up on every build, so that the now-next tiles choose again.
    Q_PROPERTY(int revision READ revision NOTIFY changed FINAL)
    Q_PROPERTY(QColor ink READ ink CONSTANT FINAL)
    Q_PROPERTY(QColor liveDot READ liveDot CONSTANT FINAL)
    Q_PROPERTY(QColor searchColor READ searchColor CONSTANT FINAL)
    Q_PROPERTY(QColor libraryColor READ libraryColor CONSTANT FINAL)
    Q_PROPERTY(QColor listColor READ listColor CONSTANT FINAL)
    Q_PROPERTY(QColor guideColor READ guideColor CONSTANT FINAL)

public:
    // The guide strip: 4 channels on a wide board, 3 on a narrow one.
    static constexpr int kStripWide = 4;
    static constexpr int kStripNarrow = 3;

    explicit BentoHomeModel(QObject *parent = nullptr);
    ~BentoHomeModel() override;

    [[nodiscard]] AppState *appState() const;
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settings() const;
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] qreal width() const { return m_width; }
    void setWidth(qreal width);
    [[nodiscard]] bool tv() const { return m_tv; }
    void setTv(bool tv);
    [[nodiscard]] bool wide() const;

    [[nodiscard]] const MediaItemPtr &continueItem() const { return m_continue; }
    [[nodiscard]] bool resumed() const { return m_resumed; }
    [[nodiscard]] bool hasContinue() const { return m_continue != nullptr; }
    [[nodiscard]] QString continueLabel() const;
    [[nodiscard]] QString continueName() const;
    [[nodiscard]] QString continueLine() const;
    [[nodiscard]] const MediaItemPtr &liveItem() const { return m_live; }
    [[nodiscard]] QVariant liveChannel() const;
    [[nodiscard]] int liveNumber() const { return m_liveNumber; }
    [[nodiscard]] QString liveName() const;
    [[nodiscard]] QVariantList library() const;
    [[nodiscard]] int listCount() const { return static_cast<int>(m_favorites.size()); }
    [[nodiscard]] QString listLine() const;
    [[nodiscard]] const MediaList &stripChannels() const { return m_strip; }
    [[nodiscard]] QVariantList strip() const;
    [[nodiscard]] int revision() const { return m_revision; }

    [[nodiscard]] static QColor ink() { return {0x17, 0x14, 0x1f}; }
    [[nodiscard]] static QColor liveDot() { return {0xe0, 0x20, 0x0f}; }
    [[nodiscard]] static QColor searchColor() { return {0xf6, 0xf4, 0xf1}; }
    [[nodiscard]] static QColor libraryColor() { return {0x5f, 0xd3, 0x6f}; }
    [[nodiscard]] static QColor listColor() { return {0xff, 0xa3, 0xd1}; }
    [[nodiscard]] static QColor guideColor() { return {0x62, 0xb6, 0xff}; }

    // The live tile's line under the name: "Next {time}  {title}" on the user's clock.
    Q_INVOKABLE [[nodiscard]] QString nextLine(const QDateTime &start, const QString &title) const;
    // Selects a tile: "continue", "live", "search", "library", "myList" or "guide". The tabs are
    // switched through the shell around `context`; false when nothing happened (no shell).
    Q_INVOKABLE bool activate(const QString &tile, QQuickItem *context);

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    void rebuild();
    bool goTo(int tab, QQuickItem *context);

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    qreal m_width = 0;
    bool m_tv = false;

    MediaItemPtr m_continue;
    bool m_resumed = false;
    MediaItemPtr m_live;
    int m_liveNumber = 0;
    int m_films = 0;
    int m_series = 0;
    int m_channels = 0;
    MediaList m_favorites;
    MediaList m_strip;
    int m_revision = 0;
};

} // namespace brintle
