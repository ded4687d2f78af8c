#pragma once

#include "models/media.h"
#include "models/title_details.h"
#include "navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;
class UrlLauncher;

// What the film and the series page share besides their look: the list buttons, the trailer, the
// rating chip, the people and the facts as QML reads them.

// One button of a page's action row.
struct DetailButton {
    QString id;
    QString label;
    QString icon;
    bool filled = false;
};

// {id, label, icon, filled} per button, in order.
[[nodiscard]] QVariantList buttonVariants(const std::vector<DetailButton> &buttons);

// "My list" / "In My list", "Collection" / "In a collection" for the item, then "Trailer" when the
// details carry a trailer key.
void appendListButtons(std::vector<DetailButton> &out, const AppState &state, const MediaItem &item,
                       const TmdbInfo *info);

// Runs "favorite", "collection" or "trailer" for the item; false for any other id.
bool runListAction(const QString &id, QQuickItem *context, AppState *state, const MediaItemPtr &item,
                   const TmdbInfo *info, const std::shared_ptr<UrlLauncher> &launcher);

// The text trimmed; none when missing or blank.
[[nodiscard]] std::optional<QString> shownText(const std::optional<QString> &text);
// The non-blank parts, trimmed and joined; none when no part is left.
[[nodiscard]] std::optional<QString> joinedParts(const QStringList &parts, const QString &with);

// "★ 7.4" for a rating worth showing; none when it is absent, blank, "0" or "0.0".
[[nodiscard]] std::optional<QString> starOf(const std::optional<QString> &rating);
// "★ 7.3": the details' vote with one decimal, else the item's own rating; none for a missing
// rating, "0" or "0.0".
[[nodiscard]] std::optional<QString> ratingChip(const MediaItem &item, const TmdbInfo *info);
// The language's name for a code (the code itself when the table does not know it).
[[nodiscard]] std::optional<QString> languageText(const std::optional<QString> &code);

// {name, role, photo} per person of the details.
[[nodiscard]] QVariantList peopleVariants(const TmdbInfo *info);

using FactRows = std::vector<std::pair<QString, std::optional<QString>>>;
// Pairs [label, value or null] for FactsTable.
[[nodiscard]] QVariantList factPairs(const FactRows &rows);

// What the film page's and the series page's models share: the state they read, the navigator,
// the title shown and where its sheets go, and the part of the page both draw (DetailPage.qml:
// the hero, the action row, the tabs and their bodies). Everything announces through `changed`,
// a change of the state or of the interface language among others; the page's own details
// are asked for once the page has set what it needs.
class TitlePageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY changed FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY changed FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // A MediaItemPtr: the film or the series.
    Q_PROPERTY(QVariant item READ itemVariant WRITE setItemVariant NOTIFY changed FINAL)
    // Where sheets and notices go.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY changed FINAL)
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY changed FINAL)
    Q_PROPERTY(QString poster READ poster NOTIFY changed FINAL)
    Q_PROPERTY(QString tagline READ tagline NOTIFY changed FINAL)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    // {id, label, icon, filled} in order.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed FINAL)
    Q_PROPERTY(QStringList tabs READ tabList NOTIFY changed FINAL)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed FINAL)
    Q_PROPERTY(QString plot READ plot NOTIFY changed FINAL)
    Q_PROPERTY(QStringList genres READ genres NOTIFY changed FINAL)
    // {name, role, photo} per person.
    Q_PROPERTY(QVariantList people READ people NOTIFY changed FINAL)
    // MediaItemPtrs.
    Q_PROPERTY(QVariantList similar READ similar NOTIFY changed FINAL)
    // Pairs [label, value or null] for FactsTable.
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed FINAL)

public:
    ~TitlePageModel() override;

    void classBegin() override {}
    // Asks for the details once the page has set what it needs.
    void componentComplete() override { lookUp(); }
    // Asks for what the page shows beyond the item's own fields, once for the model's life.
    virtual void lookUp() = 0;

    [[nodiscard]] AppState *app() const;
    void setApp(AppState *state);
    [[nodiscard]] SettingsState *settings() const;
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] const MediaItemPtr &item() const { return m_item; }
    [[nodiscard]] QVariant itemVariant() const;
    void setItemVariant(const QVariant &item);
    [[nodiscard]] QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *context);
    // Where trailers open; without one, the platform's.
    void setLauncher(std::shared_ptr<UrlLauncher> launcher) { m_launcher = std::move(launcher); }

    [[nodiscard]] QString name() const { return m_item ? m_item->name : QString(); }
    [[nodiscard]] virtual QString backdrop() const = 0;
    [[nodiscard]] virtual QString poster() const = 0;
    [[nodiscard]] virtual QString tagline() const = 0;
    [[nodiscard]] virtual QStringList chips() const = 0;
    [[nodiscard]] virtual bool loading() const = 0;
    [[nodiscard]] virtual QVariantList buttons() const = 0;
    [[nodiscard]] virtual QStringList tabList() const = 0;
    [[nodiscard]] int tab() const { return m_tab; }
    // One of the tabs; any other number changes nothing.
    void setTab(int tab);
    [[nodiscard]] virtual QString plot() const = 0;
    [[nodiscard]] virtual QStringList genres() const = 0;
    [[nodiscard]] virtual QVariantList people() const = 0;
    [[nodiscard]] virtual QVariantList similar() const = 0;
    [[nodiscard]] virtual QVariantList facts() const = 0;

Q_SIGNALS:
    void changed();
    void navigatorChanged();

protected:
    // `followSettings`: a change of the settings changes what the page shows; otherwise they are
    // only read when something plays.
    TitlePageModel(bool followSettings, QObject *parent);

    QPointer<AppState> m_state;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    MediaItemPtr m_item;
    QPointer<QQuickItem> m_context;
    std::shared_ptr<UrlLauncher> m_launcher;

private:
    bool m_followSettings;
    QMetaObject::Connection m_stateLink;
    QMetaObject::Connection m_settingsLink;
    int m_tab = 0;
};

} // namespace brintle
