/*
 * Turns settings, app state, width and the TV flag into the shell's layout, tab visibility and
 * chrome. Input setters re-read what depends on them and signal layout, visibility or chrome when
 * the derived value differs. start() picks the first tab and may note a live channel to reopen;
 * afterFirstFrame() then waits for a drawn frame before resuming that channel and raising the
 * crash notice. If no live list is there yet, a listener on the app state retries until a filled
 * one arrives.
 */
#include "shell.h"

#include "navigation/navigator.h"
#include "screens/startup/crash_notice.h"
#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QQuickWindow>

#include <algorithm>
#include <utility>

namespace brintle {

namespace {

const QString kSoftware = QStringLiteral("software");

// Gives the empty list when no catalog is shown or it has no live list, so tryResume can
// dereference the result without a check.
const MediaListPtr &shownLive(AppState &app)
{
    const CatalogPtr &shown = app.views().shown();
    return shown && shown->live ? shown->live : emptyList();
}

} // namespace

ShellModel::ShellModel(QObject *parent) : QObject(parent) {}

ShellModel::~ShellModel()
{
    dropResume();
}

void ShellModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    disconnect(m_settingsChanged);
    m_settings = settings;
    // Only the layout matters here; other settings do not rebuild the chrome.
    if (m_settings)
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, &ShellModel::readSettings);
    readSettings();
    Q_EMIT inputsChanged();
}

void ShellModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    disconnect(m_appChanged);
    // A resume still waiting listens to the old state; left connected, that state's signals would
    // run tryResume against the new one.
    dropResume();
    m_app = app;
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &ShellModel::readState);
    readState();
    Q_EMIT inputsChanged();
}

void ShellModel::readSettings()
{
    const UiLayout layout = m_settings ? m_settings->layout() : UiLayout();
    if (layout == m_layout)
        return;
    m_layout = layout;
    Q_EMIT layoutChanged();
    Q_EMIT chromeChanged();
}

void ShellModel::readState()
{
    // Without a state the anime tab counts as shown and the companion tab as hidden.
    const bool anime = m_app ? m_app->animeVisible() : true;
    const bool marvik = m_app ? m_app->marvikVisible() : false;
    if (anime == m_anime && marvik == m_marvik)
        return;
    m_anime = anime;
    m_marvik = marvik;
    Q_EMIT visibilityChanged();
}

bool ShellModel::animeVisible() const
{
    return m_anime;
}

bool ShellModel::marvikVisible() const
{
    return m_marvik;
}

QVariantList ShellModel::visited() const
{
    QVariantList out;
    for (int t : m_visited)
        out.append(t);
    return out;
}

bool ShellModel::isVisited(int tab) const
{
    return std::ranges::find(m_visited, tab) != m_visited.end();
}

int ShellModel::visitedMask() const
{
    int mask = 0;
    // Tabs 0 to 30 fit the non-negative bits of an int; others are left out. Visited tabs 0, 2 and
    // 5 give 1 + 4 + 32 = 37.
    for (int t : m_visited)
        if (t >= 0 && t < 31)
            mask |= 1 << t;
    return mask;
}

void ShellModel::setWidth(qreal width)
{
    if (qFuzzyCompare(width, m_width))
        return;
    // The name and the wide flag are computed from the width on each call, so both are taken
    // before it changes. A resize that alters neither emits nothing.
    const QString before = chromeName();
    const bool wasWide = wide();
    m_width = width;
    if (before != chromeName() || wasWide != wide())
        Q_EMIT chromeChanged();
}

void ShellModel::setTv(bool tv)
{
    if (tv == m_tv)
        return;
    m_tv = tv;
    Q_EMIT chromeChanged();
}

QString ShellModel::chromeName() const
{
    switch (chrome()) {
    case ShellChrome::none:
        return QStringLiteral("none");
    case ShellChrome::rail:
        return QStringLiteral("rail");
    case ShellChrome::hubBar:
        return QStringLiteral("hubBar");
    case ShellChrome::glassDock:
        return QStringLiteral("glassDock");
    case ShellChrome::topNav:
        return QStringLiteral("topNav");
    case ShellChrome::indexBackBar:
        return QStringLiteral("indexBackBar");
    case ShellChrome::glassPhoneNav:
        return QStringLiteral("glassPhoneNav");
    case ShellChrome::phoneNav:
        return QStringLiteral("phoneNav");
    }
    return {};
}

