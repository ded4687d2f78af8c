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
    // The names worth listening for, most likely first. Called on a worker: it must read only
    // what it holds (immutable lists, copies).
    using NameSource = std::function<QStringList()>;

    VoiceInput() = default;
    VoiceInput(const VoiceInput &) = delete;
    VoiceInput &operator=(const VoiceInput &) = delete;
    virtual ~VoiceInput() = default;

    // The names of the list the user searches; none: any words.
    virtual void setNames(NameSource names) = 0;
    void setPhrases(const QStringList &phrases)
    {
        setNames(phrases.isEmpty() ? NameSource() : NameSource([phrases] { return phrases; }));
    }
    // True when listening began.
    virtual QCoro::Task<bool> start(OnError onError, OnResult onResult) = 0;
    // Ends listening; what was heard so far comes as the final result.
    virtual QCoro::Task<> stop() = 0;
    // Ends listening without a result.
    virtual QCoro::Task<> cancel() = 0;
};

// The recogniser's error codes as the user reads them.
[[nodiscard]] QString explainSpeechError(const QString &code);

struct VoiceSession;

// Offline recognition with PocketSphinx: speech never leaves the machine. It listens against a
// grammar of the likeliest names; when the grammar cannot hold them all, the generic model hears
// the same speech beside it, and its words count where the grammar heard no name. With no names,
// or none the dictionary can spell, the generic model alone. Decoding and building the
// grammar run on worker threads (a grammar is kept until the names change); the interface thread
// only hands the audio over.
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

    // What the last utterance took, for the benchmark: from the moment both hearings had decoded
    // all the speech to the final words, and the audio heard until listening ended.
    struct Timing {
        std::chrono::microseconds tail{0};
        std::chrono::milliseconds audio{0};
        // The generic model's words were taken over the grammar's.
        bool freeWords = false;
    };

    static constexpr const char *kNotAvailable = "Voice search is not available on this device.";
    static constexpr const char *kNoMicrophone =
        "Voice search is not available on this device, or the microphone is not allowed.";

    SpeechVoiceInput();
    explicit SpeechVoiceInput(Options options);
    ~SpeechVoiceInput() override;

    void setNames(NameSource names) override { m_names = std::move(names); }
    QCoro::Task<bool> start(OnError onError, OnResult onResult) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> cancel() override;

    [[nodiscard]] bool listening() const { return m_session != nullptr; }
    // The names the last start listened for, once its grammar was ready; none with the generic model.
    [[nodiscard]] const QStringList &grammarNames() const { return m_grammarNames; }
    [[nodiscard]] const Timing &timing() const { return m_timing; }

private:
    friend struct VoiceSession;

    void end();

    Options m_options;
    NameSource m_names;
    OnError m_onError;
    OnResult m_onResult;
    std::shared_ptr<VoiceSession> m_session;
    std::unique_ptr<AudioFeed> m_feed;
    QStringList m_grammarNames;
    Timing m_timing;
};

} // namespace brintle
