#include "services/voice/voice_input.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <ckd_alloc.h>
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

using Clock = std::chrono::steady_clock;

// One utterance as the interface thread follows it. The workers carry it only to hand it back;
// its fields are read and written on the interface thread alone.
struct VoiceSession {
    SpeechVoiceInput *input = nullptr; // null once the input let it go
    quint64 id = 0;
    bool second = false;
    bool grammarIn = false;
    bool freeIn = false;
    QString phrase;
    QString name;
    QString freeWords;
    Clock::time_point caughtUp;
    qint64 audioMs = 0;

    // The grammar is ready: the names it holds, and whether the generic model hears beside it.
    void ready(const QStringList &kept, bool withFree);
    void heardSoFar(const QString &words) const;
    void deliver();
    void failWith(const QString &code, qint64 heardMs = 0);
};

namespace {

int toMs(qint64 samples)
{
    return int(samples * 1000 / AudioFeed::kRate);
}

// One decoder with its models on a thread of its own: loading takes about a second and a decode
// keeps a core busy, neither of which the interface may wait for. Everything about the decoder
// happens on that thread.
class Lane
{
public:
    // `wide`: beams wide enough that a grammar of thousands of names keeps the path of a name
    // said with a word it lacks (the default beams lose it, and with it the whole utterance).
    Lane(QString modelDir, bool wide) : m_modelDir(std::move(modelDir)), m_wide(wide)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    Lane(const Lane &) = delete;
    Lane &operator=(const Lane &) = delete;
    ~Lane()
    {
        m_thread.quit();
        m_thread.wait();
        if (m_decoder)
            ps_free(m_decoder);
    }

    template<typename F>
    void post(F &&work)
    {
        QMetaObject::invokeMethod(&m_context, std::forward<F>(work), Qt::QueuedConnection);
    }

    // On the lane's thread: the decoder, loaded on first use; null when the models do not load.
    ps_decoder_t *decoder()
    {
        if (m_decoder || m_failed)
            return m_decoder;
        const QDir dir(m_modelDir);
        const QByteArray hmm = dir.filePath(QStringLiteral("en-us")).toLocal8Bit();
        const QByteArray lm = dir.filePath(QStringLiteral("en-us.lm.bin")).toLocal8Bit();
        const QByteArray dict = dir.filePath(QStringLiteral("cmudict-en-us.dict")).toLocal8Bit();
        cmd_ln_t *config = m_wide
            ? cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                          dict.constData(), "-logfn", "/dev/null", "-beam", "1e-60", "-pbeam", "1e-60", "-wbeam",
                          "1e-40", nullptr)
            : cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                          dict.constData(), "-logfn", "/dev/null", nullptr);
        m_decoder = config ? ps_init(config) : nullptr;
        if (config)
            cmd_ln_free_r(config);
        m_failed = !m_decoder;
        if (m_decoder)
            generic = QByteArray(ps_get_search(m_decoder));
        return m_decoder;
    }

    // The generic model's search, as the decoder named it.
    QByteArray generic;
    // The grammar last set and the names it was made from: kept until the names change.
    QStringList grammarFrom;
    int grammarCap = -1;
    SpeechGrammar grammar;
    // The utterance in the decoder; 0 for none.
    quint64 utterance = 0;
    std::shared_ptr<VoiceSession> session;
    bool second = false;
    qint64 samples = 0;
    qint64 lastSpeech = 0;
    bool spoke = false;
    QString partial;
    qint64 pauseMs = 0;
    qint64 listenMs = 0;

private:
    QString m_modelDir;
    bool m_wide;
    ps_decoder_t *m_decoder = nullptr;
    bool m_failed = false;
    QThread m_thread;
    QObject m_context;
};

// The two decoders of one model folder, for the whole process: `names` hears the grammar (or the
// generic model when there is none), `free` the generic model beside it. One input listens at a
// time; a later start takes them over.
struct Engine {
    explicit Engine(const QString &modelDir) : names(modelDir, true), free(modelDir, false) {}

