#pragma once

#include "screens/lists/list_page.h"
#include "state/personal_lists.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <optional>
#include <vector>

class QQuickItem;

namespace brintle {

// One entry of a title's sheet: what choosing it does, its icon and its text.
struct TitleMenuEntry {
    QString value; // "top", "earlier", "later" or "remove"
    QString icon;
    QString text;
};

// Behind MyListsScreen.qml: My list or one collection at a time, chosen from the chips, in the
// stored order or A to Z; the title sheet's moves and removal, and new, renamed and deleted
// collections. Neither the chosen list nor the order is saved: each opening starts on My list in
// the stored order. A chosen collection that is gone shows My list until another chip is chosen.
class MyListsModel : public brintle::ListPage
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY shownChanged FINAL)
    Q_PROPERTY(QStringList chips READ chips NOTIFY shownChanged FINAL)
    Q_PROPERTY(int chip READ chip NOTIFY shownChanged FINAL)
    Q_PROPERTY(bool alphabetical READ alphabetical WRITE setAlphabetical NOTIFY shownChanged FINAL)
    // A collection is shown rather than My list: it can be renamed and deleted.
    Q_PROPERTY(bool collectionShown READ collectionShown NOTIFY shownChanged FINAL)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY shownChanged FINAL)

public:
    explicit MyListsModel(QObject *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QStringList chips() const;
    [[nodiscard]] int chip() const;
    [[nodiscard]] bool alphabetical() const { return m_alphabetical; }
    void setAlphabetical(bool on);
    [[nodiscard]] bool collectionShown() const { return m_shown.has_value(); }
    [[nodiscard]] QString emptyText() const;
    // The collection shown; none for My list.
    [[nodiscard]] const std::optional<QString> &shownCollection() const { return m_shown; }

    // Chip 0 is My list, chip i the i-th collection.
    Q_INVOKABLE void choose(int chip);
    // The live channels among the shown titles, in shown order: a channel's queue.
    [[nodiscard]] MediaList queue() const;
    Q_INVOKABLE bool open(int index);

    [[nodiscard]] std::vector<TitleMenuEntry> menuEntries(int index) const;
    // Does what an entry of the title's sheet says; false when the title is not shown.
    bool act(int index, const QString &value);
    // The sheet of the title at `index`; acts once it closed with a choice.
    QCoro::Task<> titleMenu(QQuickItem *context, int index);
    Q_INVOKABLE void menu(QQuickItem *context, int index);

    // The notice to show, or nothing. A new collection becomes the one shown.
    [[nodiscard]] std::optional<QString> createNamed(const QString &name);
    // The shown collection under a new name; an answer equal to the present name ends here.
    [[nodiscard]] std::optional<QString> renameTo(const QString &name);
    void deleteShown();
    Q_INVOKABLE void newList(QQuickItem *context);
    Q_INVOKABLE void renameList(QQuickItem *context);
    Q_INVOKABLE void deleteList(QQuickItem *context);

protected:
    void rebuild() override;

private:
    QCoro::Task<> askDelete(QQuickItem *context);
    void act(const PersonalLists::Entry &entry, const QString &value, const std::optional<QString> &list);

    std::optional<QString> m_chosen;
    bool m_alphabetical = false;
    // Derived on each rebuild.
    std::optional<QString> m_shown;
    QStringList m_names;
    QList<int> m_counts;
    int m_favoriteCount = 0;
    PersonalLists::Entries m_entries;
};

} // namespace brintle
