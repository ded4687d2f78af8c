/*
 * Runs a voice search from the button to the recognised text. VoiceAsker starts askByVoice, which
 * gives a voice input to a dialog model and waits for the popup's answer. The model closes once,
 * through finish(), on a final result or when the grace time after Done runs out. Callbacks and
 * coroutines can outlast the objects they serve, so they hold QPointers and check them after each
 * wait.
 */
#include "widgets/voice_search.h"

#include "controls/popup_layer.h"
#include "services/diagnostics/detach.h"

#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

#include <utility>

namespace brintle {

std::function<std::unique_ptr<VoiceInput>()> makeVoiceInput = [] {
    return std::unique_ptr<VoiceInput>(std::make_unique<SpeechVoiceInput>());
};

VoiceDialogModel::VoiceDialogModel(std::unique_ptr<VoiceInput> input, QObject *parent)
    : QObject(parent), m_input(std::move(input))
{
    m_grace.setSingleShot(true);
    m_grace.setInterval(kGraceMs);
    // With no final result in time, the last text heard is used, even if it was only an interim
    // one.
    connect(&m_grace, &QTimer::timeout, this, [this] { finish(m_heard); });
}

VoiceDialogModel::~VoiceDialogModel()
{
    if (m_input && m_begun)
        detach(m_input->cancel(), QStringLiteral("voice cancel"));
}

void VoiceDialogModel::begin()
{
    if (m_begun || m_done || !m_input)
        return;
    m_begun = true;
    detach(listen(), QStringLiteral("voice listening"));
}

QCoro::Task<> VoiceDialogModel::listen()
{
    const QPointer<VoiceDialogModel> self(this);
    auto starting = m_input->start(
        [self](const QString &message) {
            if (self && !self->m_done)
                self->setError(message);
        },
        [self](const QString &text, bool final) {
            if (!self || self->m_done)
                return;
            if (text != self->m_heard) {
                self->m_heard = text;
                Q_EMIT self->heardChanged();
            }
            if (final)
                self->finish(text);
        });
    const bool started = co_await std::move(starting);
    // An input that reported its own reason has already set m_failed; the general message must not
    // replace it.
    if (!started && self && !self->m_done && !self->m_failed)
        self->setError(QString::fromLatin1(kUnavailable));
}

void VoiceDialogModel::pressDone()
{
    // Starting a running timer again would put off the closing, so a press during the grace time
    // is ignored.
    if (m_done || m_grace.isActive())
        return;
    detach(stopThenWait(), QStringLiteral("voice done"));
}

QCoro::Task<> VoiceDialogModel::stopThenWait()
{
    const QPointer<VoiceDialogModel> self(this);
    if (m_input && m_begun) {
        auto stopping = m_input->stop();
        co_await std::move(stopping);
    }
    // The grace time counts from the end of stop(), not from the press. A final result that came
    // in during the stop has already closed the model.
    if (self && !self->m_done)
        self->m_grace.start();
}

void VoiceDialogModel::finish(const QString &text)
{
    if (m_done)
        return;
    // Set before the signal, so a handler that calls finish() again has no effect.
    m_done = true;
    m_grace.stop();
    Q_EMIT finished(text.trimmed());
}

// Leaves m_done unset: the dialog stays open to show the message.
void VoiceDialogModel::setError(const QString &message)
{
    m_failed = true;
    m_error = message;
    Q_EMIT errorChanged();
}

QCoro::Task<std::optional<QString>> askByVoice(QQuickItem *context, const QStringList &phrases)
{
    // The list is captured by copy because the source may be called after the caller's list is
    // gone.
    return askByVoice(
        context, phrases.isEmpty() ? VoiceInput::NameSource() : VoiceInput::NameSource([phrases] { return phrases; }));
}

QCoro::Task<std::optional<QString>> askByVoice(QQuickItem *context, VoiceInput::NameSource names)
{
    std::unique_ptr<VoiceInput> input = makeVoiceInput ? makeVoiceInput() : nullptr;
    if (!input)
        co_return std::nullopt;
    input->setNames(std::move(names));
    auto model = std::make_unique<VoiceDialogModel>(std::move(input));
    QVariantMap properties;
    properties.insert(QStringLiteral("voice"), QVariant::fromValue(static_cast<QObject *>(model.get())));
    const QVariant answer = co_await openPopup(context, Popup::Kind::Voice, std::move(properties), std::move(model));
    // An empty answer counts as none, so callers that get a text get a non-empty one.
    if (answer.typeId() != QMetaType::QString || answer.toString().isEmpty())
        co_return std::nullopt;
    co_return answer.toString();
}

void VoiceAsker::ask(QQuickItem *button, QObject *names)
{
    // A cross cast, since VoiceNames is not a QObject; null or an unrelated object gives an empty
    // source.
    const auto *owner = dynamic_cast<const VoiceNames *>(names);
    ask(button, owner ? owner->voiceNames() : VoiceInput::NameSource());
}

void VoiceAsker::ask(QQuickItem *button, VoiceInput::NameSource names)
{
    const QPointer<VoiceAsker> self(this);
    const QPointer<QQuickItem> shown(button);
    // The lambda takes parameters instead of captures: parameters are kept in the coroutine's
    // frame, while captures would die with the temporary lambda at the first wait.
    detach(
        [](QPointer<VoiceAsker> self, QPointer<QQuickItem> shown, VoiceInput::NameSource names) -> QCoro::Task<> {
            auto asking = askByVoice(shown, std::move(names));
            const std::optional<QString> text = co_await std::move(asking);
            if (text && self && shown && shown->window() && shown->isVisible())
                Q_EMIT self->heard(*text);
        }(self, shown, std::move(names)),
        QStringLiteral("voice search"));
}

} // namespace brintle
