#pragma once

#include "models/media.h"
#include "models/title_details.h"
#include "screens/details/detail_page.h"
#include "services/playback/play_choices.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class Navigator;

class AppState;
class SettingsState;
class UrlLauncher;

// "59 min left", "1h 5m left": what is left of a film after `resume`, in whole minutes; none
// under a minute, and none without a stored duration (0), which leaves nothing positive.
[[nodiscard]] std::optional<QString> remainingText(std::chrono::milliseconds resume, qint64 durationMs);

// The hero's chips of a film: year, running time, rating, age rating, resolution, sound and
// language, each only when known.
[[nodiscard]] QStringList filmChips(const MediaItem &item, const TmdbInfo *info,
                                    const std::optional<QString> &language);

// Behind DetailScreen.qml, the page of one film: its details (one lookup for the page's life,
// the item's own fields until then and when it finds nothing), the actions that fit the stored
// position and marks, and the bodies of the four tabs. Everything follows the state and the
// settings while the page stands.
class FilmDetailModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY changed FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY changed FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // A MediaItemPtr.
    Q_PROPERTY(QVariant item READ itemVariant WRITE setItemVariant NOTIFY changed FINAL)
    // Where pages, sheets and notices go.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY changed FINAL)
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY changed FINAL)
    Q_PROPERTY(QString poster READ poster NOTIFY changed FINAL)
    Q_PROPERTY(QString tagline READ tagline NOTIFY changed FINAL)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    // {id, label, icon, filled} in order; the first takes the focus.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed FINAL)
    Q_PROPERTY(QString remaining READ remaining NOTIFY changed FINAL)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY changed FINAL)
    Q_PROPERTY(QStringList tabs READ tabs NOTIFY changed FINAL)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed FINAL)
    Q_PROPERTY(QString plot READ plot NOTIFY changed FINAL)
    Q_PROPERTY(QStringList genres READ genres NOTIFY changed FINAL)
    Q_PROPERTY(QString directors READ directors NOTIFY changed FINAL)
    // {name, role, photo} per person.
    Q_PROPERTY(QVariantList people READ people NOTIFY changed FINAL)
    // MediaItemPtrs.
    Q_PROPERTY(QVariantList similar READ similar NOTIFY changed FINAL)
    // Pairs [label, value or null] for FactsTable.
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList fileFacts READ fileFacts NOTIFY changed FINAL)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed FINAL)
    // {title, subtitle} per other copy, best first.
    Q_PROPERTY(QVariantList copies READ copies NOTIFY changed FINAL)

public:
    // Ids: "play", "startOver", "resume", "options", "favorite", "collection", "trailer", "watched".
    using Button = DetailButton;

    explicit FilmDetailModel(QObject *parent = nullptr);

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    FilmDetailModel(AppState *state, SettingsState *settings, MediaItemPtr item, QQuickItem *context,
                    QObject *parent = nullptr);
    ~FilmDetailModel() override;

    void classBegin() override {}
    // Starts the one lookup once the page has set what it needs.
    void componentComplete() override;

    [[nodiscard]] AppState *app() const { return m_state; }
    void setApp(AppState *state);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] const MediaItemPtr &item() const { return m_item; }
    [[nodiscard]] QVariant itemVariant() const;
    void setItemVariant(const QVariant &item);
    [[nodiscard]] QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *context);
    // Where trailers open; without one, the platform's.
    void setLauncher(std::shared_ptr<UrlLauncher> launcher) { m_launcher = std::move(launcher); }

    // Asks for the details, once for the model's life.
    void lookUp();
    // The details' answer (none: nothing known); the page shows it from now on.
    void setInfo(TmdbInfoPtr info);
    [[nodiscard]] const TmdbInfoPtr &info() const { return m_info; }
    [[nodiscard]] bool loading() const { return m_loading; }

    [[nodiscard]] QString name() const { return m_item ? m_item->name : QString(); }
    [[nodiscard]] QString backdrop() const;
    [[nodiscard]] QString poster() const;
    [[nodiscard]] QString tagline() const;
    [[nodiscard]] QStringList chips() const;
    [[nodiscard]] std::optional<QString> languageCode() const;

    [[nodiscard]] std::optional<std::chrono::milliseconds> resume() const;
    [[nodiscard]] std::vector<Button> buttonList() const;
    [[nodiscard]] QVariantList buttons() const;
    [[nodiscard]] QString remaining() const;
    [[nodiscard]] bool hasProgress() const;
    [[nodiscard]] double progress() const;

    [[nodiscard]] static QStringList tabs();
    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);
    [[nodiscard]] QString plot() const;
    [[nodiscard]] QStringList genres() const;
    [[nodiscard]] QString directors() const;
    [[nodiscard]] QVariantList people() const;
    [[nodiscard]] MediaListPtr similarList() const;
    [[nodiscard]] QVariantList similar() const;
    [[nodiscard]] std::vector<std::pair<QString, std::optional<QString>>> factRows() const;
    [[nodiscard]] QVariantList facts() const;
    [[nodiscard]] std::vector<std::pair<QString, std::optional<QString>>> fileRows() const;
    [[nodiscard]] QVariantList fileFacts() const;
    [[nodiscard]] bool hasFile() const { return m_info && m_info->tech.has_value(); }
    [[nodiscard]] MediaListPtr copyList() const;
    [[nodiscard]] QVariantList copies() const;

    // Runs a button's action by its id.
    Q_INVOKABLE void activate(const QString &id);
    // Opens a title of More like this, or another copy by its place in `copies`.
    Q_INVOKABLE bool openTitle(const QVariant &item);
    Q_INVOKABLE bool openCopy(int index);

    // Plays the film through the routing; true when a page opened.
    bool play(const MediaItemPtr &item, std::optional<std::chrono::milliseconds> at, const PlayChoices &choices = {});
    // Plays from the beginning; the stored position goes only once playback was opened.
    bool playFromStart(const MediaItemPtr &item, const PlayChoices &choices = {});
    // The play options sheet, then the play it asks for; ends when that is done.
    QCoro::Task<> options();

Q_SIGNALS:
    void navigatorChanged();
    void changed();

private:
    void watchState();
    [[nodiscard]] bool autoResume() const;
    [[nodiscard]] MediaListPtr shownFilms() const;

    QPointer<AppState> m_state;
    QPointer<SettingsState> m_settings;
    MediaItemPtr m_item;
    QPointer<QQuickItem> m_context;
    QPointer<Navigator> m_navigator;
    std::shared_ptr<UrlLauncher> m_launcher;
    QMetaObject::Connection m_stateLink;
    QMetaObject::Connection m_settingsLink;
    TmdbInfoPtr m_info;
    bool m_loading = true;
    bool m_asked = false;
    int m_tab = 0;
};

} // namespace brintle
