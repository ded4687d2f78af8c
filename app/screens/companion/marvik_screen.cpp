/*
 * Runs a web view tied to one home address read from the settings. A changed address resets the
 * page flags, drops the old view and offers the loader its file again; the item made from it comes
 * back through setView, which hands it the model, puts a key filter on its window and only then
 * loads the address. From there the view reports page starts, ends, failures and history moves,
 * and reports that name another view are ignored. Navigations are sorted by marvikStep, and launch
 * carries outside web pages to the browser.
 */
#include "screens/companion/marvik_screen.h"

#include "controls/key_table.h"
#include "engine/plugins/url_launcher.h"
#include "engine/ui_engine.h"
#include "services/companion/marvik.h"
#include "state/settings_state.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace brintle {

namespace {

bool isWeb(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Frames may load these schemes freely; in the top frame they have to pass marvikOwnPage like any
// other target.
bool isOwnScheme(const QString &scheme)
{
    return scheme == QLatin1String("about") || scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

} // namespace

MarvikStep marvikStep(const QUrl &home, const QUrl &target, bool mainFrame)
{
    if (!target.isValid())
        return MarvikStep::follow;
    const QString scheme = target.scheme().toLower();
    // The frame case comes before the own-page test, so an embedded https page of another host
    // gives follow where the same target in the top frame gives openOutside.
    if (!mainFrame)
        return isWeb(scheme) || isOwnScheme(scheme) ? MarvikStep::follow : MarvikStep::refuse;
    if (marvikOwnPage(home, target))
        return MarvikStep::follow;
    return isWeb(scheme) ? MarvikStep::openOutside : MarvikStep::refuse;
}

MarvikModel::MarvikModel(QObject *parent) : QObject(parent) {}

// The window may outlive the model, so the key filter comes off here.
MarvikModel::~MarvikModel()
{
    QObject::disconnect(m_settingsChanged);
    QObject::disconnect(m_windowChanged);
    watchWindow(nullptr);
}

void MarvikModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    QObject::disconnect(m_settingsChanged);
    m_settings = settings;
    if (settings)
        m_settingsChanged = connect(settings, &SettingsState::changed, this, &MarvikModel::readAddress);
    Q_EMIT settingsChanged();
    // Without settings the address reads as empty, which also takes a loaded view away.
    readAddress();
}

void MarvikModel::setViewFile(const QUrl &file)
{
    if (m_viewFile == file)
        return;
    m_viewFile = file;
    // A new file gets a fresh try: with the flag left set, viewFailed would return before
    // reporting again.
    m_viewMissing = false;
    Q_EMIT viewFileChanged();
    if (hasAddress()) {
        m_viewSource = m_viewFile;
        Q_EMIT viewSourceChanged();
    }
}

void MarvikModel::readAddress()
{
    const std::optional<QUrl> read = m_settings ? marvikAddress(m_settings->marvikUrl()) : std::nullopt;
    const QUrl address = read.value_or(QUrl());
    // A change signal that leaves the address as it was ends here, so the page on show is not
    // loaded again.
    if (address == m_address)
        return;
    m_address = address;
    m_loading = true;
    m_canGoBack = false;
    m_failed = false;
    Q_EMIT addressChanged();
    Q_EMIT stateChanged();
    // The old view goes first, so the loader makes a new one rather than keeping it.
    setView(nullptr);
    // The file is the same for the old and the new address, so setting it over itself would be no
    // change to a binding; passing through empty is.
    if (!m_viewSource.isEmpty()) {
        m_viewSource = QUrl();
        Q_EMIT viewSourceChanged();
    }
    if (hasAddress()) {
        m_viewSource = m_viewFile;
        Q_EMIT viewSourceChanged();
    }
}

QObject *MarvikModel::view() const
{
    return m_view.data();
}

void MarvikModel::setView(QObject *view)
{
    auto *item = qobject_cast<QQuickItem *>(view);
    if (item == m_view)
        return;
    // The old item's signal and filter go before m_view moves on, or a later window change of that
    // item would move the filter with it.
    QObject::disconnect(m_windowChanged);
    watchWindow(nullptr);
    m_view = item;
    Q_EMIT viewChanged();
    if (!item || !hasAddress())
        return;
    // The model goes in before load() sets the url, so a view that asks it about the first
    // navigation finds one.
    item->setProperty("model", QVariant::fromValue(this));
    m_windowChanged = connect(item, &QQuickItem::windowChanged, this, &MarvikModel::watchWindow);
    watchWindow(item->window());
    load(m_address);
}

void MarvikModel::load(const QUrl &url)
{
    if (m_view)
        m_view->setProperty("url", url);
}

// The page would see the back keys first while it has the keyboard focus, and could keep them.
// The window hands them to the screen around the page instead, which keeps them only while the
// page can go back. (The item that holds the focus inside the view is the engine's own, built
// without type information: it is never touched here.)
void MarvikModel::watchWindow(QQuickWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool MarvikModel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QObject::eventFilter(watched, event);
    if (!m_view || !m_view->hasActiveFocus() || keyRole(static_cast<QKeyEvent *>(event)->key()) != KeyRole::back)
        return false;
    // As the window would pass a key the page left: up the items around the view until one takes it.
    for (QQuickItem *item = m_view->parentItem(); item; item = item->parentItem()) {
        // An item that declines leaves the event ignored, so it is marked accepted again before
        // each send.
        event->accept();
        QCoreApplication::sendEvent(item, event);
        if (event->isAccepted())
            break;
    }
    // Stops the window's own delivery even when no item took the key, so the page does not get it
    // after all.
    return true;
}

MarvikModel::Step MarvikModel::decide(const QUrl &target, bool mainFrame) const
{
    switch (marvikStep(m_address, target, mainFrame)) {
    case MarvikStep::follow:
        return Follow;
    case MarvikStep::openOutside:
        return OpenOutside;
    case MarvikStep::refuse:
        break;
    }
    return Refuse;
}

bool MarvikModel::navigate(const QUrl &target, bool mainFrame)
{
    const Step step = decide(target, mainFrame);
    if (step == OpenOutside)
        (void)launch(target);
    // False for an outside page too: it has gone to the browser and must not load here as well.
    return step == Follow;
}

void MarvikModel::newWindow(const QUrl &target)
{
    if (navigate(target, true))
        load(target);
}

void MarvikModel::pageStarted(QObject *view)
{
    if (!current(view) || m_loading)
        return;
    m_loading = true;
    Q_EMIT stateChanged();
}

void MarvikModel::pageFinished(QObject *view)
{
    if (!current(view))
        return;
    // A failure noted by loadFailed stays set here; retry or a new address clears it.
    m_loading = false;
    m_canGoBack = viewCanGoBack();
    Q_EMIT stateChanged();
}

void MarvikModel::historyMoved(QObject *view)
{
    // During a load the answer waits for pageFinished, which reads the history itself.
    if (!current(view) || m_loading)
        return;
    const bool can = viewCanGoBack();
    if (can == m_canGoBack)
        return;
    m_canGoBack = can;
    Q_EMIT stateChanged();
}

void MarvikModel::loadFailed(QObject *view)
{
    if (!current(view))
        return;
    m_failed = true;
    m_loading = false;
    Q_EMIT stateChanged();
}

void MarvikModel::viewFailed()
{
    if (m_viewMissing)
        return;
    m_viewMissing = true;
    m_loading = false;
    Q_EMIT stateChanged();
}

bool MarvikModel::viewCanGoBack() const
{
    return m_view && m_view->property("canGoBack").toBool();
}

void MarvikModel::back()
{
    if (!m_view)
        return;
    QMetaObject::invokeMethod(m_view, "goBack");
    // Read right after the call, so a step that reaches the first page can clear the flag without
    // waiting for a report from the view.
    const bool can = viewCanGoBack();
    if (can != m_canGoBack) {
        m_canGoBack = can;
        Q_EMIT stateChanged();
    }
}

void MarvikModel::retry()
{
    if (!hasAddress())
        return;
    m_failed = false;
    m_loading = true;
    Q_EMIT stateChanged();
    load(m_address);
}

void MarvikModel::open()
{
    if (hasAddress())
        (void)launch(m_address);
}

bool MarvikModel::takeBack()
{
    if (!m_canGoBack)
        return false;
    back();
    return true;
}

bool MarvikModel::launch(const QUrl &url) const
{
    // A launcher given through setLauncher wins over the plug-in. With neither, nothing opens and
    // the result is false.
    std::shared_ptr<UrlLauncher> launcher = m_launcher;
    if (!launcher) {
        UiEngine *engine = UiEngine::instance();
        launcher = engine ? engine->plugins().find<UrlLauncher>() : nullptr;
    }
    return launcher && launcher->openUrl(url);
}

} // namespace brintle
