// The voice search dialog over a scripted voice input put in place through makeVoiceInput: the
// model headless (results, Done and its grace, a single close, late results, the input's end), the
// dialog in an offscreen window, the real input on a machine without a microphone, a button
// that is gone by the time the words come, and the interface thread's frames while the real
// recogniser hears a name of a large catalog.
#include "widgets/voice_search.h"

#include "support/await_task.h"
#include "support/popup_scene.h"
#include "support/provider_catalog.h"
#include "support/scripted_voice_input.h"
#include "support/spoken_wav.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace brintle;
using brintle::test::Script;
using brintle::test::ScriptedInput;
using namespace std::chrono_literals;

namespace {

class VoiceSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = makeVoiceInput;
        makeVoiceInput = [script = m_script] {
            return std::unique_ptr<VoiceInput>(std::make_unique<ScriptedInput>(script));
        };
    }
    void TearDown() override { makeVoiceInput = m_saved; }

    std::unique_ptr<VoiceDialogModel> model()
    {
        auto dialog = std::make_unique<VoiceDialogModel>(makeVoiceInput());
        dialog->setGraceMs(150);
        return dialog;
    }

    std::shared_ptr<Script> m_script = std::make_shared<Script>();
    std::function<std::unique_ptr<VoiceInput>()> m_saved;
};

TEST_F(VoiceSearchTest, FinalResultsDoneAndTheGraceCloseOnce)
{
    struct Case {
        const char *name;
        std::function<void(VoiceDialogModel &, Script &)> act;
        const char *result;
    };
    const Case cases[] = {
        {"a final result closes with the words trimmed",
         [](VoiceDialogModel &, Script &s) {
             s.say(QStringLiteral("ne"), false);
             s.say(QStringLiteral(" news "), true);
         },
         "news"},
        {"Done before anything was heard closes with nothing", [](VoiceDialogModel &m, Script &) { m.pressDone(); },
         ""},
        {"Done closes with what was heard once the grace ends",
         [](VoiceDialogModel &m, Script &s) {
             s.say(QStringLiteral("world"), false);
             m.pressDone();
         },
         "world"},
        {"a final result during the grace closes once, with that result",
         [](VoiceDialogModel &m, Script &s) {
             s.say(QStringLiteral("world"), false);
             m.pressDone();
             s.say(QStringLiteral("world news"), true);
         },
         "world news"},
        {"a result after the close changes nothing",
         [](VoiceDialogModel &m, Script &s) {
             m.finish(QStringLiteral("sport"));
             s.say(QStringLiteral("news"), true);
             m.pressDone();
         },
         "sport"},
        {"Cancel closes with nothing", [](VoiceDialogModel &m, Script &) { m.finish({}); }, ""},
    };
    for (const Case &c : cases) {
        *m_script = Script{};
        auto dialog = model();
        QSignalSpy finished(dialog.get(), &VoiceDialogModel::finished);
        dialog->begin();
        ASSERT_TRUE(m_script->onResult) << c.name;
        c.act(*dialog, *m_script);
        QTest::qWait(400); // past the grace, to see that nothing closes a second time
        ASSERT_EQ(finished.size(), 1) << c.name;
        EXPECT_EQ(finished.at(0).at(0).toString(), QString::fromLatin1(c.result)) << c.name;
        EXPECT_TRUE(dialog->done()) << c.name;
        if (std::string_view(c.name).starts_with("a result after")) {
            EXPECT_EQ(dialog->heard(), QString()) << c.name;
        }
        if (std::string_view(c.name).starts_with("Done")) {
            EXPECT_EQ(m_script->stops, 1) << c.name;
        }
        dialog.reset();
        EXPECT_EQ(m_script->cancels, 1) << c.name << ": the input is cancelled when the dialog goes";
    }
}

TEST_F(VoiceSearchTest, ListeningThatDoesNotStartShowsWhy)
{
    struct Case {
        std::optional<QString> message;
        QString shown;
    };
    const Case cases[] = {
        {std::nullopt, QString::fromLatin1(VoiceDialogModel::kUnavailable)},
        {QString::fromLatin1(SpeechVoiceInput::kNoMicrophone), QString::fromLatin1(SpeechVoiceInput::kNoMicrophone)},
    };
    for (const Case &c : cases) {
        *m_script = Script{.starts = false, .errorOnStart = c.message};
        auto dialog = model();
        dialog->begin();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->failed(); }));
        EXPECT_EQ(dialog->error(), c.shown);
        EXPECT_FALSE(dialog->done());
    }
}

TEST_F(VoiceSearchTest, DialogOpensWithDoneFocusedAndHandsOverTheWords)
{
    test::PopupScene scene;
    auto asking = askByVoice(scene.caller(), {QStringLiteral("World News")});
    QQuickItem *done = scene.waitFor(QStringLiteral("done"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done->hasActiveFocus(); }));
    EXPECT_EQ(m_script->phrases, QStringList{QStringLiteral("World News")});
    EXPECT_EQ(scene.find(QStringLiteral("message"))->property("text").toString(),
              QStringLiteral("Say a title or a channel name."));
    m_script->say(QStringLiteral("world"), false);
    EXPECT_EQ(scene.find(QStringLiteral("message"))->property("text").toString(), QStringLiteral("world"));
    m_script->say(QStringLiteral(" world news "), true);
    EXPECT_EQ(test::awaitTask(std::move(asking)), QStringLiteral("world news"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_script->cancels == 1; }));
}

