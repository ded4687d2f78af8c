// Offline recognition through SpeechVoiceInput over the installed PocketSphinx models, fed WAV
// files that espeak-ng speaks at test time: names of a test provider's catalog against the
// grammar made from it, found again through the search index (one far down the catalog, one with
// a word the dictionary lacks), silence, speech past the listen limit, no microphone, and what
// the user reads for each error.
#include "services/voice/voice_input.h"

#include "services/catalog/search.h"
#include "support/await_task.h"
#include "support/media_builders.h"
#include "support/provider_catalog.h"
#include "support/spoken_wav.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Both optionals stay empty until a callback fires, so a listen that ended in an error is told
// apart from one that ended in words. Interim words go to partials and never count as the end.
struct Outcome {
    std::optional<QString> final;
    std::optional<QString> error;
    QStringList partials;
};

// Whether searching for what was heard shows the name among the first three results.
bool amongFirstThree(const SearchIndex &index, const QString &heard, const QString &name)
{
    // Empty words skip the search, so a run that heard nothing counts as not found, whatever the
    // index answers to an empty query.
    const MediaList found = heard.isEmpty() ? MediaList() : index.search(heard, {}, {}, {});
    // The min keeps the end iterator inside a list shorter than three: with two results both are
    // looked at, with none the answer is false.
    return std::any_of(found.begin(), found.begin() + std::ptrdiff_t(std::min<std::size_t>(found.size(), 3)),
                       [&](const MediaItemPtr &item) { return item->name.trimmed() == name.trimmed(); });
}

// Holds what the tests with audio share: a folder for the spoken files and the steps to speak,
// build options and listen. The grammar and error tests use plain TEST, so they run even where
// nothing can be spoken.
class VoiceInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() returns at once and gtest then leaves out the test body, so no test
        // goes on to speak without the tools.
        if (!test::canSpeak())
            GTEST_SKIP() << "espeak-ng or ffmpeg is not installed (scripts/install-deps installs them)";
        ASSERT_TRUE(m_dir.isValid());
    }

    // `text` spoken by the en-us voice, at 16 kHz mono, with `silenceS` seconds of silence after.
    QString speak(const QString &text, double silenceS = 0.5)
    {
        // The counter gives each utterance its own file, voice0.wav, voice1.wav and so on, so a
        // later call in the same test does not overwrite a file that an earlier input may still
        // read.
        QString out = test::speakWav(m_dir.filePath(QStringLiteral("voice%1.wav").arg(m_files++)), text, silenceS);
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and
        // cannot be used in a function that returns one.
        EXPECT_FALSE(out.isEmpty()) << text.toStdString();
        return out;
    }

    // Puts a WAV feed in place of the default one and leaves every other option as it is, so a
    // test changes only the limit or folder it is about.
    static SpeechVoiceInput::Options fromFile(const QString &wav)
    {
        SpeechVoiceInput::Options options;
        // The lambda copies the path, because it is called after this function has returned. Each
        // call opens a new WavFeed.
        options.feed = [wav] { return std::unique_ptr<AudioFeed>(std::make_unique<WavFeed>(wav)); };
        return options;
    }

    // Listens until a final result or an error.
    static Outcome listen(SpeechVoiceInput &input)
    {
        Outcome outcome;
        // Start is awaited first and only says whether listening began. The words or the error
        // come through the two callbacks, which write into the local outcome by reference and may
        // fire during either wait.
        const bool started = test::awaitTask(input.start([&](const QString &message) { outcome.error = message; },
                                                         [&](const QString &words, bool final) {
                                                             if (final)
                                                                 outcome.final = words;
                                                             else
                                                                 outcome.partials.append(words);
                                                         }));
        EXPECT_TRUE(started);
        // qWaitFor keeps the event loop running, so callbacks queued to this thread are delivered
        // while it polls. It ends as soon as either optional is set; the 60 seconds only bound a
        // run that gives neither.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.final || outcome.error; }, 60000));
        return outcome;
    }

    // Removes the folder and its files when the fixture is destroyed, which is after the inputs
    // local to a test body are gone.
    QTemporaryDir m_dir;
    int m_files = 0;
};

