// Offline recognition through SpeechVoiceInput over the installed PocketSphinx models, fed WAV
// files that espeak-ng speaks at test time: names of a test provider's catalog against the
// grammar made from it, silence, speech past the listen limit, no microphone, and what the user
// reads for each error.
#include "services/voice/voice_input.h"

#include "support/await_task.h"
#include "support/provider_catalog.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    std::optional<QString> final;
    std::optional<QString> error;
    QStringList partials;
    bool ended = false;
};

class VoiceInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            GTEST_SKIP() << "espeak-ng is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(m_dir.isValid());
    }

    // `text` spoken by the en-us voice, at 16 kHz mono, with `silenceS` seconds of silence after.
    QString speak(const QString &text, double silenceS = 0.5)
    {
        const QString raw = m_dir.filePath(QStringLiteral("raw%1.wav").arg(m_files));
        QString out = m_dir.filePath(QStringLiteral("voice%1.wav").arg(m_files++));
        if (!text.isEmpty()) {
            EXPECT_EQ(
                QProcess::execute(QStringLiteral("espeak-ng"),
                                  {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), raw, text}),
                0);
        }
        QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
        if (text.isEmpty())
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << QStringLiteral("anullsrc=r=16000:cl=mono") << QStringLiteral("-t") << QString::number(silenceS);
        else
            args << QStringLiteral("-i") << raw << QStringLiteral("-af")
                 << QStringLiteral("apad=pad_dur=%1").arg(silenceS);
        args << QStringLiteral("-ar") << QStringLiteral("16000") << QStringLiteral("-ac") << QStringLiteral("1")
             << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << out;
        EXPECT_EQ(QProcess::execute(QStringLiteral("ffmpeg"), args), 0);
        return out;
    }

    static SpeechVoiceInput::Options fromFile(const QString &wav, const std::shared_ptr<bool> &ended = {})
    {
        SpeechVoiceInput::Options options;
        options.feed = [wav, ended] {
            auto feed = std::make_unique<WavFeed>(wav);
            if (ended)
                QObject::connect(feed.get(), &AudioFeed::ended, [ended] { *ended = true; });
            return std::unique_ptr<AudioFeed>(std::move(feed));
        };
        return options;
    }

    // Listens until a final result or an error.
    static Outcome listen(SpeechVoiceInput &input)
    {
        Outcome outcome;
        const bool started = test::awaitTask(input.start([&](const QString &message) { outcome.error = message; },
                                                         [&](const QString &words, bool final) {
                                                             if (final)
                                                                 outcome.final = words;
                                                             else
                                                                 outcome.partials.append(words);
                                                         }));
        EXPECT_TRUE(started);
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.final || outcome.error; }, 60000));
        return outcome;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

TEST(SpeechErrors, EveryCodeReadsAsOneSentence)
{
    const std::pair<const char *, const char *> cases[] = {
        {"error_no_match", "Nothing was heard. Try again."},
        {"error_speech_timeout", "Nothing was heard. Try again."},
        {"error_permission", "Allow the microphone for Brintle to use voice search."},
        {"error_network", "Voice search needs an internet connection."},
        {"error_network_timeout", "Voice search needs an internet connection."},
        {"error_busy", "Voice search stopped (error_busy)."},
        {"error_audio", "Voice search stopped (error_audio)."},
    };
    for (const auto &[code, sentence] : cases)
        EXPECT_EQ(explainSpeechError(QString::fromLatin1(code)), QString::fromLatin1(sentence)) << code;
}

TEST(SpeechGrammarTest, KeepsOnlyNamesTheDictionarySpellsUpToTheCap)
{
    const QSet<QString> dictionary{QStringLiteral("news"),    QStringLiteral("world"), QStringLiteral("sport"),
                                   QStringLiteral("cooking"), QStringLiteral("today"), QStringLiteral("it's")};
    const auto known = [&](const QString &word) { return dictionary.contains(word); };
    const QStringList names{QStringLiteral("World News"),    QStringLiteral("Uk Sport"),
                            QStringLiteral("Channel 4"),     QStringLiteral("WORLD  news"),
                            QStringLiteral("Cooking Today"), QStringLiteral("It's News!"),
                            QStringLiteral("Sport")};
    const SpeechGrammar all = speechGrammar(names, known, 10);
    EXPECT_EQ(all.names.size(), 4) << all.jsgf.toStdString();
    EXPECT_EQ(all.names.value(QStringLiteral("world news")), QStringLiteral("World News")) << "the first spelling wins";
    EXPECT_EQ(all.names.value(QStringLiteral("it's news")), QStringLiteral("It's News!"));
    EXPECT_FALSE(all.names.contains(QStringLiteral("uk sport"))) << "a word outside the dictionary drops the name";
    EXPECT_TRUE(all.jsgf.contains(QStringLiteral("public <name> = world news | cooking today | it's news | sport;")))
        << all.jsgf.toStdString();
    EXPECT_EQ(speechGrammar(names, known, 2).names.size(), 2);
    EXPECT_TRUE(speechGrammar({QStringLiteral("Canal 5")}, known).empty());
    EXPECT_TRUE(spokenWords(QStringLiteral("Новини")).isEmpty());
    EXPECT_EQ(spokenWords(QStringLiteral("UK: Alpen-Sport")),
              (QStringList{QStringLiteral("alpen"), QStringLiteral("sport")}));
    EXPECT_EQ(spokenWords(QStringLiteral("EN - The Road")),
              (QStringList{QStringLiteral("the"), QStringLiteral("road")}));
}

