// The subtitle search client against a small fake of the service on 127.0.0.1: the query it
// builds, the answers it reads, the refusals it turns into sentences, the sign-in before each
// download, and the file fetched from the link it is given.
#include "services/playback/subtitle_search.h"

#include "support/failure_of.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// One request as the fake received it. The plain std::map compares names by case, so tests look
// headers up in the exact spelling the client sends.
struct Seen {
    std::string path;
    std::string query;
    std::string body;
    std::map<std::string, std::string> headers;
};

// The service's endpoints under /api/v1/ and a file folder, with answers a test sets.
class FakeService
{
public:
    // Routes are set before listen(), so the first request already finds its handler. A handler
    // binds the slot itself, not a copy of its answer, which lets a test change an answer while
    // the server runs.
    FakeService()
    {
        auto &routes = m_server.routes();
        routes.Get("/api/v1/subtitles",
                   [this](const httplib::Request &req, httplib::Response &res) { answer(req, res, m_search); });
        routes.Post("/api/v1/login",
                    [this](const httplib::Request &req, httplib::Response &res) { answer(req, res, m_login); });
        routes.Post("/api/v1/download",
                    [this](const httplib::Request &req, httplib::Response &res) { answer(req, res, m_download); });
        routes.Get("/files/.*",
                   [this](const httplib::Request &req, httplib::Response &res) { answer(req, res, m_file); });
        m_server.listen();
    }

    struct Answer {
        int status = 200;
        std::string body;
    };

    // An answer stays in place for later requests until it is set again; none is used up by being
    // sent.
    void setSearch(Answer a) { set(m_search, std::move(a)); }
    void setLogin(Answer a) { set(m_login, std::move(a)); }
    void setDownload(Answer a) { set(m_download, std::move(a)); }
    void setFile(Answer a) { set(m_file, std::move(a)); }
    // A download answer whose link points at the fake's file folder.
    void linkToFile() { setDownload({200, R"({"link":")" + url("/files/one.srt").toStdString() + R"("})"}); }

    // The base ends in a slash, and the client reaches subtitles, login and download directly
    // beneath it, matching the routes in the constructor.
    [[nodiscard]] QString base() const { return m_server.url(QStringLiteral("/api/v1/")); }
    [[nodiscard]] QString url(const QString &path) const { return m_server.url(path); }
    // Returns a copy taken under the lock, so a test can go through the list while the server's
    // threads may still add to it.
    [[nodiscard]] std::vector<Seen> seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    // The slot comes in as a reference and is written under the lock, because answer() reads the
    // same slot on a server thread.
    void set(Answer &slot, Answer value)
    {
        std::lock_guard lock(m_mutex);
        slot = std::move(value);
    }
    // Records the request first and then replies from the slot, both under one lock. A client that
    // has its reply can therefore rely on its request being in seen().
    void answer(const httplib::Request &req, httplib::Response &res, const Answer &slot)
    {
        std::lock_guard lock(m_mutex);
        Seen seen{req.path, {}, req.body, {}};
        // httplib hands over decoded parameters in a multimap sorted by name, so this text is in
        // name order, not in the order sent, and holds no percent escapes.
        for (const auto &[name, value] : req.params)
            seen.query += (seen.query.empty() ? "" : "&") + name + "=" + value;
        // If a header name comes twice, the later value replaces the earlier one.
        for (const auto &[name, value] : req.headers)
            seen.headers[name] = value;
        m_seen.push_back(std::move(seen));
        res.status = slot.status;
        res.set_content(slot.body, "application/json");
    }

    // Guards the four answer slots and m_seen, which the test thread and the server's threads
    // share.
    std::mutex m_mutex;
    Answer m_search{200, R"({"data":[]})"};
    Answer m_login{200, R"({"token":"tok-123"})"};
    // Has no link, so a test that wants a download to succeed calls linkToFile() first.
    Answer m_download{200, "{}"};
    Answer m_file{200, "1\n00:00:00,000 --> 00:00:02,000\nHello\n"};
    std::vector<Seen> m_seen;
    // Declared last so that it is destroyed first, while the mutex, slots and list used by its
    // handlers still exist.
    test::HttpTestServer m_server;
};

