/*
 * Turns the stored accent and background into lists, selected positions and a slider hue, and
 * writes the user's picks back. Getters ask the settings afresh each time; the layout name last
 * seen is kept so that follow() can tell whether the chips changed. Picks go out through store(),
 * and the change signal of the settings comes back through follow() to refresh the bindings. In
 * both lists position 0 is the layout's own choice, so entry i of a table sits at position i + 1.
 */
#include "layouts/theme_picker.h"

#include "l10n/l10n.h"
#include "state/settings_state.h"
#include "theme.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcThemePicker, "brintle.theme_picker")

namespace brintle {

namespace {

const QString kAccentKey = QStringLiteral("accentColor");
const QString kBackgroundKey = QStringLiteral("background");
// The chip of the layout's own background.
const QString kLayoutBackground = QStringLiteral("layout");

constexpr double kSaturation = 0.78;

int toByte(double channel)
{
    return std::clamp(int(std::lround(channel * 255.0)), 0, 255);
}

QVariantMap chip(const QString &key, const QString &label, const QColor &bg, const QColor &surface, const QColor &text)
{
    const QString shown = brintle::tr(label);
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), shown},
            {QStringLiteral("spoken"), shown + QStringLiteral(" background")},
            {QStringLiteral("bg"), bg},
            {QStringLiteral("surface"), surface},
            {QStringLiteral("text"), text}};
}

} // namespace

QColor accentFromHue(double hue)
{
    // std::clamp hands NaN back unchanged, and turning that into an int for the table index would
    // be undefined, so NaN becomes 0 first.
    double h = std::isnan(hue) ? 0.0 : std::clamp(hue, 0.0, 360.0);
    if (h >= 360.0)
        h = 0.0;
    // HSV with a value of 1: the strongest channel is full, the weakest 1 - saturation, and the
    // third moves between them across each sixth of the circle.
    const double sector = h / 60.0;
    const double c = kSaturation;
    // Hue 330 gives sector 5.5 and x = 0.78 * (1 - 0.5) = 0.39. Sector 5 picks {c, 0, x}, and with
    // 0.22 added to each channel the colour is 255, 56, 156.
    const double x = kSaturation * (1.0 - std::abs(std::fmod(sector, 2.0) - 1.0));
    struct Mix {
        double r, g, b;
    };
    const std::array<Mix, 6> mixes{{{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}}};
    const Mix &mix = mixes[std::size_t(std::clamp(int(sector), 0, 5))];
    const double low = 1.0 - kSaturation;
    return QColor(toByte(mix.r + low), toByte(mix.g + low), toByte(mix.b + low));
}

ThemePickerModel::ThemePickerModel(QObject *parent) : QObject(parent)
{
    // Labels are translated while a list is built, so a new language means reading both lists
    // again. The selected positions do not depend on it.
    connect(L10n::instance(), &L10n::changed, this, [this] {
        Q_EMIT textsChanged();
        Q_EMIT chipsChanged();
    });
}

void ThemePickerModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    // The previous settings object must stop calling follow(), or its changes would still refresh
    // a picker that now reads another one.
    disconnect(m_watch);
    m_settings = settings;
    if (settings)
        m_watch = connect(settings, &SettingsState::changed, this, &ThemePickerModel::follow);
    m_shownLayout = settings ? settings->layoutName() : QString();
    Q_EMIT settingsChanged();
    Q_EMIT changed();
    Q_EMIT chipsChanged();
}

void ThemePickerModel::follow()
{
    const QString layout = m_settings ? m_settings->layoutName() : QString();
    // Announcing the chips on each settings change would make the view rebuild them after every
    // pick; their content depends on the layout, not on the stored background.
    if (layout != m_shownLayout) {
        m_shownLayout = layout;
        Q_EMIT chipsChanged();
    }
    Q_EMIT changed();
}

std::optional<QColor> ThemePickerModel::storedAccent() const
{
    return m_settings ? m_settings->accent() : std::nullopt;
}

