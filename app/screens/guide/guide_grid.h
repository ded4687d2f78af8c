#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "screens/guide/guide_geometry.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QJSValue>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <functional>
#include <optional>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// Behind GuideGrid.qml: one row per channel, the cells of the programmes that touch the window,
// the ruler's labels, and what pressing a name or a cell does. The window is fixed when the grid
// starts; the on-now colour and the press read the clock each time.
class GuideGridModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // The live items shown, in order; also the play queue.
    Q_PROPERTY(QVariantList channels READ channelsVariant WRITE setChannels NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QStringList rulerLabels READ rulerLabels NOTIFY revisionChanged FINAL)
    // Moves on whenever the state or the clock setting changed: the cells are read again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged FINAL)
    Q_PROPERTY(qreal windowWidth READ windowWidth CONSTANT FINAL)

public:
    enum Roles { NameRole = Qt::UserRole + 1, ChannelRole };
    using Clock = std::function<QDateTime()>;

    explicit GuideGridModel(QObject *parent = nullptr);

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    ~GuideGridModel() override;

    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] QVariantList channelsVariant() const;
    void setChannels(const QVariantList &channels);
    void setChannelList(MediaList channels);
    [[nodiscard]] const MediaList &channels() const { return m_channels; }
    // For tests: the clock read for the window and for what is on now.
    void setClock(Clock clock);

    [[nodiscard]] const GuideGeometry &geometry();
    [[nodiscard]] QStringList rulerLabels();
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] static qreal windowWidth() { return GuideGeometry::kWindowWidth; }

    // The cells of a row: index (in the channel's programme list), left, width, title, times
    // and onNow for each programme that touches the window. `revision` is only there for the view's
    // binding to read it.
    Q_INVOKABLE [[nodiscard]] QVariantList cells(int row, int revision = 0);
    // Where the shared offset goes to show a focused cell; -1 when it stays.
    Q_INVOKABLE [[nodiscard]] qreal revealTarget(qreal left, qreal width, qreal offset, qreal visible) const;
    // The name cell (programme -1) or a cell was pressed: `pick`(channel, programme or null)
    // decides for the name and what is on now, and when it answers false the channel opens;
    // anything else opens the programme's sheet.
    Q_INVOKABLE void press(QQuickItem *context, int row, int programme, const QJSValue &pick);
    Q_INVOKABLE void longPress(QQuickItem *context, int row, int programme);
    // A cell gained focus: tells `focus`(channel, programme).
    Q_INVOKABLE void focused(int row, int programme, const QJSValue &focus);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void navigatorChanged();
    void inputsChanged();
    void revisionChanged();

private:
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] bool use24h() const;
    [[nodiscard]] ProgrammeListPtr programmesOf(int row) const;
    [[nodiscard]] std::optional<Programme> programmeAt(int row, int index) const;
    // Calls a screen's operation with (channel, programme or null).
    QJSValue callWith(const QJSValue &function, const MediaItemPtr &channel, const Programme *programme) const;
    void bump();
    void openChannel(const MediaItemPtr &channel);

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    MediaList m_channels;
    Clock m_clock;
    std::optional<GuideGeometry> m_geometry;
    int m_revision = 0;
};

} // namespace brintle
