#include "controls/focus_trace.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace brintle {

namespace {

QString labelOf(const QQuickItem *item)
{
    const QVariant label = item->property("label");
    if (label.typeId() == QMetaType::QString)
        return label.toString();
    // Buttons name themselves by their text; a text input's text is what was typed.
    if (item->inherits("QQuickAbstractButton"))
        return item->property("text").toString();
    return {};
}

} // namespace

QString FocusTrace::describe(const QQuickItem *item)
{
    if (!item)
        return {};
    QStringList names;
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        // The pages the routing opens go by their page name.
        const QString name = p->objectName().isEmpty() ? p->property("page").toString() : p->objectName();
        if (!name.isEmpty())
            names.prepend(name);
    }
    QString text = names.join(QLatin1Char('/'));
    const QString label = labelOf(item);
    if (!label.isEmpty())
        text += QStringLiteral(" [") + label + QLatin1Char(']');
    return text;
}

void FocusTrace::attach(QQuickWindow *window)
{
    static constexpr const char *kAttached = "brintleFocusTrace";
    if (!window || !qEnvironmentVariableIsSet("BRINTLE_FOCUS_TRACE") || window->property(kAttached).toBool())
        return;
    window->setProperty(kAttached, true);
    // Two cells of one guide row can read the same: a move between them is still a line.
    struct Last {
        QPointer<QQuickItem> item;
        QString text;
    };
    auto last = std::make_shared<Last>();
    QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, [window, last] {
        QQuickItem *item = window->activeFocusItem();
        const QString now = describe(item);
        if (item == last->item && now == last->text)
            return;
        *last = {item, now};
        const QByteArray line = QByteArrayLiteral("brintle focus: ") + now.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    });
}

} // namespace brintle