// Several codes share one sentence, and codes without a sentence of their own fall back to one
// that shows the raw code in brackets, as error_busy and error_audio do.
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

TEST(SpeechGrammarTest, NamesAreHeardThroughTheirKnownWordsUpToTheCap)
{
    // The words are in lower case and the lookup is exact, so a name matches only after it has
    // been turned into spoken words: "Channel 4" needs "four" here, not "4". "uk", "zorblat",
    // "canal" and "plus" are absent on purpose of the cases below.
    const QStringList dictionaryWords{QStringLiteral("news"),    QStringLiteral("world"),   QStringLiteral("sport"),
                                      QStringLiteral("cooking"), QStringLiteral("today"),   QStringLiteral("it's"),
                                      QStringLiteral("river"),   QStringLiteral("road"),    QStringLiteral("four"),
                                      QStringLiteral("public"),  QStringLiteral("channel"), QStringLiteral("the")};
    const QSet<QString> dictionary(dictionaryWords.begin(), dictionaryWords.end());
    const auto known = [&](const QString &word) { return dictionary.contains(word); };
    const QStringList names{
        QStringLiteral("World News"),          QStringLiteral("Uk Sport"),      QStringLiteral("Channel 4"),
        QStringLiteral("WORLD  news"),         QStringLiteral("Cooking Today"), QStringLiteral("It's News!"),
        QStringLiteral("Zorblat River Sport"), QStringLiteral("Canal Plus"),    QStringLiteral("River Road (HD)"),
        QStringLiteral("Public Sport News"),   QStringLiteral("The Zorblat")};
    // The cap of 20 is above the eleven names, so whatever is missing from the result was dropped
    // by the rules for words and not by the cap.
    const SpeechGrammar all = speechGrammar(names, known, 20);
    const QHash<QString, QString> expected{
        {QStringLiteral("world news"), QStringLiteral("World News")},
        {QStringLiteral("channel four"), QStringLiteral("Channel 4")},
        {QStringLiteral("cooking today"), QStringLiteral("Cooking Today")},
        {QStringLiteral("it's news"), QStringLiteral("It's News!")},
        {QStringLiteral("river sport"), QStringLiteral("Zorblat River Sport")},
        {QStringLiteral("river road"), QStringLiteral("River Road (HD)")},
        {QStringLiteral("sport news"), QStringLiteral("Public Sport News")},
    };
    // Left out: "Uk Sport" (one word left of two), "WORLD news" (a phrase taken), "Canal Plus" (no
    // word known), "The Zorblat" (only "the" left); "public" would break the grammar's syntax.
    EXPECT_EQ(all.names, expected) << all.jsgf.toStdString();
    EXPECT_FALSE(all.complete) << "names were left out";
    // The hash above has no order, so this is the check that the phrases follow the order of the
    // names. It also shows "public" only as the keyword of the rule, never inside a phrase.
    EXPECT_TRUE(all.jsgf.contains(QStringLiteral("public <name> = world news | channel four | cooking today | "
                                                 "it's news | river sport | river road | sport news;")))
        << all.jsgf.toStdString();
    // The cap counts names that were kept, not names looked at: "Uk Sport" lies between the two
    // kept here and takes no place.
    const SpeechGrammar capped = speechGrammar(names, known, 2);
    EXPECT_EQ(capped.kept, (QStringList{QStringLiteral("World News"), QStringLiteral("Channel 4")}));
    EXPECT_FALSE(capped.complete);
    EXPECT_TRUE(speechGrammar({QStringLiteral("World News"), QStringLiteral("River Sport")}, known).complete);
    // Neither "canal" nor "five" is in the dictionary, so no word is left and the grammar has no
    // phrase at all.
    EXPECT_TRUE(speechGrammar({QStringLiteral("Canal 5")}, known).empty());
}

