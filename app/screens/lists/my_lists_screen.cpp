/*
 * Shows one of the user's lists at a time and edits it through the app state. rebuild() derives
 * the names, counts, entries and shown list afresh, and the getters read those results. m_chosen
 * is what the user asked for and m_shown is what rebuild() found to exist, so actions work on
 * m_shown while choose(), createNamed(), renameTo() and deleteShown() set m_chosen and then call
 * refresh(). The sheet and the dialogs are coroutines that outlive the call that opened them, so
 * they check after the wait that the model still exists.
 */
#include "screens/lists/my_lists_screen.h"

#include "controls/confirm_dialog.h"
#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "services/catalog/search.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"

#include <QPointer>
#include <QQuickItem>

#include <algorithm>

namespace brintle {

namespace {

QString takenNotice()
{
    return brintle::tr(QStringLiteral("That name is taken."));
}

} // namespace

MyListsModel::MyListsModel(QObject *parent) : ListPage(170, parent) {}

void MyListsModel::rebuild()
{
    // Everything derived is emptied first, so that a page without a state keeps no chips or
    // entries from the last one.
    m_names.clear();
    m_counts.clear();
    m_entries.clear();
    m_favoriteCount = 0;
    m_shown.reset();
    if (!app()) {
        showTitles({});
        return;
    }
    const PersonalLists &lists = app()->lists();
    for (const auto &collection : lists.collections()) {
        // Names and counts grow together: chips() reads both at the same index.
        m_names.append(collection.first);
        m_counts.append(static_cast<int>(lists.collectionEntries(collection.first).size()));
    }
    PersonalLists::Entries favorites = lists.favoriteEntries();
    // Counted before the entries may be moved away below, and also while a collection is shown,
    // because the first chip carries this number.
    m_favoriteCount = static_cast<int>(favorites.size());
    // m_chosen is left alone when its collection is missing, so a collection of that name that
    // turns up later is shown again.
    if (m_chosen && m_names.contains(*m_chosen))
        m_shown = m_chosen;
    m_entries = m_shown ? lists.collectionEntries(*m_shown) : std::move(favorites);
    if (m_alphabetical) {
        // Each search key is worked out once per entry instead of at each comparison, and the
        // stable sort leaves titles with equal keys in their stored order.
        std::vector<std::pair<QString, PersonalLists::Entry>> keyed;
        keyed.reserve(m_entries.size());
        // std::move is only a cast here: the entry is emptied when the pair is built, after its
        // name has been read for the key.
        for (PersonalLists::Entry &entry : m_entries)
            keyed.emplace_back(normalizeSearch(entry.item->name), std::move(entry));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        m_entries.clear();
        for (auto &[name, entry] : keyed)
            m_entries.push_back(std::move(entry));
    }
    MediaList titles;
    titles.reserve(m_entries.size());
    // Titles go out in the order of m_entries, so one grid index finds the same title through at()
    // and in m_entries. menuEntries() and act() depend on that.
    for (const PersonalLists::Entry &entry : m_entries)
        titles.push_back(entry.item);
    showTitles(std::move(titles));
}

QString MyListsModel::title() const
{
    return m_shown ? *m_shown : brintle::tr(QStringLiteral("My lists"));
}

QStringList MyListsModel::chips() const
{
    // The first chip's text is the same in every language.
    QStringList out{QStringLiteral("My list  ") + QString::number(m_favoriteCount)};
    for (qsizetype i = 0; i < m_names.size(); ++i)
        out.append(m_names[i] + QStringLiteral("  ") + QString::number(m_counts[i]));
    return out;
}

int MyListsModel::chip() const
{
    // Chip 0 is My list, so the second collection, at index 1 in m_names, is chip 3 - 1 = 2.
    // rebuild() sets m_shown only to a name in m_names, so the lookup finds it.
    return m_shown ? 1 + static_cast<int>(m_names.indexOf(*m_shown)) : 0;
}

void MyListsModel::setAlphabetical(bool on)
{
    if (on == m_alphabetical)
        return;
    m_alphabetical = on;
    refresh();
}

QString MyListsModel::emptyText() const
{
    return m_shown
        ? brintle::tr(QStringLiteral("Nothing here yet. Open a movie or series and choose Add to collection."))
        : brintle::tr(QStringLiteral(
              "Nothing here yet. Press and hold a title, or choose My list on its page, to save it here."));
}

void MyListsModel::choose(int chip)
{
    // There is one chip more than there are names, so a chip equal to the size is still valid:
    // three collections allow 0 to 3.
    if (chip < 0 || chip > m_names.size())
        return;
    if (chip == 0)
        m_chosen.reset();
    else
        m_chosen = m_names[chip - 1];
    refresh();
}

MediaList MyListsModel::queue() const
{
    MediaList out;
    for (const MediaItemPtr &item : titles())
        if (item->kind == MediaKind::live)
            out.push_back(item);
    return out;
}

bool MyListsModel::open(int index)
{
    const MediaItemPtr item = at(index);
    if (!item || !navigator())
        return false;
    // A live channel takes the page's other live channels along as its queue; any other title
    // opens with an empty one.
    return navigator()->openItem(item, item->kind == MediaKind::live ? queue() : MediaList());
}

std::vector<TitleMenuEntry> MyListsModel::menuEntries(int index) const
{
    std::vector<TitleMenuEntry> out;
    // An empty list makes this -1, so no index gets past the test below.
    const int last = static_cast<int>(m_entries.size()) - 1;
    if (index < 0 || index > last)
        return out;
    // Moves change the stored order, which A to Z does not show, so they are offered only in
    // stored order. Of three titles the first gets later, the second top, earlier and later, the
    // third top and earlier; each gets remove.
    if (!m_alphabetical) {
        if (index > 0) {
            out.push_back({QStringLiteral("top"), QStringLiteral("vertical_align_top"),
                           brintle::tr(QStringLiteral("Move to the top"))});
            out.push_back(
                {QStringLiteral("earlier"), QStringLiteral("arrow_back"), brintle::tr(QStringLiteral("Move earlier"))});
        }
        if (index < last)
            out.push_back(
                {QStringLiteral("later"), QStringLiteral("arrow_forward"), brintle::tr(QStringLiteral("Move later"))});
    }
    // A collection's name is the user's: that form stays untranslated.
    out.push_back(
        {QStringLiteral("remove"), QStringLiteral("close"),
         m_shown ? QStringLiteral("Remove from ") + *m_shown : brintle::tr(QStringLiteral("Remove from My list"))});
    return out;
}

bool MyListsModel::act(int index, const QString &value)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return false;
    act(m_entries[static_cast<std::size_t>(index)], value, m_shown);
    return true;
}