// Builds a search answer with count entries of one file each. Entry 0 has file id 1000, name
// f0.srt and 100 downloads; with a count of 40 the last has id 1039 and 61 downloads.
std::string hitsJson(int count)
{
    std::string data;
    for (int i = 0; i < count; ++i) {
        data += (i ? "," : "");
        data += R"({"attributes":{"language":"en","download_count":)" + std::to_string(100 - i)
            + R"(,"files":[{"file_id":)" + std::to_string(1000 + i) + R"(,"file_name":"f)" + std::to_string(i)
            + R"(.srt"}]}})";
    }
    return R"({"data":[)" + data + "]}";
}

// Joins the pairs in the query's own order and without escaping, so a comparison also pins the
// order in which queryFor adds them.
QString queryText(const SubtitleQuery &query)
{
    QStringList parts;
    for (const auto &[name, value] : query)
        parts << name + QLatin1Char('=') + value;
    return parts.join(QLatin1Char('&'));
}

// The last four titles must give nothing. 1920x1080 has the digits-x-digits shape of 2x05, yet it
// must not be read as season 1920, episode 1080.
TEST(SubtitleSearchQuery, SeasonEpisodeForms)
{
    struct Case {
        const char *title;
        std::optional<SeasonEpisode> expected;
    };
    const Case cases[] = {
        {"Show Name S02E05 (2019) [HD]", SeasonEpisode{2, 5}},
        {"show s2 e5", SeasonEpisode{2, 5}},
        {"Show 2x05", SeasonEpisode{2, 5}},
        {"Show S1E123 and 3x04", SeasonEpisode{1, 123}},
        {"Show 3x04 then S01E02", SeasonEpisode{1, 2}}, // the S form is looked for first
        {"Some Film (2012) 1080p", std::nullopt},
        {"Show S02E05x", std::nullopt}, // no word boundary after the number
        {"Show 2x5", std::nullopt},     // two digits at least after the x
        {"1920x1080", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseSeasonEpisode(QString::fromUtf8(c.title)), c.expected) << c.title;
}

// An episode query needs both numbers: with season 3 and no episode, "Show 3x04" is searched as a
// film under its whole name. For an episode the name is cut before S02E05 and the year is left
// out. A film's year is taken from brackets, so the 1899 in "Film 1899" stays in the name. The
// language is sent in lower case, and an empty one adds no parameter.
TEST(SubtitleSearchQuery, QueryForEpisodesAndFilms)
{
    struct Case {
        const char *name;
        std::optional<int> season, episode;
        const char *language;
        const char *expected;
    };
    const Case cases[] = {
        {"Show Name S02E05 (2019) [HD]", 2, 5, "",
         "query=Show Name&type=episode&season_number=2&episode_number=5&order_by=download_count"},
        {"Some Film (2012) 1080p", std::nullopt, std::nullopt, "",
         "query=Some Film&type=movie&year=2012&order_by=download_count"},
        {"Some Film (2012) 1080p", std::nullopt, std::nullopt, "EN",
         "query=Some Film&type=movie&year=2012&languages=en&order_by=download_count"},
        {"Show 3x04", 3, std::nullopt, "", "query=Show 3x04&type=movie&order_by=download_count"},
        {"Film 1899", std::nullopt, std::nullopt, "", "query=Film 1899&type=movie&order_by=download_count"},
    };
    for (const Case &c : cases) {
        MediaItem item = *test::film(QStringLiteral("1"), QString::fromUtf8(c.name));
        EXPECT_EQ(queryText(SubtitleSearch::queryFor(item, c.season, c.episode, QString::fromUtf8(c.language))),
                  QString::fromUtf8(c.expected))
            << c.name;
    }
}

// Five entries go in and two hits come out: an empty file list, a file without an id and an entry
// without attributes are passed over without spoiling the rest.
TEST(SubtitleSearchHits, ReadsTheAnswer)
{
    const QList<SubtitleHit> hits = SubtitleSearch::parseHits(R"({"data":[
        {"attributes":{"language":"en","download_count":12.9,"hearing_impaired":true,"release":"Rel",
                       "files":[{"file_id":12345}]}},
        {"attributes":{"files":[]}},
        {"attributes":{"files":[{"file_name":"no id"}]}},
        {"id":"no attributes"},
        {"attributes":{"release":"R2","hearing_impaired":"yes","files":[{"file_id":"abc","file_name":"two.srt"}]}}
    ]})");
    ASSERT_EQ(hits.size(), 2);
    // The numeric id becomes text, 12.9 downloads are cut to 12, and the release name stands in
    // because the file has no name of its own.
    EXPECT_EQ(hits[0], (SubtitleHit{"12345", "Rel", "en", 12, true}));
    // Here the file name wins over the release R2. The text "yes" is not a JSON true, so the
    // hearing-impaired flag stays false, and the absent language and count become an empty text
    // and 0.
    EXPECT_EQ(hits[1], (SubtitleHit{"abc", "two.srt", "", 0, false}));
    EXPECT_TRUE(SubtitleSearch::parseHits("[1,2]").isEmpty()) << "not an object: no hits";
    EXPECT_TRUE(SubtitleSearch::parseHits("{}").isEmpty());
    // Absent parts are tolerated, but a wrong type in these places, such as a number for an entry,
    // a file or the language, fails the whole answer with one sentence.
    for (const char *bad : {"not json", R"({"data":[1]})", R"({"data":[{"attributes":{"files":[7]}}]})",
                            R"({"data":[{"attributes":{"language":5,"files":[{"file_id":1}]}}]})"}) {
        EXPECT_EQ(test::failureOf<SubtitleSearchError>([&] { return SubtitleSearch::parseHits(bad); }),
                  "OpenSubtitles sent an answer that could not be read.")
            << bad;
    }
}

