/*
 * Keeps at most one notice per window: a table maps each window to its host, and toast() finds the
 * host through the asking item. show() replaces the text and restarts the timer; hide() ends the
 * notice when the timer fires, when the asking item dies or changes window, or when the host
 * leaves its window. A host is listed while it is in a window's scene.
 */
#include "controls/toast.h"

#include <QHash>
#include <QLoggingCategory>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcToast, "brintle.controls.toast")

namespace brintle {

namespace {

QHash<const QQuickWindow *, QPointer<ToastHost>> &hosts()
{
    static QHash<const QQuickWindow *, QPointer<ToastHost>> byWindow;
    return byWindow;
}

} // namespace

ToastHost::ToastHost(QQuickItem *parent) : QQuickItem(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDefaultDurationMs);
    connect(&m_timer, &QTimer::timeout, this, &ToastHost::hide);
}

ToastHost::~ToastHost()
{
    forget();
    hosts().removeIf([this](const auto &entry) { return entry.value() == this || !entry.value(); });
}

void ToastHost::setDurationMs(int ms)
{
    if (ms == m_timer.interval())
        return;
    m_timer.setInterval(ms);
    Q_EMIT durationMsChanged();
}

ToastHost *ToastHost::of(const QQuickItem *context)
{
    QQuickWindow *window = context ? context->window() : nullptr;
    return window ? hosts().value(window) : nullptr;
}

void ToastHost::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // Clearing first keeps a host that moves between windows from staying listed under the old
    // one.
    hosts().removeIf([this](const auto &entry) { return entry.value() == this || !entry.value(); });
    if (value.window)
        hosts().insert(value.window, this);
    else
        hide();
}

void ToastHost::show(QQuickItem *context, const QString &text)
{
    // The owner of the previous notice must no longer be able to hide this one.
    forget();
    m_owner = context;
    if (context) {
        m_ownerGone = connect(context, &QObject::destroyed, this, &ToastHost::hide);
        // An item taken out of its window reports null here, which also differs from the host's
        // window and hides the notice.
        m_ownerMoved = connect(context, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
            if (window != this->window())
                hide();
        });
    }
    m_text = text;
    m_shown = true;
    ++m_serial;
    m_timer.start();
    Q_EMIT changed();
}

void ToastHost::hide()
{
    forget();
    m_timer.stop();
    if (!m_shown)
        return;
    // The text is left in place; only the shown flag ends the notice.
    m_shown = false;
    Q_EMIT changed();
}

void ToastHost::forget()
{
    disconnect(m_ownerGone);
    disconnect(m_ownerMoved);
    m_owner = nullptr;
}

void toast(QQuickItem *context, const QString &text)
{
    ToastHost *host = ToastHost::of(context);
    if (!host) {
        qCDebug(lcToast) << "no place for notices here; dropped";
        return;
    }
    host->show(context, text);
}

} // namespace brintle