// Works on the list it is handed, not on m_shown, because another list may be on the page by the
// time the sheet closes. A value other than the four known ones does nothing.
void MyListsModel::act(const PersonalLists::Entry &entry, const QString &value, const std::optional<QString> &list)
{
    AppState *state = app();
    if (!state)
        return;
    const auto move = [&](int by, bool top) {
        if (list)
            state->moveInCollection(*list, entry.key, by, top);
        else
            state->moveFavorite(entry.key, by, top);
    };
    if (value == QLatin1String("top"))
        move(0, true);
    else if (value == QLatin1String("earlier"))
        move(-1, false);
    else if (value == QLatin1String("later"))
        move(1, false);
    else if (value == QLatin1String("remove") && list)
        state->toggleInCollection(*list, *entry.item);
    else if (value == QLatin1String("remove"))
        state->toggleFavorite(*entry.item);
}

QCoro::Task<> MyListsModel::titleMenu(QQuickItem *context, int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        co_return;
    // The title and its list as the sheet opened: what is chosen acts on them.
    const PersonalLists::Entry entry = m_entries[static_cast<std::size_t>(index)];
    const std::optional<QString> list = m_shown;
    QVariantList entries;
    for (const TitleMenuEntry &each : menuEntries(index))
        entries.append(QVariantMap{{QStringLiteral("value"), each.value},
                                   {QStringLiteral("icon"), each.icon},
                                   {QStringLiteral("text"), each.text}});
    const QPointer<MyListsModel> self(this);
    auto opening = openPopup(context, Popup::Kind::ListTitle,
                             {{QStringLiteral("heading"), entry.item->name}, {QStringLiteral("entries"), entries}});
    // A sheet closed without a choice gives an empty text, which ends the matter below.
    const QString chosen = (co_await std::move(opening)).toString();
    if (self && !chosen.isEmpty())
        self->act(entry, chosen, list);
}

