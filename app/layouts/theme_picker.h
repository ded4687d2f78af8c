#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <array>
#include <optional>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class SettingsState;

// The accent of a hue in degrees (held in 0..360): saturation 0.78, full value and opacity, each
// channel taken to the nearest 8-bit step.
[[nodiscard]] QColor accentFromHue(double hue);

// The behaviour of the theme picker: the accent swatches (the layout's own first), the hue slider
// and the background chips (the layout's own first), read from the settings whenever they change
// and written at once. The lists change only with the language or the layout, so a swatch or a
// chip keeps the focus while the user picks; what is selected is a number of its own.
class ThemePickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    // Maps of `color`, `own` (the layout's own accent, drawn as a sparkle), `label` (what a
    // screen reader says; the selected one's check needs none) and `check`, the colour of the
    // check that marks the selected swatch.
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY textsChanged FINAL)
    // The selected swatch; -1 when the stored accent is none of them.
    Q_PROPERTY(int accentIndex READ accentIndex NOTIFY changed FINAL)
    Q_PROPERTY(double hue READ hue NOTIFY changed FINAL)
    Q_PROPERTY(QColor sliderColor READ sliderColor NOTIFY changed FINAL)
    // Maps of `key`, `label`, `spoken` and the preview's `bg`, `surface` and `text`.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged FINAL)
    // The selected chip; -1 for a stored background the table does not know.
    Q_PROPERTY(int backgroundIndex READ backgroundIndex NOTIFY changed FINAL)
    // Under the chips on a layout that paints its own backdrop; empty elsewhere.
    Q_PROPERTY(QString note READ note NOTIFY chipsChanged FINAL)

public:
    // The accents offered after the layout's own, in order.
    static constexpr std::array<QRgb, 8> kAccents{0xFFFF3D71, 0xFFFF6A3D, 0xFFFFB02E, 0xFF2FBF8F,
                                                  0xFF14B8A6, 0xFF4C8DFF, 0xFF7D6DFF, 0xFFD946EF};
    // Where the slider stands while the layout's own accent is in use.
    static constexpr double kOwnHue = 330;

    explicit ThemePickerModel(QObject *parent = nullptr);

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);

    [[nodiscard]] QVariantList swatches() const;
    [[nodiscard]] int accentIndex() const;
    // The hue of the stored accent; 0 for one without a hue (grey, white).
    [[nodiscard]] double hue() const;
    // The chosen accent, else the layout's own.
    [[nodiscard]] QColor sliderColor() const;
    [[nodiscard]] QVariantList chips() const;
    [[nodiscard]] int backgroundIndex() const;
    [[nodiscard]] QString note() const;

    // The swatch at `index`: its colour, or the layout's own for the first.
    Q_INVOKABLE void pickAccent(int index);
    // Any hue gives an accent of its own, which may match no swatch.
    Q_INVOKABLE void moveHue(double hue);
    Q_INVOKABLE void pickBackground(int index);

Q_SIGNALS:
    void settingsChanged();
    void changed();
    void textsChanged();
    void chipsChanged();

private:
    [[nodiscard]] std::optional<QColor> storedAccent() const;
    void store(const QString &key, const QVariant &value);
    void follow();

    QPointer<SettingsState> m_settings;
    QMetaObject::Connection m_watch;
    QString m_shownLayout;
};

} // namespace brintle
