/*
 * Turns subtitle settings into the values a player draws with. SubtitleLook copies them from the
 * attached settings object at once and on each of its changes, then signals, and its getters
 * compute from the copies.
 */
#include "widgets/subtitle_look.h"

#include "state/settings_state.h"

#include <algorithm>
#include <cmath>

namespace brintle {

int subtitlePixels(double size, double factor, int minPixels, int maxPixels)
{
    const double wanted = std::isfinite(size * factor) ? std::round(size * factor) : 0;
    // A NaN or infinite product arrives as 0 and ends at minPixels. The upper bound is lifted to
    // at least minPixels because std::clamp requires ordered bounds.
    return static_cast<int>(std::clamp(wanted, double(minPixels), double(std::max(minPixels, maxPixels))));
}

QColor argbColor(qint64 argb)
{
    // The mask keeps the low 32 bits, so -1 reads as opaque white.
    const auto value = static_cast<quint32>(argb & 0xFFFFFFFF);
    return QColor::fromRgba(value); // QRgb is ARGB from high to low too
}

SubtitleLook::SubtitleLook(QObject *parent) : QObject(parent) {}

SettingsState *SubtitleLook::settings() const
{
    return m_settings;
}

void SubtitleLook::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    disconnect(m_settingsWatch);
    if (m_settings)
        m_settingsWatch = connect(m_settings, &SettingsState::changed, this, &SubtitleLook::readSettings);
    readSettings();
}

void SubtitleLook::readSettings()
{
    // Once the settings are detached, the last values read stay in use.
    if (const SettingsState *settings = m_settings) {
        m_size = settings->subSize();
        m_argb = static_cast<double>(settings->subColor());
        m_bold = settings->subBold();
        m_background = settings->subBackground();
    }
    Q_EMIT changed();
}

QColor SubtitleLook::boxColor() const
{
    return m_background ? argbColor(0xAA000000) : QColor(Qt::transparent);
}

} // namespace brintle
