#pragma once

#include "theme.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QVariantAnimation>

class QJSEngine;
class QQmlEngine;

namespace brintle {

// The sizes of the interface's text, lowest first, before the text scale. Every text takes one
// role; a text that must stand out more than the largest takes a multiple of it.
struct TypeScale {
    static constexpr int caption = 12; // small print: counts, badges, times under a title
    static constexpr int label = 13;   // chips, buttons, second lines of rows
    static constexpr int body = 14;    // running text, descriptions, fields
    static constexpr int heading = 16; // row titles, section headings
    static constexpr int title = 22;   // sheet and dialog titles, names on pages
    static constexpr int display = 28; // the largest: heroes, page headlines
};

// The theme the interface draws with, read by every QML control as the singleton Theme:
// the palette, the type scale under the "uiScale" text size, and the spacing.
// A new theme does not jump: the palette moves to it over the animation's duration.
class ActiveTheme : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QColor bg READ bg NOTIFY changed FINAL)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed FINAL)
    Q_PROPERTY(QColor surfaceHi READ surfaceHi NOTIFY changed FINAL)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed FINAL)
    Q_PROPERTY(QColor accent2 READ accent2 NOTIFY changed FINAL)
    Q_PROPERTY(QColor text READ text NOTIFY changed FINAL)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed FINAL)
    Q_PROPERTY(QColor line READ line NOTIFY changed FINAL)
    Q_PROPERTY(bool dark READ dark NOTIFY changed FINAL)
    Q_PROPERTY(bool glass READ glass NOTIFY changed FINAL)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed FINAL)
    Q_PROPERTY(QColor ring READ ring NOTIFY changed FINAL)
    Q_PROPERTY(QColor wash READ wash NOTIFY changed FINAL)
    Q_PROPERTY(QColor focusColor READ focusColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor hoverColor READ hoverColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor navBackground READ navBackground NOTIFY changed FINAL)
    Q_PROPERTY(QColor textFieldFill READ textFieldFill NOTIFY changed FINAL)
    // The navigation bars and the rail.
    Q_PROPERTY(QColor navIndicator READ navIndicator NOTIFY changed FINAL)
    Q_PROPERTY(QColor railBackground READ railBackground NOTIFY changed FINAL)
    Q_PROPERTY(QColor railSelected READ railSelected NOTIFY changed FINAL)
    Q_PROPERTY(QColor railIndicator READ railIndicator NOTIFY changed FINAL)
    Q_PROPERTY(int railIconSize READ railIconSize NOTIFY changed FINAL)
    Q_PROPERTY(int railMinWidth READ railMinWidth NOTIFY changed FINAL)
    Q_PROPERTY(QColor railUnselectedIcon READ railUnselectedIcon NOTIFY changed FINAL)
    Q_PROPERTY(bool tv READ tv NOTIFY changed FINAL)
    // Focus border of buttons and chips: drawn only in TV mode.
    Q_PROPERTY(int focusBorder READ focusBorder NOTIFY changed FINAL)
    Q_PROPERTY(QColor focusBorderColor READ focusBorderColor NOTIFY changed FINAL)
    Q_PROPERTY(int textFieldRadius READ textFieldRadius NOTIFY changed FINAL)
    // Filled buttons: larger in TV mode, the desktop sizes otherwise.
    Q_PROPERTY(int filledLabelPoints READ filledLabelPoints NOTIFY changed FINAL)
    Q_PROPERTY(int filledPaddingH READ filledPaddingH NOTIFY changed FINAL)
    Q_PROPERTY(int filledPaddingV READ filledPaddingV NOTIFY changed FINAL)
    Q_PROPERTY(int filledMinHeight READ filledMinHeight NOTIFY changed FINAL)
    // Unfocused borders of outlined buttons and chips.
    Q_PROPERTY(QColor outlinedBorder READ outlinedBorder NOTIFY changed FINAL)
    Q_PROPERTY(QColor chipBorder READ chipBorder NOTIFY changed FINAL)
    // Tonal buttons: a quiet fill of the accent family.
    Q_PROPERTY(QColor tonalFill READ tonalFill NOTIFY changed FINAL)
    Q_PROPERTY(QColor onTonal READ onTonal NOTIFY changed FINAL)
    // What the type roles are multiplied by: the "uiScale" setting, which the root sets. Scales
    // that are not positive numbers stay at 1.
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged FINAL)
    // The type roles in pixels, text scale applied (see TypeScale).
    Q_PROPERTY(int display READ display NOTIFY textScaleChanged FINAL)
    Q_PROPERTY(int title READ title NOTIFY textScaleChanged FINAL)
    Q_PROPERTY(int heading READ heading NOTIFY textScaleChanged FINAL)
    Q_PROPERTY(int body READ body NOTIFY textScaleChanged FINAL)
    Q_PROPERTY(int label READ label NOTIFY textScaleChanged FINAL)
    Q_PROPERTY(int caption READ caption NOTIFY textScaleChanged FINAL)
    // Spacing steps between and around pieces, smallest first; not scaled.
    Q_PROPERTY(int spaceXs READ spaceXs CONSTANT FINAL)
    Q_PROPERTY(int spaceS READ spaceS CONSTANT FINAL)
    Q_PROPERTY(int spaceM READ spaceM CONSTANT FINAL)
    Q_PROPERTY(int spaceL READ spaceL CONSTANT FINAL)
    Q_PROPERTY(int spaceXl READ spaceXl CONSTANT FINAL)
    // Fixed colours that do not follow the layout's palette. The player and what lies over video
    // keep one dark look of their own: its surface, accent, soft and muted text, switch track.
    Q_PROPERTY(QColor mediaSurface READ mediaSurface CONSTANT FINAL)
    Q_PROPERTY(QColor mediaAccent READ mediaAccent CONSTANT FINAL)
    Q_PROPERTY(QColor mediaText READ mediaText CONSTANT FINAL)
    Q_PROPERTY(QColor mediaMuted READ mediaMuted CONSTANT FINAL)
    Q_PROPERTY(QColor mediaTrack READ mediaTrack CONSTANT FINAL)
    // Text over pictures and video, and the shades laid under it.
    Q_PROPERTY(QColor overMedia READ overMedia CONSTANT FINAL)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT FINAL)
    Q_PROPERTY(QColor scrimStrong READ scrimStrong CONSTANT FINAL)
    // Signals: on air now, a warning, an error.
    Q_PROPERTY(QColor live READ live CONSTANT FINAL)
    Q_PROPERTY(QColor warning READ warning CONSTANT FINAL)
    Q_PROPERTY(QColor error READ error CONSTANT FINAL)
    // The far end of the feature hero's accent gradient.
    Q_PROPERTY(QColor heroDeep READ heroDeep CONSTANT FINAL)
    // The panel that stands in for a part that failed to build, readable whatever the palette.
    Q_PROPERTY(QColor failedPanel READ failedPanel CONSTANT FINAL)

