/*
 * Turns an icon name into the text that draws it, by laying the name out in the icon font and
 * checking that it comes out as a single glyph. glyph() tries the name, then its iconBaseName(),
 * and keeps the outcome in m_resolved, empty ones included, so an unknown name is warned about
 * once.
 */
#include "controls/icon_font.h"

#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QTextLayout>

#include <array>

Q_LOGGING_CATEGORY(lcIcons, "brintle.controls.icons")

namespace brintle {

QString iconBaseName(const QString &name)
{
    static const std::array<QLatin1StringView, 3> styles{QLatin1StringView("_outlined"), QLatin1StringView("_rounded"),
                                                         QLatin1StringView("_sharp")};
    for (const QLatin1StringView style : styles) {
        // The strict size test keeps a bare suffix whole: "home_outlined" is 13 characters less 9
        // and gives "home", while "_sharp" stays as it is.
        if (name.endsWith(style) && name.size() > style.size())
            return name.left(name.size() - style.size());
    }
    return name;
}

IconFont *IconFont::instance()
{
    static auto *font = new IconFont; // lives as long as the process, like the QML engines
    return font;
}

IconFont *IconFont::create(QQmlEngine *, QJSEngine *)
{
    IconFont *font = instance();
    // Without this the QML engine would own the shared instance and delete it on teardown.
    QJSEngine::setObjectOwnership(font, QJSEngine::CppOwnership);
    return font;
}

bool IconFont::hasGlyph(const QString &name) const
{
    if (name.isEmpty())
        return false;
    QFont font(family());
    font.setPixelSize(24);
    // Qt silently substitutes another font when this one is not installed.
    if (QFontInfo(font).family() != family())
        return false;
    // A name the font knows is one ligature glyph.
    QTextLayout layout(name, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs) {
        if (run.rawFont().familyName() != family())
            return false;
        // Index 0 is the missing glyph; counting it as 2 stops a lone one from passing as a
        // ligature.
        for (const quint32 index : run.glyphIndexes())
            glyphs += index != 0 ? 1 : 2;
    }
    return glyphs == 1;
}

QString IconFont::glyph(const QString &name)
{
    if (name.isEmpty())
        return {};
    const auto known = m_resolved.constFind(name);
    if (known != m_resolved.cend())
        return known.value();
    QString resolved;
    if (hasGlyph(name))
        resolved = name;
    else if (const QString base = iconBaseName(name); base != name && hasGlyph(base))
        resolved = base;
    else
        qCWarning(lcIcons) << "no icon named" << name;
    m_resolved.insert(name, resolved);
    return resolved;
}

} // namespace brintle
