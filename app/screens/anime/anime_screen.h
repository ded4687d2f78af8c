#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "state/media_list_model.h"
#include "widgets/tile_grid.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

#include <optional>
#include <vector>

class QQuickItem;

Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// Behind AnimeScreen.qml, the Anime tab: the anime of the shown catalog by kind (series, films,
// channels, in that order, each only when it has any), the chosen kind and category, and the
// titles through the "anime" filter. The choices stay across tab switches; a kind that lost its
// anime falls back to the first kind, and a category that no longer exists is dropped.
class AnimeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged FINAL)
    // No kind has anime: the screen explains instead.
    Q_PROPERTY(bool none READ none NOTIFY listsChanged FINAL)
    // "label  count" per present kind; empty with fewer than two kinds.
    Q_PROPERTY(QStringList kindChips READ kindChips NOTIFY listsChanged FINAL)
    Q_PROPERTY(int kindChip READ kindChip NOTIFY listsChanged FINAL)
    // "All" and the shown kind's anime categories; empty with fewer than two categories.
    Q_PROPERTY(QStringList categoryChips READ categoryChips NOTIFY listsChanged FINAL)
    Q_PROPERTY(int categoryChip READ categoryChip NOTIFY listsChanged FINAL)
    // "series", "movie" or "live"; empty with no anime.
    Q_PROPERTY(QString kind READ kindName NOTIFY listsChanged FINAL)
    Q_PROPERTY(brintle::MediaListModel *items READ items CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY listsChanged FINAL)
    Q_PROPERTY(double maxTile READ maxTile NOTIFY looksChanged FINAL)
    Q_PROPERTY(double aspect READ aspect NOTIFY listsChanged FINAL)
    // Goes up on every change of the state, for bindings to favourite and offline marks.
    Q_PROPERTY(int revision READ revision NOTIFY listsChanged FINAL)

public:
    explicit AnimeModel(QObject *parent = nullptr);
    ~AnimeModel() override;

    [[nodiscard]] AppState *appState() const;
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settings() const;
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const;
    void setNavigator(Navigator *navigator);

    [[nodiscard]] bool none() const { return m_kinds.empty(); }
    [[nodiscard]] const std::vector<MediaKind> &kinds() const { return m_kinds; }
    [[nodiscard]] std::optional<MediaKind> kind() const;
    [[nodiscard]] QString kindName() const;
    [[nodiscard]] const QStringList &kindChips() const { return m_kindChips; }
    [[nodiscard]] int kindChip() const;
    [[nodiscard]] const QStringList &categoryChips() const { return m_categoryChips; }
    [[nodiscard]] int categoryChip() const;
    [[nodiscard]] const std::optional<QString> &category() const { return m_category; }
    [[nodiscard]] MediaListModel *items() { return &m_items; }
    [[nodiscard]] const MediaListPtr &titles() const { return m_items.list(); }
    [[nodiscard]] int count() const { return m_items.count(); }
    [[nodiscard]] double maxTile() const;
    [[nodiscard]] double aspect() const;
    [[nodiscard]] int revision() const { return m_revision; }

    // Chip i of the kind chips: that kind, and all of its categories.
    Q_INVOKABLE void chooseKind(int chip);
    // Chip 0 of the category chips clears the category; chip n chooses the n-th category.
    Q_INVOKABLE void chooseCategory(int chip);
    Q_INVOKABLE [[nodiscard]] bool isFavorite(int index) const;
    // Only channels carry the offline mark.
    Q_INVOKABLE [[nodiscard]] bool isOffline(int index) const;
    // Opens the tile at `index` with every title shown as its queue.
    Q_INVOKABLE bool open(int index);
    Q_INVOKABLE void menu(QQuickItem *context, int index);
    Q_INVOKABLE [[nodiscard]] QVariantMap geometry(double width) const;
    // "Browse series": the Series tab of the shell around `from`; false (nothing) outside a shell.
    Q_INVOKABLE bool browseSeries(QQuickItem *from) const;

Q_SIGNALS:
    void inputsChanged();
    void listsChanged();
    void looksChanged();

private:
    void connectInputs();
    void rebuild();
    [[nodiscard]] MediaItemPtr at(int index) const;

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    std::optional<MediaKind> m_chosenKind;
    std::optional<QString> m_category;
    std::vector<MediaKind> m_kinds;
    CategoryList m_categories;
    QStringList m_kindChips;
    QStringList m_categoryChips;
    MediaListModel m_items;
    double m_posterScale = 1.0;
    int m_revision = 0;
    CategoryCut m_cut;
};

} // namespace brintle
