#include "services/voice/voice_input.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <pocketsphinx.h>

#include <map>

namespace brintle {

QString explainSpeechError(const QString &code)
{
    if (code == u"error_no_match" || code == u"error_speech_timeout")
        return QStringLiteral("Nothing was heard. Try again.");
    if (code == u"error_permission")
        return QStringLiteral("Allow the microphone for Brintle to use voice search.");
    if (code == u"error_network" || code == u"error_network_timeout")
        return QStringLiteral("Voice search needs an internet connection.");
    return QStringLiteral("Voice search stopped (") + code + QStringLiteral(").");
}

namespace {

// The decoder with its models loaded, one per model folder for the whole process: loading takes
// about a second, listening only switches its search. One input listens at a time; a later start
// takes it over.
struct Recogniser {
    ps_decoder_t *decoder = nullptr;
    QString generic;
    QPointer<SpeechVoiceInput> owner;

    Recogniser() = default;
    Recogniser(const Recogniser &) = delete;
    Recogniser &operator=(const Recogniser &) = delete;
    ~Recogniser()
    {
        if (decoder)
            ps_free(decoder);
    }
};

Recogniser *recogniserFor(const QString &modelDir)
{
    static std::map<QString, std::unique_ptr<Recogniser>> all;
    auto &slot = all[modelDir];
    if (slot)
        return slot->decoder ? slot.get() : nullptr;
    slot = std::make_unique<Recogniser>();
    const QDir dir(modelDir);
    const QByteArray hmm = dir.filePath(QStringLiteral("en-us")).toLocal8Bit();
    const QByteArray lm = dir.filePath(QStringLiteral("en-us.lm.bin")).toLocal8Bit();
    const QByteArray dict = dir.filePath(QStringLiteral("cmudict-en-us.dict")).toLocal8Bit();
    if (!QFileInfo(QString::fromLocal8Bit(hmm)).isDir() || !QFileInfo::exists(QString::fromLocal8Bit(lm))
        || !QFileInfo::exists(QString::fromLocal8Bit(dict)))
        return nullptr;
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                                   dict.constData(), "-logfn", "/dev/null", nullptr);
    if (!config)
        return nullptr;
    slot->decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!slot->decoder)
        return nullptr;
    slot->generic = QString::fromUtf8(ps_get_search(slot->decoder));
    return slot.get();
}

} // namespace

SpeechVoiceInput::SpeechVoiceInput() : SpeechVoiceInput(Options{}) {}

SpeechVoiceInput::SpeechVoiceInput(Options options) : m_options(std::move(options))
{
    if (!m_options.feed)
        m_options.feed = [] { return std::make_unique<MicrophoneFeed>(); };
}

SpeechVoiceInput::~SpeechVoiceInput()
{
    end();
}

QCoro::Task<bool> SpeechVoiceInput::start(OnError onError, OnResult onResult)
{
    end();
    m_onError = std::move(onError);
    m_onResult = std::move(onResult);
    Recogniser *recogniser = recogniserFor(m_options.modelDir);
    std::unique_ptr<AudioFeed> feed = recogniser ? m_options.feed() : nullptr;
    if (!feed || !feed->open()) {
        if (m_onError)
            m_onError(QString::fromLatin1(kNoMicrophone));
        co_return false;
    }
    if (recogniser->owner && recogniser->owner != this)
        recogniser->owner->end();
    ps_decoder_t *decoder = recogniser->decoder;
    const SpeechGrammar grammar = speechGrammar(
        m_phrases,
        [decoder](const QString &word) { return ps_lookup_word(decoder, word.toUtf8().constData()) != nullptr; },
        m_options.grammarCap);
    bool ready = false;
    if (grammar.empty())
        ready = ps_set_search(decoder, recogniser->generic.toUtf8().constData()) == 0;
    else
        ready = ps_set_jsgf_string(decoder, "names", grammar.jsgf.toUtf8().constData()) == 0
            && ps_set_search(decoder, "names") == 0;
    if (!ready || ps_start_utt(decoder) != 0) {
        feed->close();
        if (m_onError)
            m_onError(QString::fromLatin1(kNotAvailable));
        co_return false;
    }
    recogniser->owner = this;
    m_names = grammar.names;
    m_grammarNames = grammar.kept;
    m_feed = std::move(feed);
    m_listening = true;
    m_spoke = false;
    m_samples = 0;
    m_lastSpeech = 0;
    m_partial.clear();
    connect(m_feed.get(), &AudioFeed::samples, this, &SpeechVoiceInput::heard);
    connect(m_feed.get(), &AudioFeed::ended, this, [this] {
        if (!m_listening)
            return;
        if (m_spoke)
            conclude();
        else
            fail(QStringLiteral("error_speech_timeout"));
    });
    co_return true;
}

QCoro::Task<> SpeechVoiceInput::stop()
{
    if (m_listening)
        conclude();
    co_return;
}

QCoro::Task<> SpeechVoiceInput::cancel()
{
    end();
    co_return;
}

void SpeechVoiceInput::heard(const QByteArray &pcm)
{
    if (!m_listening)
        return;
    Recogniser *recogniser = recogniserFor(m_options.modelDir);
    const auto count = std::size_t(pcm.size() / 2);
    if (ps_process_raw(recogniser->decoder, reinterpret_cast<const int16 *>(pcm.constData()), count, FALSE, FALSE)
        < 0) {
        fail(QStringLiteral("error_audio"));
        return;
    }
    m_samples += qint64(count);
    if (ps_get_in_speech(recogniser->decoder)) {
        m_spoke = true;
        m_lastSpeech = m_samples;
    }
    const QString partial = shown(ps_get_hyp(recogniser->decoder, nullptr));
    if (!partial.isEmpty() && partial != m_partial) {
        m_partial = partial;
        if (m_onResult)
            m_onResult(partial, false);
        if (!m_listening)
            return;
    }
    const qint64 quiet = ms(m_samples - m_lastSpeech);
    if (quiet >= m_options.pauseLimit.count() && !m_spoke)
        fail(QStringLiteral("error_speech_timeout"));
    else if (quiet >= m_options.pauseLimit.count() || ms(m_samples) >= m_options.listenLimit.count())
        conclude();
}

void SpeechVoiceInput::conclude()
{
    Recogniser *recogniser = recogniserFor(m_options.modelDir);
    ps_end_utt(recogniser->decoder);
    recogniser->owner = nullptr;
    const QString words = shown(ps_get_hyp(recogniser->decoder, nullptr));
    const OnResult onResult = m_onResult;
    const OnError onError = m_onError;
    end();
    if (words.isEmpty()) {
        if (onError)
            onError(explainSpeechError(QStringLiteral("error_no_match")));
    } else if (onResult) {
        onResult(words, true);
    }
}

void SpeechVoiceInput::fail(const QString &code)
{
    const OnError onError = m_onError;
    end();
    if (onError)
        onError(explainSpeechError(code));
}

void SpeechVoiceInput::end()
{
    if (m_feed) {
        m_feed->close();
        m_feed->disconnect(this);
        // It may be delivering the samples being heard now.
        m_feed.release()->deleteLater();
    }
    if (!m_listening)
        return;
    m_listening = false;
    Recogniser *recogniser = recogniserFor(m_options.modelDir);
    if (recogniser && recogniser->owner == this) {
        ps_end_utt(recogniser->decoder);
        recogniser->owner = nullptr;
    }
}

QString SpeechVoiceInput::shown(const char *hypothesis) const
{
    const QString words = QString::fromUtf8(hypothesis ? hypothesis : "").simplified();
    return m_names.value(words, words);
}

} // namespace brintle
