#pragma once

#include "models/media.h"
#include "services/guide/guide_view.h"
#include "services/guide/xmltv.h"
#include "state/playback.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QQuickItem;

namespace brintle {

class AppState;
class SettingsState;

// Behind GuidePreview.qml, the panel over the guide: the chosen channel live in a box sized by
// the "guideView" setting, its programme, and Watch, Mini player and View. At 700 pixels of window
// width and more the title is larger and the buttons carry their labels.
class GuidePreviewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *appState READ appStateObject WRITE setAppStateObject NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QObject *settings READ settingsObject WRITE setSettingsObject NOTIFY inputsChanged FINAL)
    // Where the mini player's channel plays.
    Q_PROPERTY(brintle::Playback *playback READ playback WRITE setPlayback NOTIFY inputsChanged FINAL)
    // A MediaItemPtr.
    Q_PROPERTY(QVariant channel READ channelVariant WRITE setChannelVariant NOTIFY inputsChanged FINAL)
    // { title, start, stop, desc } chosen on the guide, or null for what is on now.
    Q_PROPERTY(QVariant programme READ programmeVariant WRITE setProgrammeVariant NOTIFY inputsChanged FINAL)
    // The play queue.
    Q_PROPERTY(QVariantList channels READ channelsVariant WRITE setChannelsVariant NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY inputsChanged FINAL)
    // The panel's own width when a side rail makes it narrower than the window; 0: the window's.
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged FINAL)

    Q_PROPERTY(QString view READ viewName NOTIFY changed FINAL)
    Q_PROPERTY(bool off READ off NOTIFY changed FINAL)
    Q_PROPERTY(bool theater READ theater NOTIFY changed FINAL)
    Q_PROPERTY(bool wide READ wide NOTIFY changed FINAL)
    Q_PROPERTY(qreal videoWidth READ videoWidth NOTIFY changed FINAL)
    Q_PROPERTY(qreal videoHeight READ videoHeight NOTIFY changed FINAL)
    // "contain" for theater, "cover" otherwise.
    Q_PROPERTY(QString fit READ fit NOTIFY changed FINAL)
    Q_PROPERTY(QString channelName READ channelName NOTIFY changed FINAL)
    Q_PROPERTY(QString logo READ logo NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(int titleSize READ titleSize NOTIFY changed FINAL)
    Q_PROPERTY(int titleLines READ titleLines NOTIFY changed FINAL)
    // Empty when there is no programme to show.
    Q_PROPERTY(QString timeLine READ timeLine NOTIFY changed FINAL)
    // Only in the large view; empty otherwise.
    Q_PROPERTY(QString description READ description NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed FINAL)

public:
    using Clock = std::function<QDateTime()>;
    static constexpr double kWideWindow = 700;
    // The panel's margins and inner spacing, taken from the window's width for the video box.
    static constexpr double kMargins = 40;

    explicit GuidePreviewModel(QObject *parent = nullptr);
    ~GuidePreviewModel() override;

    [[nodiscard]] QObject *appStateObject() const;
    void setAppStateObject(QObject *state);
    void setAppState(AppState *state);
    [[nodiscard]] QObject *settingsObject() const;
    void setSettingsObject(QObject *settings);
    void setSettings(SettingsState *settings);
    [[nodiscard]] Playback *playback() const { return m_playback; }
    void setPlayback(Playback *playback);
    [[nodiscard]] QVariant channelVariant() const;
    void setChannelVariant(const QVariant &channel);
    void setChannel(MediaItemPtr channel);
    [[nodiscard]] QVariant programmeVariant() const;
    void setProgrammeVariant(const QVariant &programme);
    void setProgramme(std::optional<Programme> programme);
    [[nodiscard]] QVariantList channelsVariant() const;
    void setChannelsVariant(const QVariantList &channels);
    void setChannels(MediaList channels);
    [[nodiscard]] qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    [[nodiscard]] qreal windowHeight() const { return m_windowHeight; }
    void setWindowHeight(qreal height);
    [[nodiscard]] qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    // For tests: the clock that decides what is on now.
    void setClock(Clock clock);

    [[nodiscard]] GuideView view() const;
    [[nodiscard]] QString viewName() const { return guideViewName(view()); }
    [[nodiscard]] bool off() const { return view() == GuideView::off; }
    [[nodiscard]] bool theater() const { return view() == GuideView::theater; }
    [[nodiscard]] bool wide() const { return m_windowWidth >= kWideWindow; }
    [[nodiscard]] qreal videoWidth() const;
    [[nodiscard]] qreal videoHeight() const;
    [[nodiscard]] QString fit() const;
    [[nodiscard]] QString channelName() const;
    [[nodiscard]] QString logo() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] int titleSize() const;
    [[nodiscard]] int titleLines() const;
    [[nodiscard]] QString timeLine() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] QVariantList menuEntries() const;

    // Black on a light accent, white on a dark one.
    Q_INVOKABLE [[nodiscard]] static QColor primaryInk(const QColor &accent);

    Q_INVOKABLE void watch(QQuickItem *context);
    Q_INVOKABLE void miniPlayer(QQuickItem *context);
    // Starts the channel in the mini player; a start that fails is told below `context` while it
    // is still shown.
    QCoro::Task<> startMini(QQuickItem *context);
    // Opens the view menu under `button`; a chosen entry becomes the view.
    Q_INVOKABLE void openViewMenu(QQuickItem *button);
    Q_INVOKABLE void setView(const QString &view);

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    struct Shown {
        std::optional<Programme> programme; // the chosen one, else what is on now
        std::optional<Programme> next;      // only while the shown one is on now
    };
    [[nodiscard]] Shown shown() const;
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] GuideVideoSize videoSize() const;
    [[nodiscard]] bool use24h() const;
    QCoro::Task<> viewMenu(QQuickItem *button);
    void connectInputs();

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Playback> m_playback;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    MediaItemPtr m_channel;
    std::optional<Programme> m_programme;
    MediaList m_channels;
    qreal m_windowWidth = 0;
    qreal m_windowHeight = 0;
    qreal m_availableWidth = 0;
    Clock m_clock;
};

} // namespace brintle
