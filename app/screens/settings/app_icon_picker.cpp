/*
 * Fills the icon picker's tiles and keeps the stored icon in line with the one the platform shows.
 * A choice goes from choose through apply to the platform, and the setting is written only after
 * the platform took it. A single check at the start works the other way and copies the platform's
 * icon into the setting. Both paths wait in coroutines, so they hold the model through QPointer
 * and test it again after the wait.
 */
#include "screens/settings/app_icon_picker.h"

#include "controls/toast.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/settings_state.h"

#include <QVariantMap>

namespace brintle {

namespace {

const QString kKey = QStringLiteral("appIcon");

} // namespace

AppIconChanger::AppIconChanger(UiEngine *engine, QObject *parent) : QObject(parent), m_service(engine) {}

AppIconPickerModel::AppIconPickerModel(QObject *parent) : QObject(parent)
{
    // Only the tiles carry translated labels, so a language change signals textsChanged and leaves
    // current and spoken alone.
    connect(L10n::instance(), &L10n::changed, this, &AppIconPickerModel::textsChanged);
}

void AppIconPickerModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    // Without this the replaced settings would go on firing changed here. On the first call
    // m_watch is empty and disconnecting it does nothing.
    disconnect(m_watch);
    m_settings = settings;
    if (settings)
        m_watch = connect(settings, &SettingsState::changed, this, &AppIconPickerModel::changed);
    Q_EMIT settingsChanged();
    Q_EMIT changed();
    checkPlatform();
}

void AppIconPickerModel::setChanger(AppIconChanger *changer)
{
    if (changer == m_changer)
        return;
    m_changer = changer;
    Q_EMIT changerChanged();
    checkPlatform();
}

QVariantList AppIconPickerModel::tiles()
{
    QVariantList out;
    for (const AppIcon icon : AppIcon::values())
        out.append(QVariantMap{{QStringLiteral("name"), icon.name()},
                               {QStringLiteral("label"), brintle::tr(icon.label())},
                               {QStringLiteral("source"), QStringLiteral("qrc") + icon.resourcePath()}});
    return out;
}

int AppIconPickerModel::current() const
{
    return int(AppIcon::fromKey(m_settings ? m_settings->appIcon() : QString()));
}

QStringList AppIconPickerModel::spoken() const
{
    QStringList out;
    const int selected = current();
    for (const AppIcon icon : AppIcon::values())
        out.append(icon.label() + QStringLiteral(" icon")
                   + (int(icon) == selected ? QStringLiteral(", selected") : ""));
    return out;
}

void AppIconPickerModel::checkPlatform()
{
    // Both setters end here, so the check starts with whichever object arrives last. m_checked is
    // set before the wait and stays set, so a later swap of either object does not ask again.
    if (m_checked || !m_settings || !m_changer)
        return;
    m_checked = true;
    // The lambda captures nothing: its parameters are copied into the coroutine's frame, while
    // captures would die with the lambda when this function returns.
    auto check = [](QPointer<AppIconPickerModel> self, QPointer<AppIconChanger> changer) -> QCoro::Task<> {
        const std::optional<AppIcon> shown = co_await changer->current();
        // A launcher may show another icon than the one stored (set on another version).
        if (self && self->m_settings && shown && shown->name() != self->m_settings->appIcon())
            self->m_settings->set(kKey, shown->name());
    };
    detach(check(this, m_changer), QStringLiteral("app icon check"));
}

void AppIconPickerModel::choose(int index, QQuickItem *context)
{
    if (index < 0 || index >= AppIcon::count)
        return;
    detach(
        [](QPointer<AppIconPickerModel> self, AppIcon icon, QQuickItem *context) -> QCoro::Task<> {
            if (self)
                co_await self->apply(icon, context);
        }(this, AppIcon::values()[std::size_t(index)], context),
        QStringLiteral("app icon"));
}

QCoro::Task<bool> AppIconPickerModel::apply(AppIcon icon, QQuickItem *context)
{
    const QPointer<AppIconPickerModel> self = this;
    const QPointer<QQuickItem> shown = context;
    const QPointer<AppIconChanger> changer = m_changer;
    bool taken = false;
    // With no changer, taken stays false, so nothing is stored and the failure notice is shown.
    if (changer)
        taken = co_await changer->set(icon);
    // When the model is gone the awaiting caller still gets the platform's answer, but nothing is
    // stored or shown.
    if (!self)
        co_return taken;
    if (taken && self->m_settings)
        self->m_settings->set(kKey, icon.name());
    if (shown)
        toast(shown,
              taken ? icon.label() + QStringLiteral(" icon set. Your launcher can take a few seconds to show it.")
                    : brintle::tr(QStringLiteral("The icon could not be changed on this device.")));
    co_return taken;
}

} // namespace brintle