public:
    static constexpr int kAnimationMs = 200;

    [[nodiscard]] static ActiveTheme *instance();
    static ActiveTheme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Moves to the theme; at once when the animation duration is zero.
    void apply(const AppTheme &theme);
    void setAnimationDuration(int ms) { m_animation.setDuration(ms); }

    [[nodiscard]] const AppTheme &theme() const { return m_target; }
    // The palette drawn right now (between two themes while a change animates).
    [[nodiscard]] const LayoutPalette &palette() const { return m_current; }

    [[nodiscard]] QColor bg() const { return m_current.bg; }
    [[nodiscard]] QColor surface() const { return m_current.surface; }
    [[nodiscard]] QColor surfaceHi() const { return m_current.surfaceHi; }
    [[nodiscard]] QColor accent() const { return m_current.accent; }
    [[nodiscard]] QColor accent2() const { return m_current.accent2; }
    [[nodiscard]] QColor text() const { return m_current.text; }
    [[nodiscard]] QColor muted() const { return m_current.muted; }
    [[nodiscard]] QColor line() const { return m_current.line; }
    [[nodiscard]] bool dark() const { return m_current.isDark(); }
    [[nodiscard]] bool glass() const { return m_current.glass; }
    [[nodiscard]] QColor onAccent() const { return m_current.onAccent(); }
    [[nodiscard]] QColor ring() const { return m_current.ring(); }
    [[nodiscard]] QColor wash() const { return m_current.wash(); }
    [[nodiscard]] QColor focusColor() const { return withOpacity(m_current.accent, 0.28); }
    [[nodiscard]] QColor hoverColor() const { return withOpacity(m_current.accent, 0.10); }
    [[nodiscard]] QColor navBackground() const
    {
        return m_current.glass ? withOpacity(m_current.text, 0.12) : m_current.surface;
    }
    [[nodiscard]] QColor textFieldFill() const { return m_current.surfaceHi; }
    [[nodiscard]] QColor navIndicator() const { return m_target.navIndicator; }
    [[nodiscard]] QColor railBackground() const { return m_target.railBackground; }
    [[nodiscard]] QColor railSelected() const { return m_target.railSelected; }
    [[nodiscard]] QColor railIndicator() const { return m_target.railIndicator; }
    [[nodiscard]] int railIconSize() const { return m_target.railIconSize.value_or(24); }
    [[nodiscard]] int railMinWidth() const { return m_target.railMinWidth.value_or(80); }
    [[nodiscard]] QColor railUnselectedIcon() const { return m_target.railUnselectedIcon.value_or(m_current.muted); }
    [[nodiscard]] bool tv() const { return m_target.tv; }
    [[nodiscard]] int focusBorder() const { return m_target.tvControls ? m_target.tvControls->focusBorder : 0; }
    [[nodiscard]] QColor focusBorderColor() const { return m_current.ring(); }
    [[nodiscard]] int textFieldRadius() const { return m_target.textFieldRadius; }
    [[nodiscard]] int filledLabelPoints() const { return controls().filledLabelPoints; }
    [[nodiscard]] int filledPaddingH() const { return controls().filledPaddingH; }
    [[nodiscard]] int filledPaddingV() const { return controls().filledPaddingV; }
    [[nodiscard]] int filledMinHeight() const { return controls().filledMinHeight; }
    [[nodiscard]] QColor outlinedBorder() const
    {
        return m_target.tvControls ? withOpacity(m_current.text, 0.38) : m_current.line;
    }
    [[nodiscard]] QColor chipBorder() const
    {
        return m_target.tvControls ? withOpacity(m_current.text, 0.24) : m_current.line;
    }
    [[nodiscard]] QColor tonalFill() const
    {
        return m_current.isDark() ? withOpacity(m_current.accent, 0.24) : m_current.surfaceHi;
    }
    [[nodiscard]] QColor onTonal() const { return m_current.text; }

    [[nodiscard]] double textScale() const { return m_textScale; }
    void setTextScale(double scale);
    [[nodiscard]] int display() const { return scaled(TypeScale::display); }
    [[nodiscard]] int title() const { return scaled(TypeScale::title); }
    [[nodiscard]] int heading() const { return scaled(TypeScale::heading); }
    [[nodiscard]] int body() const { return scaled(TypeScale::body); }
    [[nodiscard]] int label() const { return scaled(TypeScale::label); }
    [[nodiscard]] int caption() const { return scaled(TypeScale::caption); }
    [[nodiscard]] static int spaceXs() { return 4; }
    [[nodiscard]] static int spaceS() { return 8; }
    [[nodiscard]] static int spaceM() { return 12; }
    [[nodiscard]] static int spaceL() { return 16; }
    [[nodiscard]] static int spaceXl() { return 24; }
    [[nodiscard]] static QColor mediaSurface() { return QColor(0x15, 0x15, 0x1f); }
    [[nodiscard]] static QColor mediaAccent() { return QColor(0xff, 0x3d, 0x71); }
    [[nodiscard]] static QColor mediaText() { return QColor(0xc8, 0xc8, 0xd4); }
    [[nodiscard]] static QColor mediaMuted() { return QColor(0x8c, 0x8c, 0xa1); }
    [[nodiscard]] static QColor mediaTrack() { return QColor(0x4d, 0x4d, 0x5c); }
    [[nodiscard]] static QColor overMedia() { return QColor(Qt::white); }
    [[nodiscard]] static QColor scrim() { return QColor(0, 0, 0, 0x99); }
    [[nodiscard]] static QColor scrimStrong() { return QColor(0, 0, 0, 0xcc); }
    [[nodiscard]] static QColor live() { return QColor(0xe5, 0x39, 0x35); }
    [[nodiscard]] static QColor warning() { return QColor(0xff, 0xb0, 0x2e); }
    [[nodiscard]] static QColor error() { return QColor(0xff, 0x52, 0x52); }
    [[nodiscard]] static QColor heroDeep() { return QColor(0x3b, 0x10, 0x55); }
    [[nodiscard]] static QColor failedPanel() { return QColor(0x14, 0x16, 0x1d); }

Q_SIGNALS:
    void changed();
    void textScaleChanged();

private:
    ActiveTheme();

    [[nodiscard]] int scaled(int size) const { return qRound(size * m_textScale); }

    // The theme's TV sizes, or the desktop's outside TV mode.
    [[nodiscard]] AppTheme::TvControls controls() const;

    AppTheme m_target;
    LayoutPalette m_from;
    LayoutPalette m_current;
    QVariantAnimation m_animation;
    double m_textScale = 1.0;
};

} // namespace brintle
