/*
 * Keeps the Guide tab's state: which live channels are listed, which body is drawn and which
 * channel is previewed. A change of app state or category runs rebuild(), which takes the shown
 * catalog, filters it, cuts it to the category and passes the result on to updateBody() and
 * updatePreview(). The body depends on the chosen mode and on how the guide load stands, and the
 * now-and-next list exists only while it is the body. The selection is stored apart from the
 * preview, so it outlasts a list that lacks its channel.
 */
#include "screens/guide/guide_screen.h"
#include "navigation/navigator.h"

#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <algorithm>

namespace brintle {

GuideScreenModel::GuideScreenModel(QObject *parent) : QObject(parent)
{
    // The notices are sentences of the interface language.
    connect(L10n::instance(), &L10n::changed, this, [this] {
        Q_EMIT listsChanged();
        Q_EMIT bodyChanged();
    });
}

GuideScreenModel::~GuideScreenModel() = default;

void GuideScreenModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    connectInputs();
}

void GuideScreenModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    connectInputs();
}

// A value that is not a function is stored as undefined, which leaves embedded mode unless a C++
// callback is set. selectionChanged() is needed because showPreview() depends on embedded().
void GuideScreenModel::setFocusCallback(const QJSValue &callback)
{
    m_jsCallback = callback.isCallable() ? callback : QJSValue();
    Q_EMIT inputsChanged();
    Q_EMIT selectionChanged();
}

void GuideScreenModel::setFocusCallback(FocusCallback callback)
{
    m_callback = std::move(callback);
    Q_EMIT inputsChanged();
    Q_EMIT selectionChanged();
}

bool GuideScreenModel::embedded() const
{
    return m_callback != nullptr || m_jsCallback.isCallable();
}

// Only stored, with no signal. updateBody() hands it to the now-and-next list when it makes one,
// so it belongs before that.
void GuideScreenModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// Only the app state is listened to here. New settings still need the rebuild, since updateBody()
// passes them to the now-and-next list.
void GuideScreenModel::connectInputs()
{
    disconnect(m_appChanged);
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &GuideScreenModel::rebuild);
    Q_EMIT inputsChanged();
    rebuild();
}

QString GuideScreenModel::nothingText()
{
    return brintle::tr(QStringLiteral("No live channels."));
}

// The order matters: the category is checked against the new catalog before it is used to cut, and
// m_list is replaced before the body and the preview read it. Without an app state an empty
// catalog stands in, so the lists are still set.
void GuideScreenModel::rebuild()
{
    const CatalogPtr catalog = m_app ? m_app->views().shown() : emptyCatalog();
    const MediaListPtr &all = catalog->live;
    m_nothing = all->empty();
    m_categories = catalog->liveCategories;

    QStringList chips{brintle::tr(QStringLiteral("All"))};
    bool known = false;
    for (const Category &category : *m_categories) {
        chips.append(category.name);
        // Matched by id, so a category that was only renamed stays chosen and its chip takes the
        // new name.
        known = known || (m_category && category.id == *m_category);
    }
    m_chips = std::move(chips);
    // A category a reload took away would leave the guide empty under no chip at all.
    if (m_category && !known)
        m_category.reset();

    MediaListPtr list = all;
    if (m_app && !m_nothing)
        list = m_app->views().filterChannels(all);
    // The category cuts what the filter left, and the kept channels stay in their order. The
    // result is a new list, so the catalog's own is untouched.
    if (m_category) {
        MediaList cut;
        std::ranges::copy_if(*list, std::back_inserter(cut),
                             [&](const MediaItemPtr &item) { return item->cat == *m_category; });
        list = std::make_shared<const MediaList>(std::move(cut));
    }
    m_list = list;
    Q_EMIT listsChanged();
    updateBody();
    updatePreview();
}

QVariantList GuideScreenModel::channelsVariant() const
{
    return mediaVariants(*m_list);
}

// Counted afresh from the stored id, so the number follows a category that moved: at index 2 it is
// chip 3, after "All" at 0.
int GuideScreenModel::chip() const
{
    if (!m_category || !m_categories)
        return 0;
    const auto found = std::ranges::find_if(*m_categories, [&](const Category &c) { return c.id == *m_category; });
    return found == m_categories->end() ? 0 : static_cast<int>(found - m_categories->begin()) + 1;
}