void ShellModel::start()
{
    if (m_started)
        return;
    m_started = true;
    const int startTab = m_settings ? m_settings->startTab() : 0;
    const int lastTab = m_settings ? m_settings->lastTab() : 0;
    // Uses the visibility read so far, so the app state has to be set before start() for its tabs
    // to count.
    m_tab = shellStartTab(startTab, lastTab, m_anime, m_marvik);
    m_visited = {m_tab};
    // Only a negative start tab also queues the last live channel, provided it was open and its
    // key is saved. The key waits for runFirstFrameSteps.
    if (startTab < 0 && m_settings && m_settings->lastLiveOpen() && !m_settings->lastLive().isEmpty())
        m_resumeKey = m_settings->lastLive();
    Q_EMIT tabChanged();
    Q_EMIT chromeChanged();
}

void ShellModel::select(int tab)
{
    // Kept out of the change signal: neither the views nor the sync trigger care which tab is open.
    if (m_settings)
        m_settings->set(QStringLiteral("lastTab"), tab, false);
    m_tab = tab;
    // A tab is listed once, in order of first visit: after 0 and 3, going back to 0 leaves the
    // list as it is.
    if (!isVisited(tab))
        m_visited.push_back(tab);
    Q_EMIT tabChanged();
    Q_EMIT chromeChanged();
}

bool ShellModel::back()
{
    if (!shellBlocksBack(m_layout, m_tab, m_tv))
        return false;
    select(tab::home);
    return true;
}

void ShellModel::afterFirstFrame(QQuickItem *page)
{
    m_page = page;
    if (!page || m_firstFrameSeen)
        return;
    auto whenShown = [this](QQuickWindow *window) {
        if (!window)
            return;
        // frameSwapped can come from the render thread; queuing brings the steps to this object's
        // thread. The flag check inside covers several calls made before the first frame, each
        // with its own connection.
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (m_firstFrameSeen)
                    return;
                m_firstFrameSeen = true;
                runFirstFrameSteps();
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        // Asks for a frame, since a window with nothing to redraw might not swap again and the
        // steps would keep waiting.
        window->update();
    };
    if (page->window())
        whenShown(page->window());
    else
        connect(page, &QQuickItem::windowChanged, this, whenShown, Qt::SingleShotConnection);
}

void ShellModel::runFirstFrameSteps()
{
    if (!m_resumeKey.isEmpty())
        resumeLive(m_resumeKey);
    crashNotice();
}

bool ShellModel::onScreen() const
{
    return m_page && m_page->window() && m_page->isVisible();
}

void ShellModel::resumeLive(const QString &key)
{
    m_resumeKey = key;
    if (!onScreen() || !m_app)
        return;
    if (tryResume())
        return;
    dropResume();
    m_resumeListener = connect(m_app, &AppState::changed, this, [this] {
        if (tryResume())
            dropResume();
    });
}

// True means the wait is over, not that something opened: an empty live list keeps the listener, a
// filled one ends it whether or not the key is found. The caller must have checked m_app.
bool ShellModel::tryResume()
{
    const MediaListPtr live = shownLive(*m_app);
    if (live->empty())
        return false;
    // The key is taken before openItem, so a change signal raised while opening cannot match the
    // channel again.
    const QString key = std::exchange(m_resumeKey, QString());
    // A saved channel that is gone opens nothing, and nothing is tried again.
    const auto found = std::ranges::find_if(*live, [&](const MediaItemPtr &item) { return item->key() == key; });
    if (found != live->end() && onScreen() && m_navigator)
        m_navigator->openItem(*found, *live);
    return true;
}

void ShellModel::dropResume()
{
    disconnect(m_resumeListener);
    m_resumeListener = {};
}

void ShellModel::crashNotice()
{
    const std::optional<CrashReport> report = CrashGuard::pending();
    // Taken at once: shown at most once per process, even when the shell is already gone.
    CrashGuard::clearPending();
    if (!report || !onScreen())
        return;
    const bool wasSoftware = m_settings && m_settings->decoder() == kSoftware;
    std::optional<QString> fallback;
    // Decoding is switched only after a crash during startup, and only if it was not software
    // already. The fallback then makes the notice tell the user of the change; otherwise it stays
    // empty and the setting is untouched.
    if (report->duringStartup() && !wasSoftware && m_settings) {
        m_settings->set(QStringLiteral("decoder"), kSoftware);
        fallback = kSoftware;
    }
    detach(showCrashNotice(m_page, *report, fallback, wasSoftware), QStringLiteral("crash notice"));
}

bool ShellModel::openItem(const QVariant &item, const QVariantList &queue)
{
    if (!m_navigator)
        return false;
    MediaList list;
    // Entries that hold no item, or a null one, are dropped, so the list can be shorter than the
    // queue.
    for (const QVariant &entry : queue)
        if (auto ptr = entry.value<MediaItemPtr>())
            list.push_back(std::move(ptr));
    return m_navigator->openItem(item.value<MediaItemPtr>(), list);
}

void ShellModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