TEST(SpeechGrammarTest, WordsAsPeopleSayThem)
{
    // Country prefixes and quality marks such as HD and 4K fall away. Four digits are read as a
    // year, 1987 in two pairs but 2005 as "two thousand five", while 305 is read as a plain count.
    // 99999 stays in digits, and a Cyrillic word is kept although its number is still said in
    // English.
    const std::pair<const char *, const char *> cases[] = {
        {"UK: Alpen-Sport", "alpen sport"},
        {"EN - The Road", "the road"},
        {"|FR| Canal 5 HD", "canal five"},
        {"UK: Crown News 4K", "crown news"},
        {"DE| Sport 1", "sport one"},
        {"The Night (1987)", "the night nineteen eighty seven"},
        {"Summer 2005", "summer two thousand five"},
        {"Winter (2015)", "winter twenty fifteen"},
        {"Mission 1900", "mission nineteen hundred"},
        {"Route 66", "route sixty six"},
        {"Apollo 13", "apollo thirteen"},
        {"Studio 305", "studio three hundred five"},
        {"Code 99999", "code 99999"},
        {"Новини 24", "новини twenty four"},
    };
    // The rows are decoded as UTF-8 because one holds Cyrillic letters, which fromLatin1 would
    // turn into other characters.
    for (const auto &[name, said] : cases)
        EXPECT_EQ(spokenWords(QString::fromUtf8(name)).join(u' '), QString::fromUtf8(said)) << name;
}