bool GuideScreenModel::canSwitch() const
{
    return m_app && !m_app->guideUris().isEmpty();
}

// Chip 2 takes the category at index 1. Zero, a negative number or one past the end means "All",
// as does a call before the first rebuild has set the categories.
void GuideScreenModel::choose(int chip)
{
    if (chip <= 0 || !m_categories || chip > static_cast<int>(m_categories->size()))
        m_category.reset();
    else
        m_category = (*m_categories)[static_cast<size_t>(chip - 1)].id;
    rebuild();
}

QString GuideScreenModel::modeName() const
{
    return m_mode == Mode::grid ? QStringLiteral("grid") : QStringLiteral("list");
}

void GuideScreenModel::setMode(const QString &mode)
{
    // A word other than "list" means the grid.
    setMode(mode == QLatin1String("list") ? Mode::list : Mode::grid);
}

void GuideScreenModel::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Signalled again after updateBody() because the mode can change while the body does not: with
    // no guide to draw, both modes show the list.
    updateBody();
    Q_EMIT bodyChanged();
}

QString GuideScreenModel::bodyName() const
{
    switch (m_body) {
    case Body::list:
        return QStringLiteral("list");
    case Body::loading:
        return QStringLiteral("loading");
    case Body::error:
        return QStringLiteral("error");
    case Body::grid:
        break;
    }
    return QStringLiteral("grid");
}

QString GuideScreenModel::errorText() const
{
    const QString error = m_app ? m_app->guideBook().error().value_or(QString()) : QString();
    return error.isEmpty() ? QString()
                           : brintle::trf(QStringLiteral("Guide failed: {error}"), {{QStringLiteral("error"), error}});
}

// The grid needs both the mode and a guide source; otherwise the list shows. Loading is tested
// before error, so a retry shows as loading even if the last error is still set. canSwitch() is
// true only with an app state, which is why m_app is used unchecked inside.
void GuideScreenModel::updateBody()
{
    Body body = Body::list;
    if (m_mode == Mode::grid && canSwitch()) {
        if (m_app->guideBook().loading())
            body = Body::loading;
        else if (m_app->guideBook().error())
            body = Body::error;
        else
            body = Body::grid;
    }
    const bool changed = body != m_body;
    m_body = body;
    if (m_body == Body::list) {
        // The short guides asked for live as long as the list: a list made anew asks again.
        if (!m_nowNext)
            m_nowNext = new NowNextList(m_app, m_settings, m_clock, this);
        // Runs on every rebuild, not only for a new list, so a list that stays receives the latest
        // states and channels.
        m_nowNext->setStates(m_app, m_settings);
        m_nowNext->setChannels(m_list);
    } else if (m_nowNext) {
        // The pointer is cleared and the change signalled before the list is deleted, so bindings
        // let go of it first. deleteLater() waits for the event loop, in case the list is still in
        // use further up the call. The return avoids a second signal.
        NowNextList *gone = m_nowNext;
        m_nowNext = nullptr;
        Q_EMIT bodyChanged();
        gone->deleteLater();
        return;
    }
    if (changed)
        Q_EMIT bodyChanged();
}

// The selection is looked up by key, since a reload may bring the same channel as a new object. If
// it is filtered out, the first channel is previewed; m_selected stays, so the preview returns to
// it when the channel does. An empty list gives no preview.
void GuideScreenModel::updatePreview()
{
    MediaItemPtr preview;
    if (!m_list->empty()) {
        preview = m_list->front();
        if (m_selected) {
            const auto found = std::ranges::find_if(
                *m_list, [&](const MediaItemPtr &item) { return item->key() == m_selected->key(); });
            if (found != m_list->end())
                preview = *found;
        }
    }
    m_preview = std::move(preview);
    Q_EMIT selectionChanged();
}

// When the preview has fallen back to the first channel, the programme chosen for another channel
// must not appear under it, so none is given.
std::optional<Programme> GuideScreenModel::previewProgramme() const
{
    if (m_preview && m_selected && m_selected->key() == m_preview->key())
        return m_selectedProgramme;
    return std::nullopt;
}

QVariant GuideScreenModel::previewChannelVariant() const
{
    return m_preview ? QVariant::fromValue(m_preview) : QVariant();
}

QVariant GuideScreenModel::previewProgrammeVariant() const
{
    return programmeVariant(previewProgramme());
}

void GuideScreenModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
