#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "services/guide/xmltv.h"
#include "widgets/details_kit.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// A programme's time of day on the 12-hour clock ("9:05 PM"), whatever the clock setting says.
[[nodiscard]] QString clockTime(const QDateTime &time);
// "4K", "Full HD" (translated), "HD" or "SD" by the quality words of a channel name; none for a
// name without one.
[[nodiscard]] std::optional<QString> qualityLabel(const QString &channelName);

// Behind ChannelDetailsScreen.qml, the page of one live channel: its hero chips, what is on now
// and next, the actions, and the four tabs (today's programmes, the facts, the other copies and
// the similar channels). Everything is worked out again from the clock and the state whenever
// the state announces a change or the tab changes; only the tab is the page's own.
class ChannelDetailsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant item READ itemVariant WRITE setItem NOTIFY itemChanged FINAL)
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // 0 Today, 1 Details, 2 Other copies, 3 Similar channels.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged FINAL)
    Q_PROPERTY(QStringList tabs READ tabs NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString poster READ poster NOTIFY changed FINAL)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed FINAL)
    Q_PROPERTY(bool hasNow READ hasNow NOTIFY changed FINAL)
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString nowLine READ nowLine NOTIFY changed FINAL)
    Q_PROPERTY(QString nowDescription READ nowDescription NOTIFY changed FINAL)
    // {id, label, icon, filled}; "live" first.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed FINAL)
    // {title, time, description, now, mark} per programme; mark is "now", "catchUp",
    // "reminder", "future" or "".
    Q_PROPERTY(QVariantList programmes READ programmes NOTIFY changed FINAL)
    // Pairs [label, value or null] for the facts table.
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed FINAL)
    // {name, detail} per channel.
    Q_PROPERTY(QVariantList copies READ copies NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList similar READ similar NOTIFY changed FINAL)

public:
    using Clock = std::function<QDateTime()>;

    struct Action {
        QString id; // "live", "start", "favorite", "collection", "options"
        QString label;
        QString icon;
        bool filled = false;
    };
    enum class Mark { none, now, catchUp, reminder, future };
    struct Row {
        Programme programme;
        bool now = false;
        Mark mark = Mark::none;
    };
    // What pressing a programme row did.
    enum class Press { nothing, live, catchUp, sheet };

    explicit ChannelDetailsModel(QObject *parent = nullptr);

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    ~ChannelDetailsModel() override;

    // The local clock the page reads; the system's when empty.
    void setClock(Clock clock);

    [[nodiscard]] const MediaItemPtr &item() const { return m_item; }
    [[nodiscard]] QVariant itemVariant() const { return QVariant::fromValue(m_item); }
    void setItem(const QVariant &item);
    void setChannel(MediaItemPtr channel);
    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);
    [[nodiscard]] static QStringList tabs();

    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] QString poster() const { return m_item ? m_item->poster.value_or(QString()) : QString(); }
    [[nodiscard]] const QStringList &chips() const { return m_chips; }
    [[nodiscard]] bool hasNow() const { return m_now >= 0; }
    [[nodiscard]] QString nowTitle() const;
    [[nodiscard]] const QString &nowLine() const { return m_nowLine; }
    [[nodiscard]] QString nowDescription() const;
    [[nodiscard]] const std::vector<Action> &actionList() const { return m_actions; }
    [[nodiscard]] QVariantList actions() const;
    [[nodiscard]] const std::vector<Row> &rows() const { return m_rows; }
    [[nodiscard]] QVariantList programmes() const;
    [[nodiscard]] const std::vector<Fact> &factList() const { return m_facts; }
    [[nodiscard]] QVariantList facts() const;
    [[nodiscard]] const MediaList &copyList() const { return m_copies; }
    [[nodiscard]] QVariantList copies() const;
    [[nodiscard]] const MediaList &similarList() const { return m_similar; }
    [[nodiscard]] QVariantList similar() const;

    // Runs an action by its id from the page `context`.
    Q_INVOKABLE void act(QQuickItem *context, const QString &id);
    // Presses the programme row at `index` of the Today tab.
    Press press(QQuickItem *context, int index);
    Q_INVOKABLE void pressProgramme(QQuickItem *context, int index) { (void)press(context, index); }
    // Opens the channel of a row of the Other copies (`copies` true) or Similar channels tab.
    Q_INVOKABLE void openChannel(bool copies, int index);

    // Works everything out again from the clock and the state.
    void rebuild();

Q_SIGNALS:
    void navigatorChanged();
    void itemChanged();
    void appChanged();
    void settingsChanged();
    void tabChanged();
    void changed();

private:
    [[nodiscard]] QDateTime now() const;
    void buildProgrammes(const QDateTime &now);
    void buildChips(const QString &categoryName, const QString &country, const QString &language);
    void buildFacts(const QString &categoryName, const QString &country, const QString &language);
    void buildLists();
    [[nodiscard]] bool playLive(const MediaItemPtr &channel) const;

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    MediaItemPtr m_item;
    Clock m_clock;
    int m_tab = 0;
    QDateTime m_builtAt;
    QString m_title;
    QString m_providerName;
    std::vector<Row> m_rows;
    int m_now = -1;
    QString m_nowLine;
    QStringList m_chips;
    std::vector<Action> m_actions;
    std::vector<Fact> m_facts;
    MediaList m_copies;
    MediaList m_similar;
};

} // namespace brintle