TEST(SpeechGrammarTest, LikelyNamesPutWhatTheUserSeesFirst)
{
    const MediaItemPtr news = test::channel(QStringLiteral("1"), QStringLiteral("News"));
    const MediaItemPtr sport = test::channel(QStringLiteral("2"), QStringLiteral("Sport"));
    const MediaItemPtr music = test::channel(QStringLiteral("3"), QStringLiteral("Music"));
    const MediaItemPtr night = test::film(QStringLiteral("4"), QStringLiteral("The Night"));
    const MediaItemPtr road = test::film(QStringLiteral("5"), QStringLiteral("The Road"));
    // A favourite kept from an earlier load: another object with the same key.
    const MediaItemPtr oldMusic = test::channel(QStringLiteral("3"), QStringLiteral("Music"));
    // A series, a kind that neither of the two lists below holds.
    const MediaItemPtr show = test::show(QStringLiteral("6"), QStringLiteral("A Show"));
    const std::vector<MediaListPtr> lists{makeList({news, sport, music}), makeList({night, road})};
    struct Case {
        const char *what;
        MediaList first;
        QStringList names;
    };
    // The second row traces the order: road and sport come first, the repeated road is dropped,
    // then the lists follow without those two, giving News, Music and The Night.
    const Case cases[] = {
        {"nothing first: list order", {}, {"News", "Sport", "Music", "The Night", "The Road"}},
        {"first items once, then the rest", {road, sport, road}, {"The Road", "Sport", "News", "Music", "The Night"}},
        {"an earlier object of an item stands for it", {oldMusic}, {"Music", "News", "Sport", "The Night", "The Road"}},
        {"kinds the lists do not hold stay out", {show, night}, {"The Night", "News", "Sport", "Music", "The Road"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(likelyNames(c.first, lists), c.names) << c.what;
    // The first items only reorder what the lists hold, so with no lists even a given item yields
    // no name.
    EXPECT_TRUE(likelyNames({news}, {}).isEmpty());
}

TEST_F(VoiceInputTest, NamesOfTheCatalogAreRecognisedAgainstItsGrammar)
{
    const CatalogPtr catalog = fixtures::providerCatalog({.live = 300, .movies = 300, .series = 100});
    QStringList names;
    for (const auto &item : catalog->all())
        names.append(item->name);
    QStringList kept;
    {
        // The word spoken here does not matter. This run only gets the grammar built from the
        // phrases, so that grammarNames() can tell which names were kept; its outcome is dropped.
        SpeechVoiceInput input(fromFile(speak(QStringLiteral("news"))));
        input.setPhrases(names);
        (void)listen(input);
        kept = input.grammarNames();
        ASSERT_GE(kept.size(), 100) << "names whose known words tell them apart are listened for";
    }
    // Heard exactly, or near enough that the search puts the name among its first three results.
    // This draw has two near misses that stay misses: a film heard as the same title a year on,
    // among many of that title, and a channel heard as another with the same two known words.
    const SearchIndex index = SearchIndex::of(*catalog);
    int exact = 0;
    int found = 0;
    QStringList wrong;
    // The check for at least 100 kept names makes the step 10 or more, and the last index, nine
    // steps in, stays inside the list. With 137 names the step is 13 and the indexes run from 0 to
    // 117.
    const auto step = kept.size() / 10;
    for (int i = 0; i < 10; ++i) {
        const QString &name = kept.at(i * step);
        // Said as people say it, without the country code.
        SpeechVoiceInput input(fromFile(speak(spokenWords(name).join(u' '))));
        // The whole catalog goes in each time, not just the name that is spoken, so the recogniser
        // has to tell it from all the others.
        input.setPhrases(names);
        // A run that ended in an error becomes an empty string, which counts neither as exact nor
        // as found.
        const QString heard = listen(input).final.value_or(QString());
        exact += heard == name ? 1 : 0;
        found += amongFirstThree(index, heard, name) ? 1 : 0;
        // Collects each name not heard exactly, even if the search still finds it, so that a
        // failed threshold shows what was heard instead.
        if (heard != name)
            wrong << name + QStringLiteral(" -> ") + heard;
    }
    // Eight of ten leaves room for just the two misses described above. The exact count may be one
    // lower, for a name heard slightly wrong that the search still brings up.
    EXPECT_GE(found, 8) << wrong.join(QStringLiteral("; ")).toStdString();
    EXPECT_GE(exact, 7) << wrong.join(QStringLiteral("; ")).toStdString();
}

// What a user does: says a name, and the recognised words go into the search.
TEST_F(VoiceInputTest, SpokenNamesFarDownTheCatalogAndWithAnUnknownWordAreFound)
{
    // 3500 items, so that a name can lie well past the first thousand.
    const CatalogPtr generated = fixtures::providerCatalog({.live = 1500, .movies = 1500, .series = 500});
    // A copy, because the generated catalog's own list is not to be changed when the extra film is
    // put in front.
    MediaList films(generated->movies->begin(), generated->movies->end());
    // A word no dictionary has, said all the same.
    films.insert(films.begin(), test::film(QStringLiteral("zorblat"), QStringLiteral("Zorblat River Road")));
    const CatalogPtr catalog =
        makeCatalog({}, {}, {}, MediaList(generated->live->begin(), generated->live->end()), std::move(films),
                    MediaList(generated->series->begin(), generated->series->end()));
    const MediaList all = catalog->all();
    QStringList names;
    for (const auto &item : all)
        names.append(item->name);
    const SearchIndex index = SearchIndex::of(*catalog);

    SpeechVoiceInput probe(fromFile(speak(QStringLiteral("news"))));
    probe.setPhrases(names);
    (void)listen(probe);
    const QStringList kept = probe.grammarNames();
    // The kept list holds names as the catalog writes them, so the full title is expected here
    // even though the grammar listens only for its known words.
    ASSERT_TRUE(kept.contains(QStringLiteral("Zorblat River Road")));
    // Far past where a grammar of the first names in catalog order would have stopped; one whose
    // words are plain English, so that only its place in the list is tested.
    static const QRegularExpression plain(QStringLiteral("^[a-z ]+$"));
    // The search starts three quarters into the kept names. The lambda needs no capture because
    // the pattern is static. A name passes only if its spoken form is all a to z and spaces, so an
    // apostrophe, leftover digits or other scripts rule it out.
    const auto deep = *std::find_if(kept.begin() + kept.size() * 3 / 4, kept.end(), [](const QString &name) {
        return plain.match(spokenWords(name).join(u' ')).hasMatch();
    });
    // indexOf gives the first place of the name, so a title that also occurs early in the catalog
    // would not pass as a deep one.
    ASSERT_GT(names.indexOf(deep), 1000);

    for (const QString &name : {deep, QStringLiteral("Zorblat River Road")}) {
        SpeechVoiceInput input(fromFile(speak(spokenWords(name).join(u' '))));
        input.setPhrases(names);
        const Outcome outcome = listen(input);
        // Has to be fatal, since the lines after it dereference the final result.
        ASSERT_TRUE(outcome.final) << name.toStdString() << ": " << outcome.error.value_or(QString()).toStdString();
        // Exact equality, unlike the sampled test with its margin. For the Zorblat film it means
        // that hearing the known words gives back the whole title.
        EXPECT_EQ(*outcome.final, name);
        EXPECT_TRUE(amongFirstThree(index, *outcome.final, name))
            << name.toStdString() << " is not among the first three results";
    }
}

TEST_F(VoiceInputTest, SilenceEndsAtThePauseLimitAsNothingHeard)
{
    // Empty text with three seconds of silence: the file is longer than the pause limit of one
    // second, so an end before two seconds of audio can only come from the limit and not from the
    // file running out.
    SpeechVoiceInput::Options options = fromFile(speak({}, 3));
    options.pauseLimit = 1s;
    SpeechVoiceInput input(options);
    const Outcome outcome = listen(input);
    EXPECT_EQ(outcome.error, QStringLiteral("Nothing was heard. Try again."));
    EXPECT_FALSE(outcome.final);
    EXPECT_LT(input.timing().audio, 2s) << "the pause limit ended listening before the audio did";
    EXPECT_FALSE(input.listening());
}

TEST_F(VoiceInputTest, SpeechPastTheListenLimitEndsInAFinalResult)
{
    SpeechVoiceInput::Options options =
        fromFile(speak(QStringLiteral("the news at nine tonight, then the weather for the whole country and the sport"
                                      " results of the day with all the goals and the scores")));
    // Shorter than the spoken sentence, so listening has to be cut off while words are still
    // coming.
    options.listenLimit = 2500ms;
    SpeechVoiceInput input(options);
    const Outcome outcome = listen(input);
    ASSERT_TRUE(outcome.final) << outcome.error.value_or(QString()).toStdString();
    // Only that something was heard is checked, since the cut may fall in the middle of a word.
    EXPECT_FALSE(outcome.final->isEmpty());
    // The two bounds place the end between the limit and one second after it.
    EXPECT_GE(input.timing().audio, 2500ms);
    EXPECT_LT(input.timing().audio, 3500ms) << "the listen limit ended listening while the speaker went on";
}

TEST_F(VoiceInputTest, NoMicrophoneOrNoModelsMeansNotStarted)
{
    // The test machines have no audio input; the default feed is the microphone.
    SpeechVoiceInput::Options noModels = fromFile(speak(QStringLiteral("news")));
    // A folder that is never created. The feed of these options is a valid file, so the models are
    // the one thing lacking in this case.
    noModels.modelDir = m_dir.filePath(QStringLiteral("missing"));
    for (const SpeechVoiceInput::Options &options : {SpeechVoiceInput::Options{}, noModels}) {
        SpeechVoiceInput input(options);
        // A list and not a single string, so that a message reported twice would fail the
        // comparison below.
        QStringList errors;
        const bool started = test::awaitTask(
            input.start([&](const QString &message) { errors.append(message); }, [](const QString &, bool) {}));
        EXPECT_FALSE(started);
        EXPECT_EQ(errors, QStringList{QString::fromLatin1(SpeechVoiceInput::kNoMicrophone)});
        // Both calls have to complete after a start that failed, when there is no listening to
        // end.
        test::awaitTask(input.cancel());
        test::awaitTask(input.stop());
        EXPECT_FALSE(input.listening());
    }
}

TEST_F(VoiceInputTest, CancelEndsWithoutAResult)
{
    SpeechVoiceInput input(fromFile(speak(QStringLiteral("world news tonight"), 3)));
    bool called = false;
    // Partial words are allowed before the cancel; just an error or a final result sets the flag.
    ASSERT_TRUE(test::awaitTask(
        input.start([&](const QString &) { called = true; }, [&](const QString &, bool final) { called |= final; })));
    test::awaitTask(input.cancel());
    EXPECT_FALSE(input.listening());
    // Runs the event loop a little longer, so that a callback already queued when cancel finished
    // would still arrive and be caught.
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

} // namespace
