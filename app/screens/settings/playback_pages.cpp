/*
 * Builds the fixed choices behind the playback and subtitle settings pages and hands each edit
 * straight to SettingsState. The option lists are made afresh on each call as maps that QML can
 * read, and the playback choices share one shape through option(). Both models hold SettingsState
 * through a QPointer, so a destroyed state reads as null and the methods fall back to an empty or
 * zero result. Only PlaybackPageModel listens to the settings, because its shader line is derived
 * from them.
 */
#include "screens/settings/playback_pages.h"

#include "models/preferred_languages.h"
#include "navigation/navigator.h"
#include "state/settings_state.h"

#include <QColor>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace brintle {

namespace {

// The label is decoded as UTF-8, so a sign outside ASCII, such as the one in "0.5×", reaches QML
// intact. The value keeps the type it came with.
QVariantMap option(const QVariant &value, const char *label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), QString::fromUtf8(label)}};
}

QVariantList textOptions(std::initializer_list<std::pair<const char *, const char *>> options)
{
    QVariantList list;
    for (const auto &[value, label] : options)
        list << option(QString::fromUtf8(value), label);
    return list;
}

// The values stay ints in the variant, where textOptions() stores strings; pick the helper that
// fits the setting's kind.
QVariantList intOptions(std::initializer_list<std::pair<int, const char *>> options)
{
    QVariantList list;
    for (const auto &[value, label] : options)
        list << option(value, label);
    return list;
}

} // namespace

QVariantList languageOptions()
{
    QVariantList list;
    for (const PreferredLanguage &language : kPreferredLanguages)
        list << option(QString::fromUtf8(language.codes), language.label);
    return list;
}

QString shaderSummary(int enabled)
{
    // Fixed English, like the list's names.
    return QString::number(enabled) + QStringLiteral(" enabled · sharpen, vibrance, grain, custom GLSL");
}

PlaybackPageModel::PlaybackPageModel(QObject *parent) : QObject(parent) {}

void PlaybackPageModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    // Without this, replaced settings would go on raising changed() here. On the first call the
    // connection is still empty and nothing happens.
    disconnect(m_watch);
    m_settings = settings;
    if (m_settings)
        m_watch = connect(m_settings, &SettingsState::changed, this, &PlaybackPageModel::changed);
    Q_EMIT settingsChanged();
    // shaderSubtitle notifies through changed(), and other settings can have another shader count.
    Q_EMIT changed();
}

void PlaybackPageModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

QVariantList PlaybackPageModel::aspectOptions()
{
    return textOptions(
        {{"auto", "Auto"}, {"16:9", "16:9"}, {"4:3", "4:3"}, {"fill", "Fill the screen"}, {"stretch", "Stretch"}});
}

QVariantList PlaybackPageModel::speedOptions()
{
    QVariantList list;
    // The first entry alone names std::pair: the list's type is deduced from it, and the other
    // braces convert to that type. All six speeds are exact in binary, so comparing them for
    // equality works.
    for (const auto &[value, label] :
         {std::pair{0.5, "0.5×"}, {0.75, "0.75×"}, {1.0, "1×"}, {1.25, "1.25×"}, {1.5, "1.5×"}, {2.0, "2×"}})
        list << option(value, label);
    return list;
}

QVariantList PlaybackPageModel::seekOptions()
{
    return intOptions({{5, "5 seconds"}, {10, "10 seconds"}, {30, "30 seconds"}});
}

QVariantList PlaybackPageModel::skipOptions()
{
    return intOptions({{60, "60 seconds"}, {90, "90 seconds"}, {120, "2 minutes"}, {180, "3 minutes"}});
}

QVariantList PlaybackPageModel::hideOptions()
{
    // 0 stands for "Never" and comes last, out of numeric order; the other values are seconds.
    return intOptions({{3, "3 seconds"}, {5, "5 seconds"}, {8, "8 seconds"}, {15, "15 seconds"}, {0, "Never"}});
}

QVariantList PlaybackPageModel::decoderOptions()
{
    return textOptions({{"auto", "Hardware (recommended)"}, {"software", "Software"}});
}

QVariantList PlaybackPageModel::bufferOptions()
{
    return intOptions({{5, "Low"}, {20, "Normal"}, {60, "High"}});
}

QString PlaybackPageModel::shaderSubtitle() const
{
    return shaderSummary(m_settings ? int(m_settings->activeShaders().size()) : 0);
}

QString PlaybackPageModel::set(const QString &key, const QVariant &value)
{
    // Without settings nothing is stored and the text is empty too.
    return m_settings ? m_settings->trySet(key, value) : QString();
}

void PlaybackPageModel::openShaders()
{
    if (m_navigator)
        m_navigator->openShaders();
}

// No connection to the settings is made, since nothing this model offers is computed from them.
void SubtitlesPageModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

QVariantList SubtitlesPageModel::colors()
{
    QVariantList list;
    // Each value is alpha, red, green, blue from the top byte down: 0xFFFFEB3B is opaque with red
    // 255, green 235, blue 59. With the alpha byte set it exceeds a signed 32-bit int, so it goes
    // out as a double, which holds it exactly.
    for (const auto &[argb, name] : {std::pair{0xFFFFFFFFU, "White"},
                                     {0xFFFFEB3BU, "Yellow"},
                                     {0xFF00E5FFU, "Cyan"},
                                     {0xFF76FF03U, "Light green"},
                                     {0xFFFFA726U, "Orange"},
                                     {0xFFFF80ABU, "Pink"}})
        list << QVariantMap{{QStringLiteral("argb"), double(argb)},
                            {QStringLiteral("color"), QColor::fromRgba(argb)},
                            {QStringLiteral("name"), QString::fromUtf8(name)}};
    return list;
}

QString SubtitlesPageModel::set(const QString &key, const QVariant &value)
{
    return m_settings ? m_settings->trySet(key, value) : QString();
}

} // namespace brintle