    // Lives on the interface thread: what the lanes hand back runs there. Declared first, so that
    // it outlives the lanes' threads.
    QObject home;
    Lane names;
    Lane free;
    QPointer<SpeechVoiceInput> owner;
    quint64 sessions = 0;

    template<typename F>
    void toHome(F &&work)
    {
        QMetaObject::invokeMethod(&home, std::forward<F>(work), Qt::QueuedConnection);
    }
};

Engine *engineFor(const QString &modelDir)
{
    static std::map<QString, std::unique_ptr<Engine>> all;
    auto &slot = all[modelDir];
    if (slot)
        return slot.get();
    const QDir dir(modelDir);
    if (!QFileInfo(dir.filePath(QStringLiteral("en-us"))).isDir()
        || !QFileInfo::exists(dir.filePath(QStringLiteral("en-us.lm.bin")))
        || !QFileInfo::exists(dir.filePath(QStringLiteral("cmudict-en-us.dict")))) {
        all.erase(modelDir);
        return nullptr;
    }
    slot = std::make_unique<Engine>(modelDir);
    return slot.get();
}

QString simplified(const char *hypothesis)
{
    return QString::fromUtf8(hypothesis ? hypothesis : "").simplified();
}

void abortUtterance(Lane &lane, quint64 id)
{
    if (lane.utterance != id || id == 0)
        return;
    ps_end_utt(lane.decoder());
    lane.utterance = 0;
    lane.session.reset();
}

// The generic model's lane: hears what the names lane hands it.
void freeBegin(Engine *engine, const std::shared_ptr<VoiceSession> &session, quint64 id)
{
    Lane &lane = engine->free;
    abortUtterance(lane, lane.utterance);
    ps_decoder_t *decoder = lane.decoder();
    if (!decoder || ps_set_search(decoder, lane.generic.constData()) != 0 || ps_start_utt(decoder) != 0) {
        engine->toHome([session] {
            session->freeIn = true;
            session->deliver();
        });
        return;
    }
    lane.utterance = id;
    lane.session = session;
}

void freeHear(Engine *engine, quint64 id, const QByteArray &pcm)
{
    Lane &lane = engine->free;
    if (lane.utterance != id)
        return;
    ps_process_raw(lane.decoder(), reinterpret_cast<const int16 *>(pcm.constData()), std::size_t(pcm.size() / 2), FALSE,
                   FALSE);
}

// The utterance's end on a lane that has heard all of it: its words, and when it got there.
struct Ended {
    Clock::time_point caughtUp;
    QString words;
    std::shared_ptr<VoiceSession> session;
};

Ended endUtterance(Lane &lane)
{
    Ended ended{Clock::now(), {}, std::move(lane.session)};
    ps_end_utt(lane.decoder());
    ended.words = simplified(ps_get_hyp(lane.decoder(), nullptr));
    lane.utterance = 0;
    return ended;
}

void freeFinish(Engine *engine, quint64 id)
{
    Lane &lane = engine->free;
    if (lane.utterance != id)
        return;
    auto [caughtUp, words, session] = endUtterance(lane);
    engine->toHome([session, words, caughtUp] {
        session->freeWords = words;
        session->freeIn = true;
        session->caughtUp = std::max(session->caughtUp, caughtUp);
        session->deliver();
    });
}

