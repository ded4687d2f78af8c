#pragma once

#include "layouts/home_base.h"
#include "models/media.h"
#include "models/ui_layout.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <vector>

class QQuickItem;

namespace brintle {

class AppState;

// A titled list of titles: a shelf of a home, a section of the spotlight view.
struct Section {
    QString title;
    MediaListPtr items;
};

struct HomeShelf {
    QString title; // translated
    MediaListPtr items;
    bool dense = false;
};

// What the shared homes are made of, read from the state on every build. Titles are translated.
class HomeSections
{
public:
    // The first film, else the first live channel; none for an empty catalog.
    [[nodiscard]] static MediaItemPtr hero(const Catalog &catalog);
    // The hero's facts line: the kind word, and "★ " with the rating unless it is empty or "0".
    [[nodiscard]] static QString heroFacts(const MediaItem &item);
    // The marquee home's shelves, under its hero.
    [[nodiscard]] static std::vector<HomeShelf> marquee(AppState &state);
    // The control home: dense shelves, live channels first, no hero.
    [[nodiscard]] static std::vector<HomeShelf> control(AppState &state);
    // The spotlight home's sections; "All" joins the lists and keeps each key once, where it
    // first appears.
    [[nodiscard]] static std::vector<Section> spotlight(AppState &state);
    // The recommendation, then one shelf per collection; a collection whose titles are all gone
    // gives an empty shelf (which shows nothing).
    [[nodiscard]] static std::vector<HomeShelf> personalShelves(AppState &state, bool dense = false);
    // The same, as sections, empty ones left out.
    [[nodiscard]] static std::vector<Section> personalSections(AppState &state);
    // The height of a shelf's row of tiles.
    [[nodiscard]] static double rowHeight(bool dense, double posterScale, bool tv);
};

// Behind LayoutHome.qml and its shelves: which home the layout has, and the hero, shelves or
// sections of the shared homes, rebuilt whenever the state announces a change.
class HomeModel : public brintle::HomeBase
{
    Q_OBJECT
    QML_ELEMENT
    // A layout name; any other text means marquee.
    Q_PROPERTY(QString layout READ layoutName WRITE setLayoutName NOTIFY inputsChanged FINAL)
    // "marquee", "control", "spotlight", "wall", or "own" for the other layouts with a home of their own.
    Q_PROPERTY(QString home READ home NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QString layoutLabel READ layoutLabel NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QVariant hero READ hero NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString heroFacts READ heroFacts NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString heroPlot READ heroPlot NOTIFY listsChanged FINAL)
    // Empty for a live channel or a title without a picture.
    Q_PROPERTY(QString heroPicture READ heroPicture NOTIFY listsChanged FINAL)
    Q_PROPERTY(bool heroFavorite READ heroFavorite NOTIFY listsChanged FINAL)
    // { title, dense, items } with items a list of MediaItemPtr.
    Q_PROPERTY(QVariantList shelves READ shelves NOTIFY listsChanged FINAL)
    // The spotlight view's sections: { title, count, items } with items the section's MediaListPtr.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY listsChanged FINAL)
    Q_PROPERTY(double posterScale READ posterScale NOTIFY looksChanged FINAL)

public:
    explicit HomeModel(QObject *parent = nullptr);
    ~HomeModel() override;

    [[nodiscard]] UiLayout layout() const { return m_layout; }
    [[nodiscard]] QString layoutName() const { return m_layout.name(); }
    void setLayoutName(const QString &name);

    [[nodiscard]] QString home() const;
    [[nodiscard]] QString layoutLabel() const;
    [[nodiscard]] QVariant hero() const;
    [[nodiscard]] const MediaItemPtr &heroItem() const { return m_hero; }
    [[nodiscard]] QString heroTitle() const;
    [[nodiscard]] QString heroFacts() const;
    [[nodiscard]] QString heroPlot() const;
    [[nodiscard]] QString heroPicture() const;
    [[nodiscard]] bool heroFavorite() const;
    [[nodiscard]] const std::vector<HomeShelf> &shelfList() const { return m_shelves; }
    [[nodiscard]] QVariantList shelves() const;
    [[nodiscard]] const std::vector<Section> &sectionList() const { return m_sections; }
    [[nodiscard]] QVariantList sections() const;
    [[nodiscard]] double posterScale() const { return m_posterScale; }

    Q_INVOKABLE [[nodiscard]] double rowHeight(bool dense, bool tv) const;
    Q_INVOKABLE [[nodiscard]] bool isFavorite(const QVariant &item) const;
    Q_INVOKABLE void toggleFavorite(const QVariant &item);
    // A shelf's tile: a live channel gets the shelf's list as its queue, other titles none.
    Q_INVOKABLE bool open(const QVariant &item, const QVariantList &shelf);
    Q_INVOKABLE void menu(QQuickItem *context, const QVariant &item);

Q_SIGNALS:
    void listsChanged();
    void looksChanged();

protected:
    void build() override;
    void settingsChanged() override;

private:
    UiLayout m_layout;
    MediaItemPtr m_hero;
    std::vector<HomeShelf> m_shelves;
    std::vector<Section> m_sections;
    double m_posterScale = 1.0;
};

} // namespace brintle
