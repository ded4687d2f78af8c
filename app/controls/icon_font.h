#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace brintle {

// The name of the glyph an icon name falls back to: the icon font has one style, so a
// style's suffix ("_outlined", "_rounded", "_sharp") is dropped.
[[nodiscard]] QString iconBaseName(const QString &name);

// The icon font (Debian's material design icon font), whose glyphs are named by ligatures:
// the text "home" is drawn as the home glyph. Icon.qml draws with it.
class IconFont : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT FINAL)

public:
    [[nodiscard]] static IconFont *instance();
    static IconFont *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] static QString family() { return QStringLiteral("Material Icons"); }
    // The text to draw for `name`: the name itself when the font has it, else its base name
    // when the font has that, else nothing (an unknown name draws nothing, not its letters).
    Q_INVOKABLE QString glyph(const QString &name);
    [[nodiscard]] bool hasGlyph(const QString &name) const;

private:
    IconFont() = default;

    QHash<QString, QString> m_resolved;
};

} // namespace brintle