QVariantList ThemePickerModel::swatches() const
{
    QVariantList out;
    out.append(QVariantMap{{QStringLiteral("color"), QColor(Qt::transparent)},
                           {QStringLiteral("own"), true},
                           {QStringLiteral("label"), brintle::tr(QStringLiteral("The layout's own accent"))},
                           {QStringLiteral("check"), QColor(Qt::white)}});
    for (const QRgb argb : kAccents) {
        const QColor color = QColor::fromRgba(argb);
        out.append(QVariantMap{{QStringLiteral("color"), color},
                               {QStringLiteral("own"), false},
                               {QStringLiteral("label"), QStringLiteral("Accent color ") + QString::number(argb, 16)},
                               {QStringLiteral("check"), textOnLuminance(relativeLuminance(color))}});
    }
    return out;
}

// The comparison covers all 32 bits, alpha included. 0xFFFFB02E is entry 2 of kAccents and so
// gives 3; no stored accent gives 0.
int ThemePickerModel::accentIndex() const
{
    const std::optional<QColor> accent = storedAccent();
    if (!accent)
        return 0;
    const auto found = std::find(kAccents.begin(), kAccents.end(), accent->rgba());
    return found == kAccents.end() ? -1 : int(found - kAccents.begin()) + 1;
}

double ThemePickerModel::hue() const
{
    const std::optional<QColor> accent = storedAccent();
    if (!accent)
        return kOwnHue;
    // hsvHueF() is a fraction of the circle, or -1 for a colour without a hue. It is read from
    // 8-bit channels, so a slider set to 330 reads back as about 329.85.
    const double hue = accent->hsvHueF();
    return hue < 0 ? 0.0 : hue * 360.0;
}

QColor ThemePickerModel::sliderColor() const
{
    if (const std::optional<QColor> accent = storedAccent())
        return *accent;
    const UiLayout layout = m_settings ? m_settings->layout() : UiLayout();
    return LayoutPalette::forLayout(layout).accent;
}

QVariantList ThemePickerModel::chips() const
{
    const LayoutPalette &own = LayoutPalette::forLayout(m_settings ? m_settings->layout() : UiLayout());
    QVariantList out{chip(kLayoutBackground, QStringLiteral("Layout"), own.bg, own.surface, own.text)};
    for (const BackgroundFamily &family : BackgroundFamily::all())
        out.append(chip(family.name, family.label, family.bg, family.surface, family.text));
    return out;
}

int ThemePickerModel::backgroundIndex() const
{
    // Without settings no chip is selected, while accentIndex() answers 0 in the same case.
    if (!m_settings)
        return -1;
    const QString stored = m_settings->background();
    if (stored == kLayoutBackground)
        return 0;
    const std::vector<BackgroundFamily> &all = BackgroundFamily::all();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].name == stored)
            return int(i) + 1;
    return -1;
}

QString ThemePickerModel::note() const
{
    const UiLayout layout = m_settings ? m_settings->layout() : UiLayout();
    if (layout != UiLayout::glass && layout != UiLayout::mosaic)
        return {};
    return trf(QStringLiteral("{layout} paints its own backdrop, so only the accent changes there."),
               {{QStringLiteral("layout"), brintle::tr(layout.label())}});
}

void ThemePickerModel::store(const QString &key, const QVariant &value)
{
    if (!m_settings)
        return;
    // A refused value is logged and goes no further. Nothing is signalled here, since the bindings
    // follow the settings and not the pick.
    const QString error = m_settings->trySet(key, value);
    if (!error.isEmpty())
        qCWarning(lcThemePicker) << error;
}

void ThemePickerModel::pickAccent(int index)
{
    // The upper bound is inclusive because position 0 comes on top of the table: eight accents
    // make 0 to 8 valid.
    if (index < 0 || index > int(kAccents.size()))
        return;
    // Zero is stored for the layout's own accent. The 64-bit type keeps an opaque colour positive:
    // 0xFFFF3D71 is 4294917489, too large for a signed 32-bit int.
    store(kAccentKey, index == 0 ? qint64(0) : qint64(kAccents[std::size_t(index - 1)]));
}

void ThemePickerModel::moveHue(double hue)
{
    store(kAccentKey, qint64(accentFromHue(hue).rgba()));
}

void ThemePickerModel::pickBackground(int index)
{
    const std::vector<BackgroundFamily> &all = BackgroundFamily::all();
    if (index < 0 || index > int(all.size()))
        return;
    store(kBackgroundKey, index == 0 ? kLayoutBackground : all[std::size_t(index - 1)].name);
}

} // namespace brintle
