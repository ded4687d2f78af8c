/*
 * Holds the objects a home model works with and turns their change signals into calls of build()
 * and settingsChanged() in the derived class. Setting an app state or a settings object
 * reconnects, announces the input and runs the matching hook at once, while a new navigator is
 * only announced. The objects are not owned: QPointer makes a destroyed one read as null.
 */
#include "layouts/home_base.h"

#include "layouts/shell_nav.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/item_menu.h"

namespace brintle {

HomeBase::HomeBase(QObject *parent) : QObject(parent) {}

HomeBase::~HomeBase() = default;

AppState *HomeBase::appState() const
{
    return m_app;
}

SettingsState *HomeBase::settings() const
{
    return m_settings;
}

Navigator *HomeBase::navigator() const
{
    return m_navigator;
}

ScreenObjects HomeBase::objects() const
{
    return {m_app, m_settings, m_navigator};
}

void HomeBase::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    // Without this a replaced state would go on triggering rebuilds. On the first call the
    // connection is empty and nothing happens.
    disconnect(m_appChanged);
    m_app = state;
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &HomeBase::rebuild);
    Q_EMIT inputsChanged();
    rebuild();
}

void HomeBase::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    disconnect(m_settingsChanged);
    m_settings = settings;
    if (m_settings)
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, [this] { settingsChanged(); });
    Q_EMIT inputsChanged();
    settingsChanged();
}

void HomeBase::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

void HomeBase::setWidth(double width)
{
    if (width == m_width)
        return;
    const bool was = wide();
    m_width = width;
    // Resizing within one arrangement stays silent: outside TV mode 790 to 810 signals, 810 to 900
    // does not.
    if (was != wide())
        Q_EMIT wideChanged();
}

void HomeBase::setTv(bool tv)
{
    if (tv == m_tv)
        return;
    m_tv = tv;
    Q_EMIT wideChanged();
}

bool HomeBase::wide() const
{
    return shellIsWide(m_width, m_tv);
}

bool HomeBase::use24h() const
{
    return m_settings ? m_settings->use24h() : true;
}

bool HomeBase::selectTab(int tab, QQuickItem *context)
{
    ShellNav *nav = ShellNav::maybeOf(context);
    if (!nav)
        return false;
    nav->select(tab);
    return true;
}

void HomeBase::rebuild()
{
    // Raised before build() and announced after it, so bindings woken by rebuilt() find the new
    // number and finished lists.
    ++m_revision;
    build();
    Q_EMIT rebuilt();
}

bool HomeBase::openItem(const MediaItemPtr &item, const MediaList &queue)
{
    return item && m_navigator && m_navigator->openItem(item, queue);
}

void HomeBase::itemMenu(QQuickItem *context, const MediaItemPtr &item) const
{
    if (item)
        brintle::itemMenu(context, item, objects());
}

} // namespace brintle
