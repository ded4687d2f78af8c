#pragma once

#include "services/voice/voice_input.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace brintle {

// Makes the voice input every voice search dialog listens through; SpeechVoiceInput unless
// something is put in its place (tests put a scripted input here).
extern std::function<std::unique_ptr<VoiceInput>()> makeVoiceInput;

// The listening dialog's state: what was heard, why listening failed, and whether it has already
// closed. It starts listening when the dialog opens and ends it when the dialog goes; the first
// `finish` closes it, later ones do nothing. VoiceDialog.qml draws it.
class VoiceDialogModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Voice dialogs are opened by askByVoice")
    Q_PROPERTY(QString heard READ heard NOTIFY heardChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY errorChanged FINAL)
    Q_PROPERTY(bool done READ done NOTIFY finished FINAL)

public:
    // After Done, how long a last result may still arrive.
    static constexpr int kGraceMs = 400;
    static constexpr const char *kUnavailable = "Voice search is not available on this device.";

    explicit VoiceDialogModel(std::unique_ptr<VoiceInput> input, QObject *parent = nullptr);
    ~VoiceDialogModel() override;

    [[nodiscard]] const QString &heard() const { return m_heard; }
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] VoiceInput *input() const { return m_input.get(); }
    void setGraceMs(int ms) { m_grace.setInterval(ms); }

    // The dialog is on screen: listening starts.
    Q_INVOKABLE void begin();
    // "Done": listening stops, and once a last result had its chance the dialog closes with what
    // was heard.
    Q_INVOKABLE void pressDone();
    // Closes the dialog with `text` trimmed (nothing when empty); only the first call counts.
    Q_INVOKABLE void finish(const QString &text);

Q_SIGNALS:
    void heardChanged();
    void errorChanged();
    // Once: the trimmed result, empty for nothing.
    void finished(const QString &text);

private:
    QCoro::Task<> listen();
    QCoro::Task<> stopThenWait();
    void setError(const QString &message);

    std::unique_ptr<VoiceInput> m_input;
    QString m_heard;
    QString m_error;
    bool m_failed = false;
    bool m_done = false;
    bool m_begun = false;
    QTimer m_grace;
};

// Opens the listening dialog over the window of `context` (a click outside does not close it)
// and completes with the recognised text, or nothing. `names` gives the names worth listening for.
QCoro::Task<std::optional<QString>> askByVoice(QQuickItem *context, VoiceInput::NameSource names = {});
QCoro::Task<std::optional<QString>> askByVoice(QQuickItem *context, const QStringList &phrases);

// What owns a voice button: the list its field searches, as the names worth listening for, most
// likely first. The source it gives runs on a worker, so it holds the immutable lists it reads.
class VoiceNames
{
public:
    VoiceNames() = default;
    VoiceNames(const VoiceNames &) = delete;
    VoiceNames &operator=(const VoiceNames &) = delete;
    virtual ~VoiceNames() = default;

    [[nodiscard]] virtual VoiceInput::NameSource voiceNames() const = 0;
};

// The microphone button's behaviour: asks by voice and hands the text over only while the button
// still exists and is shown.
class VoiceAsker : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // `names` gives the names worth listening for as a VoiceNames; null: any words.
    Q_INVOKABLE void ask(QQuickItem *button, QObject *names);
    void ask(QQuickItem *button, VoiceInput::NameSource names);

Q_SIGNALS:
    void heard(const QString &text);
};

} // namespace brintle
