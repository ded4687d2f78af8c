/*
 * Lets QML tests set the theme, TV mode and language, send held keys to a window, and run the C++
 * confirm dialog and toast. The theme calls act on shared instances, so a setting lasts beyond the
 * fixture until another use or reset. confirm returns at once and leaves a detached coroutine
 * waiting for the dialog; the test watches finished and then reads answer.
 */
#include "control_fixtures.h"

#include "active_theme.h"
#include "controls/confirm_dialog.h"
#include "controls/toast.h"
#include "controls/tv.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

using namespace brintle;

void ThemeFixture::use(const QString &layout, bool tv, const QColor &accent)
{
    ActiveTheme::instance()->setAnimationDuration(0);
    ActiveTheme::instance()->apply(Kelm::theme(accent.isValid() ? std::optional(accent) : std::nullopt,
                                               QStringLiteral("layout"), UiLayout::fromKey(layout), tv));
    TvScope::instance()->setTv(tv);
}

void ThemeFixture::useLanguage(const QString &code)
{
    (void)L10n::use(code);
}

void KeyFixture::hold(QQuickItem *item, int key, int repeats)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return;
    // Sends repeats + 1 presses: with repeats 2, one plain press and two marked as auto-repeat,
    // then a single release. Zero makes a click.
    for (int i = 0; i <= repeats; ++i) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), i > 0);
        QCoreApplication::sendEvent(window, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

void PopupFixture::confirm(QQuickItem *context, const QString &title, const QString &message, const QString &action)
{
    // Cleared before the dialog opens, so a second run is not taken for finished on the first
    // one's answer.
    m_finished = false;
    m_answer = false;
    Q_EMIT finishedChanged();
    auto run = [](QPointer<PopupFixture> self, QQuickItem *context, QString title, QString message,
                  QString action) -> QCoro::Task<> {
        const bool answer = co_await confirmDialog(context, title, message, action);
        if (!self)
            co_return;
        self->m_answer = answer;
        self->m_finished = true;
        Q_EMIT self->finishedChanged();
    };
    detach(run(this, context, title, message, action), QStringLiteral("confirm dialog in a test"));
}

void PopupFixture::toast(QQuickItem *context, const QString &text)
{
    brintle::toast(context, text);
}