// The names lane: sets the grammar up (or takes the one it kept), starts the utterance and
// decides whether the generic model must hear it too.
void namesBegin(Engine *engine, const std::shared_ptr<VoiceSession> &session, const VoiceInput::NameSource &source,
                int cap, qint64 pauseMs, qint64 listenMs)
{
    Lane &lane = engine->names;
    abortUtterance(lane, lane.utterance);
    ps_decoder_t *decoder = lane.decoder();
    if (!decoder) {
        engine->toHome([session] { session->failWith(QString()); });
        return;
    }
    QStringList names = source ? source() : QStringList();
    if (cap != lane.grammarCap || names != lane.grammarFrom) {
        lane.grammar = speechGrammar(
            names,
            [decoder](const QString &word) {
                char *phones = ps_lookup_word(decoder, word.toUtf8().constData());
                const bool found = phones != nullptr;
                ckd_free(phones);
                return found;
            },
            cap);
        lane.grammarFrom = std::move(names);
        lane.grammarCap = cap;
        if (!lane.grammar.empty() && ps_set_jsgf_string(decoder, "names", lane.grammar.jsgf.toUtf8().constData()) != 0)
            lane.grammar = SpeechGrammar{};
    }
    const bool withGrammar = !lane.grammar.empty();
    if (ps_set_search(decoder, withGrammar ? "names" : lane.generic.constData()) != 0 || ps_start_utt(decoder) != 0) {
        engine->toHome([session] { session->failWith(QString()); });
        return;
    }
    lane.utterance = session->id;
    lane.session = session;
    lane.second = withGrammar && !lane.grammar.complete;
    lane.samples = 0;
    lane.lastSpeech = 0;
    lane.spoke = false;
    lane.partial.clear();
    lane.pauseMs = pauseMs;
    lane.listenMs = listenMs;
    if (lane.second)
        engine->free.post([engine, session, id = session->id] { freeBegin(engine, session, id); });
    engine->toHome([session, kept = withGrammar ? lane.grammar.kept : QStringList(), second = lane.second] {
        session->ready(kept, second);
    });
}

void namesConclude(Engine *engine, quint64 id)
{
    Lane &lane = engine->names;
    if (lane.utterance != id)
        return;
    auto [caughtUp, phrase, session] = endUtterance(lane);
    const QString name = lane.grammar.empty() ? phrase : lane.grammar.names.value(phrase, phrase);
    if (lane.second)
        engine->free.post([engine, id] { freeFinish(engine, id); });
    engine->toHome([session, phrase, name, caughtUp, audioMs = toMs(lane.samples)] {
        session->phrase = phrase;
        session->name = name;
        session->grammarIn = true;
        session->caughtUp = std::max(session->caughtUp, caughtUp);
        session->audioMs = audioMs;
        session->deliver();
    });
}

void namesFail(Engine *engine, quint64 id, const QString &code)
{
    Lane &lane = engine->names;
    if (lane.utterance != id)
        return;
    std::shared_ptr<VoiceSession> session = lane.session;
    const qint64 heardMs = toMs(lane.samples);
    abortUtterance(lane, id);
    engine->free.post([engine, id] { abortUtterance(engine->free, id); });
    engine->toHome([session, code, heardMs] { session->failWith(code, heardMs); });
}

void namesHear(Engine *engine, quint64 id, const QByteArray &pcm)
{
    Lane &lane = engine->names;
    if (lane.utterance != id)
        return;
    ps_decoder_t *decoder = lane.decoder();
    const auto count = std::size_t(pcm.size() / 2);
    if (ps_process_raw(decoder, reinterpret_cast<const int16 *>(pcm.constData()), count, FALSE, FALSE) < 0) {
        namesFail(engine, id, QStringLiteral("error_audio"));
        return;
    }
    if (lane.second)
        engine->free.post([engine, id, pcm] { freeHear(engine, id, pcm); });
    lane.samples += qint64(count);
    if (ps_get_in_speech(decoder)) {
        lane.spoke = true;
        lane.lastSpeech = lane.samples;
    }
    QString partial = simplified(ps_get_hyp(decoder, nullptr));
    if (!lane.grammar.empty())
        partial = lane.grammar.names.value(partial, partial);
    if (!partial.isEmpty() && partial != lane.partial) {
        lane.partial = partial;
        engine->toHome([session = lane.session, partial] { session->heardSoFar(partial); });
    }
    const qint64 quiet = toMs(lane.samples - lane.lastSpeech);
    if (quiet >= lane.pauseMs && !lane.spoke)
        namesFail(engine, id, QStringLiteral("error_speech_timeout"));
    else if (quiet >= lane.pauseMs || toMs(lane.samples) >= lane.listenMs)
        namesConclude(engine, id);
}

void namesEnded(Engine *engine, quint64 id)
{
    Lane &lane = engine->names;
    if (lane.utterance != id)
        return;
    if (lane.spoke)
        namesConclude(engine, id);
    else
        namesFail(engine, id, QStringLiteral("error_speech_timeout"));
}

} // namespace