TEST(SubtitleSearchService, SearchSendsTheKeyAndTheQuery)
{
    FakeService service;
    service.setSearch({200, hitsJson(40)});
    SubtitleSearch search(QStringLiteral("key-1"), {}, {}, service.base());
    MediaItem film = *test::film(QStringLiteral("1"), QStringLiteral("Some Film & Co (2012)"));
    const QList<SubtitleHit> hits =
        test::awaitTask(search.search(SubtitleSearch::queryFor(film, std::nullopt, std::nullopt, "eng")));
    EXPECT_EQ(hits.size(), 40) << "the service's list comes back whole; the player lists the first 25";
    EXPECT_EQ(hits[0].fileId, "1000");
    const auto seen = service.seen();
    // A single request also shows that searching does not sign in.
    ASSERT_EQ(seen.size(), 1U);
    // The names are sorted by the fake, not by the client. The & inside the title arrives as part
    // of the value, so it was escaped on the way; unescaped, it would have split the title into
    // two parameters.
    EXPECT_EQ(seen[0].query, "languages=eng&order_by=download_count&query=Some Film & Co&type=movie&year=2012");
    EXPECT_EQ(seen[0].headers.at("Api-Key"), "key-1");
    EXPECT_EQ(seen[0].headers.at("User-Agent"), "Brintle v0.3");
    EXPECT_EQ(seen[0].headers.at("Accept"), "application/json");
    EXPECT_EQ(seen[0].headers.at("Content-Type"), "application/json");
}

TEST(SubtitleSearchService, RefusalsBecomeSentences)
{
    FakeService service;
    SubtitleSearch search(QStringLiteral("key"), {}, {}, service.base());
    const SubtitleQuery query{{"query", "x"}};
    // A client with an empty key must fail before it sends anything, which the empty request list
    // below confirms.
    EXPECT_EQ(test::failureOf(SubtitleSearch({}, {}, {}, service.base()).search(query)),
              "Add your OpenSubtitles API key in Settings first.");
    EXPECT_TRUE(service.seen().empty()) << "no request without a key";
    struct Case {
        int status;
        const char *message;
    };
    // The status is turned into a sentence per endpoint: 401 on a search blames the API key, while
    // 401 on a download, further down, asks for the username and password.
    for (const Case c :
         {Case{401, "OpenSubtitles did not accept the API key."},
          Case{403, "OpenSubtitles did not accept the API key."}, Case{500, "OpenSubtitles answered 500."}}) {
        service.setSearch({c.status, "{}"});
        EXPECT_EQ(test::failureOf(search.search(query)), c.message) << c.status;
    }

    const SubtitleHit hit{"7", "seven.srt", "en", 0, false};
    for (const Case c : {Case{406, "Today's OpenSubtitles download limit is used up."},
                         Case{401, "Downloading needs your OpenSubtitles username and password in Settings."},
                         Case{502, "OpenSubtitles answered 502."}}) {
        service.setDownload({c.status, "{}"});
        EXPECT_EQ(test::failureOf(search.download(hit)), c.message) << c.status;
    }
    // A 200 without a link is still a failure, with its own sentence.
    service.setDownload({200, R"({"remaining":5})"});
    EXPECT_EQ(test::failureOf(search.download(hit)), "OpenSubtitles sent no file.");
    // Now the download request succeeds and the fetch of the file behind the link fails, so the
    // sentence names the file and carries the 404.
    service.linkToFile();
    service.setFile({404, "gone"});
    EXPECT_EQ(test::failureOf(search.download(hit)), "The subtitle file could not be fetched (404).");
    // Needs a client with an account: the one used so far has no username, so it would not ask the
    // login endpoint.
    service.setLogin({401, "{}"});
    EXPECT_EQ(test::failureOf(SubtitleSearch("key", "me", "pw", service.base()).download(hit)),
              "OpenSubtitles did not accept that username and password.");
}

