#pragma once

#include "services/voice/audio_feed.h"
#include "services/voice/speech_grammar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace brintle {

// What the voice search dialog listens through. Callbacks arrive on the interface thread;
// errors arrive as finished English sentences for the user.
class VoiceInput
{
public:
    using OnError = std::function<void(const QString &message)>;
    using OnResult = std::function<void(const QString &words, bool final)>;

    VoiceInput() = default;
    VoiceInput(const VoiceInput &) = delete;
    VoiceInput &operator=(const VoiceInput &) = delete;
    virtual ~VoiceInput() = default;

    // The names worth listening for (those of the list the user searches); empty: any words.
    virtual void setPhrases(const QStringList &phrases) { (void)phrases; }
    // True when listening began.
    virtual QCoro::Task<bool> start(OnError onError, OnResult onResult) = 0;
    // Ends listening; what was heard so far comes as the final result.
    virtual QCoro::Task<> stop() = 0;
    // Ends listening without a result.
    virtual QCoro::Task<> cancel() = 0;
};

// The recogniser's error codes as the user reads them.
[[nodiscard]] QString explainSpeechError(const QString &code);

// Offline recognition with PocketSphinx: speech never leaves the machine. Against a grammar of
// the given names when any of them can be spoken from the dictionary, else the generic model.
class SpeechVoiceInput : public QObject, public VoiceInput
{
    Q_OBJECT

public:
    struct Options {
        // Nothing heard for this long ends listening: with the words so far, or as not heard.
        std::chrono::milliseconds pauseLimit{2000};
        // Listening ends after this long in all, with what was heard.
        std::chrono::milliseconds listenLimit{12000};
        // The acoustic model, dictionary and generic language model.
        QString modelDir = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
        int grammarCap = kGrammarCap;
        // The microphone by default.
        std::function<std::unique_ptr<AudioFeed>()> feed;
    };

    static constexpr const char *kNotAvailable = "Voice search is not available on this device.";
    static constexpr const char *kNoMicrophone =
        "Voice search is not available on this device, or the microphone is not allowed.";

    SpeechVoiceInput();
    explicit SpeechVoiceInput(Options options);
    ~SpeechVoiceInput() override;

    void setPhrases(const QStringList &phrases) override { m_phrases = phrases; }
    QCoro::Task<bool> start(OnError onError, OnResult onResult) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> cancel() override;

    [[nodiscard]] bool listening() const { return m_listening; }
    // The names the last start listened for; none with the generic model.
    [[nodiscard]] const QStringList &grammarNames() const { return m_grammarNames; }

private:
    void heard(const QByteArray &pcm);
    // Ends the utterance: the final words, or "error_no_match" when there are none.
    void conclude();
    void fail(const QString &code);
    void end();
    [[nodiscard]] QString shown(const char *hypothesis) const;
    [[nodiscard]] qint64 ms(qint64 samples) const { return samples * 1000 / AudioFeed::kRate; }

    Options m_options;
    QStringList m_phrases;
    QHash<QString, QString> m_names;
    OnError m_onError;
    OnResult m_onResult;
    std::unique_ptr<AudioFeed> m_feed;
    bool m_listening = false;
    bool m_spoke = false;
    qint64 m_samples = 0;
    qint64 m_lastSpeech = 0;
    QString m_partial;
    QStringList m_grammarNames;
};

} // namespace brintle