TEST_F(VoiceSearchTest, WithoutAMicrophoneOnlyCloseIsOffered)
{
    makeVoiceInput = m_saved; // the real offline recogniser; the test machines have no audio input
    test::PopupScene scene;
    auto asking = askByVoice(scene.caller());
    QQuickItem *close = scene.waitFor(QStringLiteral("close"));
    ASSERT_TRUE(close);
    EXPECT_TRUE(QTest::qWaitFor([&] { return close->hasActiveFocus(); }));
    EXPECT_EQ(scene.find(QStringLiteral("message"))->property("text").toString(),
              QString::fromLatin1(SpeechVoiceInput::kNoMicrophone));
    EXPECT_EQ(scene.find(QStringLiteral("mic"))->property("name").toString(), QStringLiteral("mic_off"));
    EXPECT_EQ(scene.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("Voice search"));
    EXPECT_FALSE(scene.find(QStringLiteral("done"))->isVisible());
    EXPECT_FALSE(scene.find(QStringLiteral("cancel"))->isVisible());
    scene.key(Qt::Key_Return);
    EXPECT_EQ(test::awaitTask(std::move(asking)), std::nullopt);
}

TEST_F(VoiceSearchTest, AButtonGoneMeanwhileGetsNoWords)
{
    test::PopupScene scene;
    VoiceAsker asker;
    QSignalSpy heard(&asker, &VoiceAsker::heard);
    for (const bool keep : {true, false}) {
        auto *button = new QQuickItem(scene.caller());
        button->setParentItem(scene.caller());
        QQmlEngine::setContextForObject(button, qmlContext(scene.caller()));
        asker.ask(button, VoiceInput::NameSource());
        ASSERT_TRUE(scene.waitFor(QStringLiteral("done")));
        if (!keep)
            delete button;
        m_script->say(QStringLiteral("news"), true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !scene.find(QStringLiteral("done")); }));
        QTest::qWait(50);
        EXPECT_EQ(heard.size(), 1) << (keep ? "shown button" : "gone button");
    }
    EXPECT_EQ(heard.at(0).at(0).toString(), QStringLiteral("news"));
}

// CPU time the calling thread used, which a busy interface thread spends and a descheduled one
// does not: the probe below tells our work from a loaded machine by it.
std::chrono::microseconds threadCpu()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_nsec / 1000);
}

TEST_F(VoiceSearchTest, FramesKeepComingWhileARealRecogniserHearsALargeCatalog)
{
    if (!test::canSpeak())
        GTEST_SKIP() << "espeak-ng or ffmpeg is not installed (scripts/install-deps installs them)";
    const CatalogPtr catalog = fixtures::providerCatalog({.live = 3000, .movies = 3000, .series = 1000});
    // A film far down the list, with a plain English title.
    static const QRegularExpression plain(QStringLiteral("^[a-z ]+$"));
    const MediaItemPtr said =
        *std::find_if(catalog->movies->begin() + 1200, catalog->movies->end(), [](const MediaItemPtr &item) {
            return plain.match(spokenWords(item->name).join(u' ')).hasMatch();
        });
    QTemporaryDir dir;
    const QString wav =
        test::speakWav(dir.filePath(QStringLiteral("say.wav")), spokenWords(said->name).join(u' '), 2.5);
    ASSERT_FALSE(wav.isEmpty());
    // Heard at a microphone's pace, so that listening lasts as long as the speech.
    makeVoiceInput = [wav] {
        SpeechVoiceInput::Options options;
        options.feed = [wav] { return std::unique_ptr<AudioFeed>(std::make_unique<WavFeed>(wav, 100, true)); };
        return std::unique_ptr<VoiceInput>(std::make_unique<SpeechVoiceInput>(options));
    };
    test::PopupScene scene;
    // The film is on screen, so it leads the names listened for; the grammar cannot hold them all,
    // so the generic model hears beside it.
    auto asking = askByVoice(
        scene.caller(), [said, lists = std::vector<MediaListPtr>{catalog->live, catalog->movies, catalog->series}] {
            return likelyNames({said}, lists);
        });
    QQuickItem *done = scene.waitFor(QStringLiteral("done"));
    ASSERT_TRUE(done);
    QObject *dialog = nullptr;
    for (QObject *object = done; object && !dialog; object = object->parent())
        dialog = object->property("voice").value<QObject *>();
    ASSERT_TRUE(dialog);

    // A frame timer: how late each tick came, and how much of that the thread spent working.
    QTimer frames;
    frames.setInterval(16);
    QElapsedTimer wall;
    wall.start();
    auto lastCpu = threadCpu();
    qint64 lastWall = 0;
    std::chrono::microseconds busiest{0};
    qint64 latest = 0;
    // What the dialog showed when the busiest interval ended, to say where the time went.
    QString shownThen;
    int ticks = 0;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const auto cpu = threadCpu();
        const qint64 at = wall.nsecsElapsed() / 1000;
        // The first interval holds the dialog's own opening (its first frame), which listening
        // only starts at the end of.
        if (ticks > 0 && cpu - lastCpu > busiest) {
            shownThen = QStringLiteral("\"%1\" at frame %2").arg(dialog->property("heard").toString()).arg(ticks);
            busiest = cpu - lastCpu;
        }
        latest = std::max(latest, at - lastWall);
        lastCpu = cpu;
        lastWall = at;
        ++ticks;
    });
    // Listening and recognising end with the final words; closing the dialog is not measured.
    QObject::connect(dialog, SIGNAL(finished(QString)), &frames, SLOT(stop()));
    frames.start();
    const std::optional<QString> heard = test::awaitTask(std::move(asking), std::chrono::seconds(60));
    EXPECT_EQ(heard, said->name);
    EXPECT_GT(ticks, 50) << "the speech lasts seconds";
    EXPECT_LE(busiest, std::chrono::milliseconds(16))
        << "the interface thread worked " << busiest.count() << " us between two frames (longest gap " << latest
        << " us), showing " << shownThen.toStdString();
}

} // namespace