TEST_F(VoiceInputTest, NamesOfTheCatalogAreRecognisedAgainstItsGrammar)
{
    const CatalogPtr catalog = fixtures::providerCatalog({.live = 300, .movies = 300, .series = 100});
    QStringList names;
    for (const auto &item : catalog->all())
        names.append(item->name);
    QStringList kept;
    {
        SpeechVoiceInput input(fromFile(speak(QStringLiteral("news"))));
        input.setPhrases(names);
        (void)listen(input);
        kept = input.grammarNames();
        ASSERT_GE(kept.size(), 10);
        ASSERT_EQ(kept.size(), kGrammarCap) << "the catalog has more speakable names than the cap";
    }
    int right = 0;
    QStringList wrong;
    const auto step = kept.size() / 10;
    for (int i = 0; i < 10; ++i) {
        const QString &name = kept.at(i * step);
        // Said as people say it, without the country code.
        SpeechVoiceInput input(fromFile(speak(spokenWords(name).join(u' '))));
        input.setPhrases(names);
        const Outcome outcome = listen(input);
        if (outcome.final == name)
            ++right;
        else
            wrong << name + QStringLiteral(" -> ") + outcome.final.value_or(outcome.error.value_or(QString()));
    }
    EXPECT_EQ(right, 10) << wrong.join(QStringLiteral("; ")).toStdString();
}

TEST_F(VoiceInputTest, SilenceEndsAtThePauseLimitAsNothingHeard)
{
    auto ended = std::make_shared<bool>(false);
    SpeechVoiceInput::Options options = fromFile(speak({}, 3), ended);
    options.pauseLimit = 1s;
    SpeechVoiceInput input(options);
    const Outcome outcome = listen(input);
    EXPECT_EQ(outcome.error, QStringLiteral("Nothing was heard. Try again."));
    EXPECT_FALSE(outcome.final);
    EXPECT_FALSE(*ended) << "the pause limit ended listening before the audio did";
    EXPECT_FALSE(input.listening());
}

TEST_F(VoiceInputTest, SpeechPastTheListenLimitEndsInAFinalResult)
{
    auto ended = std::make_shared<bool>(false);
    SpeechVoiceInput::Options options =
        fromFile(speak(QStringLiteral("the news at nine tonight, then the weather for the whole country and the sport"
                                      " results of the day with all the goals and the scores")),
                 ended);
    options.listenLimit = 2500ms;
    SpeechVoiceInput input(options);
    const Outcome outcome = listen(input);
    ASSERT_TRUE(outcome.final) << outcome.error.value_or(QString()).toStdString();
    EXPECT_FALSE(outcome.final->isEmpty());
    EXPECT_FALSE(*ended) << "the listen limit ended listening while the speaker went on";
}

TEST_F(VoiceInputTest, NoMicrophoneOrNoModelsMeansNotStarted)
{
    // The test machines have no audio input; the default feed is the microphone.
    SpeechVoiceInput::Options noModels = fromFile(speak(QStringLiteral("news")));
    noModels.modelDir = m_dir.filePath(QStringLiteral("missing"));
    for (const SpeechVoiceInput::Options &options : {SpeechVoiceInput::Options{}, noModels}) {
        SpeechVoiceInput input(options);
        QStringList errors;
        const bool started = test::awaitTask(
            input.start([&](const QString &message) { errors.append(message); }, [](const QString &, bool) {}));
        EXPECT_FALSE(started);
        EXPECT_EQ(errors, QStringList{QString::fromLatin1(SpeechVoiceInput::kNoMicrophone)});
        test::awaitTask(input.cancel());
        test::awaitTask(input.stop());
        EXPECT_FALSE(input.listening());
    }
}

TEST_F(VoiceInputTest, CancelEndsWithoutAResult)
{
    SpeechVoiceInput input(fromFile(speak(QStringLiteral("world news tonight"), 3)));
    bool called = false;
    ASSERT_TRUE(test::awaitTask(
        input.start([&](const QString &) { called = true; }, [&](const QString &, bool final) { called |= final; })));
    test::awaitTask(input.cancel());
    EXPECT_FALSE(input.listening());
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

} // namespace
