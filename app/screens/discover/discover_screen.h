#pragma once

#include "models/media.h"
#include "models/title_details.h"
#include "navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class LibraryMatcher;
class SettingsState;

// One list of the metadata service the discover page shows.
struct DiscoverRowSpec {
    const char *path;
    const char *title;
    bool isTv;
};
extern const std::array<DiscoverRowSpec, 6> kDiscoverRows;

// The description sheet of a title the library does not have.
struct DiscoverAbout {
    QString heading; // the name, with " (year)" when the year is known
    QString rating;  // "★ 7.8", or empty without a rating
    QString overview;
};
[[nodiscard]] DiscoverAbout discoverAbout(const DiscoverTitle &title);

// Behind DiscoverScreen.qml: the six lists of the metadata service, each title marked when the
// library has it. The lists are asked for once, all at once, as soon as a key is set; only
// "Try again" asks again. Matching uses one matcher per shown catalog, built on a worker, so a
// notification of the state costs no rebuild of the matcher.
class DiscoverModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // "noKey", "loading", "failed" (every list failed) or "rows".
    Q_PROPERTY(QString status READ status NOTIFY changed FINAL)
    Q_PROPERTY(bool onlyMine READ onlyMine WRITE setOnlyMine NOTIFY changed FINAL)
    // {title, cards: [{name, poster, mine}]} for every row with a title to show. Announced only when
    // a row or a card changed, so that the strips keep their place through other notifications.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged FINAL)

public:
    explicit DiscoverModel(QObject *parent = nullptr);

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    ~DiscoverModel() override;

    [[nodiscard]] AppState *appState() const { return m_app; }
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);

    [[nodiscard]] QString status() const;
    [[nodiscard]] bool onlyMine() const { return m_onlyMine; }
    void setOnlyMine(bool on);
    [[nodiscard]] QVariantList rows() const;
    // How many times the lists were asked for, and the matcher built.
    [[nodiscard]] int loads() const { return m_loads; }
    [[nodiscard]] int matcherBuilds() const { return m_matcherBuilds; }
    // The library item of a shown card; null when the library does not have it.
    [[nodiscard]] MediaItemPtr itemAt(int row, int card) const;
    [[nodiscard]] std::optional<DiscoverTitle> titleAt(int row, int card) const;

    // The page is shown, or the state changed: starts the load once a key is set.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    // A library title opens its page; any other title the description sheet.
    Q_INVOKABLE bool open(QQuickItem *context, int row, int card);

Q_SIGNALS:
    void navigatorChanged();
    void inputsChanged();
    void changed();
    void rowsChanged();

private:
    struct Card {
        DiscoverTitle title;
        MediaItemPtr item;
        bool operator==(const Card &) const = default;
    };
    struct Row {
        int spec = 0;
        std::vector<Card> cards;
        bool operator==(const Row &) const = default;
    };

    void connectInputs();
    [[nodiscard]] bool hasKey() const;
    QCoro::Task<> load();
    QCoro::Task<> buildMatcher(CatalogPtr shown);
    // Follows the shown catalog: a new one gets a matcher of its own.
    void followCatalog();
    void rebuild();

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    bool m_started = false;
    bool m_pending = false;
    int m_attempt = 0;
    int m_loads = 0;
    std::array<std::optional<std::vector<DiscoverTitle>>, 6> m_lists;
    bool m_onlyMine = false;
    CatalogPtr m_matcherFor;
    std::shared_ptr<const LibraryMatcher> m_matcher;
    int m_matcherBuilds = 0;
    std::vector<Row> m_rows;
};

// Opens the description sheet of a title over the window of `context`.
QCoro::Task<> showDiscoverAbout(QQuickItem *context, DiscoverTitle title);

} // namespace brintle