void VoiceSession::ready(const QStringList &kept, bool withFree)
{
    second = withFree;
    if (input)
        input->m_grammarNames = kept;
}

void VoiceSession::heardSoFar(const QString &words) const
{
    if (input && input->m_session.get() == this && input->m_onResult)
        input->m_onResult(words, false);
}

void VoiceSession::deliver()
{
    if (!grammarIn || (second && !freeIn) || !input || input->m_session.get() != this)
        return;
    SpeechVoiceInput *owner = input;
    // The grammar answers with one of its names for nearly anything said, and where it does the
    // generic model's words are far less reliable; they count where the grammar heard no name.
    const bool takeFree = second && phrase.isEmpty() && !freeWords.isEmpty();
    const QString words = takeFree ? freeWords : name;
    owner->m_timing = {std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - caughtUp),
                       std::chrono::milliseconds(audioMs), takeFree};
    const VoiceInput::OnResult onResult = owner->m_onResult;
    const VoiceInput::OnError onError = owner->m_onError;
    owner->end();
    if (words.isEmpty()) {
        if (onError)
            onError(explainSpeechError(QStringLiteral("error_no_match")));
    } else if (onResult) {
        onResult(words, true);
    }
}

void VoiceSession::failWith(const QString &code, qint64 heardMs)
{
    if (!input || input->m_session.get() != this)
        return;
    input->m_timing = {std::chrono::microseconds(0), std::chrono::milliseconds(heardMs), false};
    const VoiceInput::OnError onError = input->m_onError;
    input->end();
    if (onError)
        onError(code.isEmpty() ? QString::fromLatin1(SpeechVoiceInput::kNotAvailable) : explainSpeechError(code));
}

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
    m_grammarNames.clear();
    Engine *engine = engineFor(m_options.modelDir);
    std::unique_ptr<AudioFeed> feed = engine ? m_options.feed() : nullptr;
    if (!feed || !feed->open()) {
        if (m_onError)
            m_onError(QString::fromLatin1(kNoMicrophone));
        co_return false;
    }
    if (engine->owner && engine->owner != this)
        engine->owner->end();
    engine->owner = this;
    m_session = std::make_shared<VoiceSession>();
    m_session->input = this;
    m_session->id = ++engine->sessions;
    const quint64 id = m_session->id;
    m_feed = std::move(feed);
    engine->names.post([engine, session = m_session, source = m_names, cap = m_options.grammarCap,
                        pause = qint64(m_options.pauseLimit.count()), limit = qint64(m_options.listenLimit.count())] {
        namesBegin(engine, session, source, cap, pause, limit);
    });
    connect(m_feed.get(), &AudioFeed::samples, this, [engine, id](const QByteArray &pcm) {
        engine->names.post([engine, id, pcm] { namesHear(engine, id, pcm); });
    });
    connect(m_feed.get(), &AudioFeed::ended, this,
            [engine, id] { engine->names.post([engine, id] { namesEnded(engine, id); }); });
    co_return true;
}

QCoro::Task<> SpeechVoiceInput::stop()
{
    if (m_session) {
        if (m_feed) {
            m_feed->close();
            m_feed->disconnect(this);
        }
        Engine *engine = engineFor(m_options.modelDir);
        engine->names.post([engine, id = m_session->id] { namesConclude(engine, id); });
    }
    co_return;
}

QCoro::Task<> SpeechVoiceInput::cancel()
{
    end();
    co_return;
}

void SpeechVoiceInput::end()
{
    if (m_feed) {
        m_feed->close();
        m_feed->disconnect(this);
        // It may be delivering the samples being heard now.
        m_feed.release()->deleteLater();
    }
    if (!m_session)
        return;
    m_session->input = nullptr;
    Engine *engine = engineFor(m_options.modelDir);
    if (engine->owner == this)
        engine->owner = nullptr;
    engine->names.post([engine, id = m_session->id] { abortUtterance(engine->names, id); });
    engine->free.post([engine, id = m_session->id] { abortUtterance(engine->free, id); });
    m_session.reset();
}

} // namespace brintle
