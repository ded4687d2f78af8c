#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class SettingsState;

// The pixel size of a subtitle line: the setting "subSize" times a player's factor, rounded and
// kept within minPixels…maxPixels.
[[nodiscard]] int subtitlePixels(double size, double factor, int minPixels, int maxPixels);
// An ARGB setting value (alpha, red, green, blue bytes from high to low) as a colour.
[[nodiscard]] QColor argbColor(qint64 argb);

// How a player draws the engine's subtitle line, from the subtitle settings: size, weight,
// colour and the box behind it (black at 0xAA alpha, or none).
class SubtitleLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double size MEMBER m_size NOTIFY changed FINAL)
    Q_PROPERTY(double sizeFactor MEMBER m_factor NOTIFY changed FINAL)
    Q_PROPERTY(int minPixels MEMBER m_minPixels NOTIFY changed FINAL)
    Q_PROPERTY(int maxPixels MEMBER m_maxPixels NOTIFY changed FINAL)
    Q_PROPERTY(double argb MEMBER m_argb NOTIFY changed FINAL)
    // Size, colour, bold and box come from these settings and follow their changes; none: the
    // values set here.
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY changed FINAL)
    Q_PROPERTY(bool bold MEMBER m_bold NOTIFY changed FINAL)
    Q_PROPERTY(bool background MEMBER m_background NOTIFY changed FINAL)
    Q_PROPERTY(int pixelSize READ pixelSize NOTIFY changed FINAL)
    Q_PROPERTY(int weight READ weight NOTIFY changed FINAL)
    Q_PROPERTY(QColor color READ color NOTIFY changed FINAL)
    Q_PROPERTY(QColor boxColor READ boxColor NOTIFY changed FINAL)

public:
    explicit SubtitleLook(QObject *parent = nullptr);

    [[nodiscard]] int pixelSize() const { return subtitlePixels(m_size, m_factor, m_minPixels, m_maxPixels); }
    [[nodiscard]] int weight() const { return m_bold ? 700 : 400; }
    [[nodiscard]] QColor color() const { return argbColor(static_cast<qint64>(m_argb)); }
    [[nodiscard]] SettingsState *settings() const;
    void setSettings(SettingsState *settings);
    [[nodiscard]] QColor boxColor() const;

Q_SIGNALS:
    void changed();

private:
    void readSettings();

    QPointer<SettingsState> m_settings;
    QMetaObject::Connection m_settingsWatch;
    double m_size = 36;
    double m_factor = 1;
    int m_minPixels = 1;
    int m_maxPixels = 200;
    double m_argb = 0xFFFFFFFF; // exact in a double; QML has no 64-bit integers
    bool m_bold = false;
    bool m_background = true;
};

} // namespace brintle