TEST(SubtitleSearchService, SignInPrecedesEachDownloadOnlyWithAnAccount)
{
    FakeService service;
    service.linkToFile();
    const SubtitleHit numeric{"12345", "a.srt", "en", 0, false};
    const SubtitleHit named{"abc", "b.srt", "en", 0, false};

    SubtitleSearch anonymous(QStringLiteral("key"), {}, {}, service.base());
    EXPECT_EQ(test::awaitTask(anonymous.download(numeric)), "1\n00:00:00,000 --> 00:00:02,000\nHello\n");
    auto seen = service.seen();
    // Without an account a download is two requests: one for the link, one for the file.
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].path, "/api/v1/download");
    // An id made of digits goes out as a JSON number; "abc" further down goes out as a string.
    EXPECT_EQ(seen[0].body, R"({"file_id":12345})");
    EXPECT_FALSE(seen[0].headers.contains("Authorization"));
    EXPECT_EQ(seen[1].path, "/files/one.srt");
    EXPECT_EQ(seen[1].headers.at("User-Agent"), "Brintle v0.3");
    EXPECT_FALSE(seen[1].headers.contains("Api-Key")) << "the key goes to the service only, not to the file host";

    SubtitleSearch account(QStringLiteral("key"), QStringLiteral("me"), QStringLiteral("secret pw"), service.base());
    (void)test::awaitTask(account.download(named));
    (void)test::awaitTask(account.download(numeric));
    seen = service.seen();
    // The 2 earlier requests plus 3 for each of the two downloads: login, download, file. The
    // logins are therefore at 2 and 5, and the second download signs in again instead of reusing
    // the token.
    ASSERT_EQ(seen.size(), 8U);
    for (size_t first : {2U, 5U}) {
        EXPECT_EQ(seen[first].path, "/api/v1/login");
        EXPECT_EQ(seen[first].body, R"({"username":"me","password":"secret pw"})");
        EXPECT_EQ(seen[first + 1].path, "/api/v1/download");
        EXPECT_EQ(seen[first + 1].headers.at("Authorization"), "Bearer tok-123");
    }
    EXPECT_EQ(seen[3].body, R"({"file_id":"abc"})");
}

// The link is data from the service's answer, so its scheme is checked before fetching; a file:
// address ends the download with a sentence.
TEST(SubtitleSearchService, OnlyWebLinksAreFetched)
{
    FakeService service;
    service.setDownload({200, R"({"link":"file:///etc/passwd"})"});
    SubtitleSearch search(QStringLiteral("key"), {}, {}, service.base());
    EXPECT_EQ(test::failureOf(search.download({"1", "x", "", 0, false})),
              "Only http and https addresses can be fetched.");
}

TEST(SubtitleSearchService, InvalidBytesAreReplaced)
{
    FakeService service;
    service.linkToFile();
    // The byte E9 is an accented e in Latin-1, but in UTF-8 it opens a longer sequence that the
    // following space breaks off. One replacement character takes its place and the text around it
    // survives.
    service.setFile({200, std::string("1\n00:00:00,000 --> 00:00:02,000\nCaf\xE9 ok\n")});
    SubtitleSearch search(QStringLiteral("key"), {}, {}, service.base());
    const QString text = test::awaitTask(search.download({"1", "x", "", 0, false}));
    EXPECT_TRUE(text.contains(QStringLiteral("Caf\uFFFD ok"))) << text.toStdString();
}

TEST(SubtitleSearchService, EachCallHasItsTimeLimit)
{
    // A server of its own, because the fake replies at once. The handler sleeps 1500 ms against
    // the client's limit of 200 ms, given as the last constructor argument.
    test::HttpTestServer slow;
    slow.routes().Get("/api/v1/subtitles", [](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(1500ms);
        res.set_content("{}", "application/json");
    });
    slow.listen();
    SubtitleSearch search(QStringLiteral("key"), {}, {}, slow.url(QStringLiteral("/api/v1/")), 200ms);
    // Checks that the call fails with some text, not which text.
    EXPECT_FALSE(test::failureOf(search.search({{"query", "x"}})).empty());
}

} // namespace
