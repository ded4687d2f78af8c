#pragma once

#include "services/provider/free_playlists.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")

namespace brintle {

class AppState;

// The host of the Free-TV project's playlist file (a public raw-file host).
inline constexpr const char *kFreeTvHost = "https://raw.githubusercontent.com";

// The More tab's two fixed lists: Free-TV's playlist, and the whole directory of the index at
// `index` by country.
[[nodiscard]] FreeLists moreFreeLists(const QString &index);
// Adding these asks first: a large list among them, or more than 12.
[[nodiscard]] bool addingTakesLong(const FreeLists &chosen);
// The one playlist source the chosen lists make: their addresses in choice order, one a line.
[[nodiscard]] Source freeListsSource(const FreeLists &chosen);

// The free playlists page: four tabs of public lists, one query for the whole page (typed on
// the Countries tab), and the lists chosen across tabs in the order they were chosen. The rows
// are the lists the current tab shows. Adding hands one playlist source to AppState; `added`
// tells the page to close.
class FreePlaylistsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    // The public index's scheme and host.
    Q_PROPERTY(QString indexHost READ indexHost WRITE setIndexHost NOTIFY indexHostChanged FINAL)
    Q_PROPERTY(QList<QString> tabs READ tabs NOTIFY textsChanged FINAL)
    // 0 Categories, 1 Countries, 2 Languages, 3 More.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged FINAL)
    Q_PROPERTY(bool searchable READ searchable NOTIFY tabChanged FINAL)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY shownChanged FINAL)
    // The Countries tab before the country list came.
    Q_PROPERTY(bool waiting READ waiting NOTIFY shownChanged FINAL)
    Q_PROPERTY(QString allTitle READ allTitle NOTIFY shownChanged FINAL)
    Q_PROPERTY(bool allChecked READ allChecked NOTIFY shownChanged FINAL)
    Q_PROPERTY(bool allEnabled READ allEnabled NOTIFY shownChanged FINAL)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY shownChanged FINAL)
    Q_PROPERTY(QString countText READ countText NOTIFY shownChanged FINAL)
    Q_PROPERTY(QString addText READ addText NOTIFY shownChanged FINAL)

public:
    enum Roles { ListIdRole = Qt::UserRole + 1, NameRole, DescriptionRole, ChosenRole };

    explicit FreePlaylistsModel(QObject *parent = nullptr);
    ~FreePlaylistsModel() override;

    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);
    [[nodiscard]] QString indexHost() const { return m_playlists->index(); }
    void setIndexHost(const QString &host);
    [[nodiscard]] static QStringList tabs();
    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);
    [[nodiscard]] bool searchable() const { return m_tab == 1; }
    [[nodiscard]] const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] bool waiting() const { return m_tab == 1 && !m_countries; }
    [[nodiscard]] QString allTitle() const;
    [[nodiscard]] bool allChecked() const;
    [[nodiscard]] bool allEnabled() const { return !m_shown.empty(); }
    [[nodiscard]] int chosenCount() const { return int(m_chosen.size()); }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString addText() const;

    // The lists of the current tab that pass the query, in their order.
    [[nodiscard]] const FreeLists &shown() const { return m_shown; }
    [[nodiscard]] const FreeLists &chosen() const { return m_chosen; }
    // The country list once it came (the fallback when the index gave none).
    [[nodiscard]] const FreeListsPtr &countries() const { return m_countries; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Chooses a shown list (at the end of the choice) or leaves it out.
    Q_INVOKABLE void toggle(int row, bool on);
    // Chooses every shown list (those chosen keep their place), or leaves every shown one out.
    Q_INVOKABLE void setAll(bool on);
    Q_INVOKABLE void clear();
    // Adds the chosen lists as one source, asking first when that takes long: true when handed
    // over (and `added` sent).
    QCoro::Task<bool> addChosen(QQuickItem *context);
    Q_INVOKABLE void add(QQuickItem *context);

Q_SIGNALS:
    void appChanged();
    void indexHostChanged();
    void textsChanged();
    void tabChanged();
    void shownChanged();
    void added();

private:
    void loadCountries();
    void refresh();
    [[nodiscard]] FreeLists tabLists() const;
    [[nodiscard]] bool isChosen(const QString &id) const;

    QPointer<AppState> m_app;
    std::shared_ptr<const FreePlaylists> m_playlists;
    int m_tab = 0;
    QString m_query;
    bool m_countriesAsked = false;
    FreeListsPtr m_countries;
    FreeLists m_shown;
    FreeLists m_chosen;
};

} // namespace brintle