void MyListsModel::menu(QQuickItem *context, int index)
{
    detach(titleMenu(context, index), QStringLiteral("title menu"));
}

std::optional<QString> MyListsModel::createNamed(const QString &name)
{
    // A blank name is dropped without a notice; the notice is kept for a name the state refuses.
    if (!app() || name.trimmed().isEmpty())
        return std::nullopt;
    if (!app()->createCollection(name))
        return takenNotice();
    // rebuild() compares this with the stored names exactly, so the new collection appears only if
    // the state stored it under the trimmed name.
    m_chosen = name.trimmed();
    // A rebuild set off by the state during the creation would still have seen the old choice, so
    // the page is rebuilt once the new one is set.
    refresh();
    return std::nullopt;
}

std::optional<QString> MyListsModel::renameTo(const QString &name)
{
    if (!app() || !m_shown || name.trimmed().isEmpty() || name.trimmed() == *m_shown)
        return std::nullopt;
    // A copy, because a rebuild during the rename resets m_shown.
    const QString present = *m_shown;
    if (!app()->renameCollection(present, name))
        return takenNotice();
    // The old name no longer matches a collection; without this the page would fall back to My
    // list.
    m_chosen = name.trimmed();
    refresh();
    return std::nullopt;
}

void MyListsModel::deleteShown()
{
    if (!app() || !m_shown)
        return;
    // The name is copied and the choice dropped before the deletion, so a rebuild it sets off
    // already goes to My list, and a later collection of the same name is not shown by itself.
    const QString name = *m_shown;
    m_chosen.reset();
    app()->deleteCollection(name);
    refresh();
}

QCoro::Task<> MyListsModel::askDelete(QQuickItem *context)
{
    if (!m_shown)
        co_return;
    const QPointer<MyListsModel> self(this);
    const QString name = *m_shown;
    // The title names the user's collection and stays English around it.
    auto asking = confirmDialog(context, QStringLiteral("Delete \"") + name + QStringLiteral("\"?"),
                                brintle::tr(QStringLiteral("The titles stay in your library.")),
                                brintle::tr(QStringLiteral("Delete")));
    const bool confirmed = co_await std::move(asking);
    // deleteShown() deletes whatever is shown at that moment. Comparing with the name in the
    // question keeps it from deleting another list if the page moved on while the dialog was open.
    if (self && confirmed && self->m_shown == name)
        self->deleteShown();
}

void MyListsModel::newList(QQuickItem *context)
{
    // The lambda holds a bare this; passing this as the owner as well is what stops askListName()
    // from calling it after the model is gone.
    detach(askListName(context, this, {}, QStringLiteral("New collection"),
                       [this](const QString &name) { return createNamed(name); }),
           QStringLiteral("new list"));
}

void MyListsModel::renameList(QQuickItem *context)
{
    if (!m_shown)
        return;
    detach(askListName(context, this, *m_shown, brintle::tr(QStringLiteral("Rename list")),
                       [this](const QString &name) { return renameTo(name); }),
           QStringLiteral("rename list"));
}

void MyListsModel::deleteList(QQuickItem *context)
{
    detach(askDelete(context), QStringLiteral("delete list"));
}

} // namespace brintle
