// Sync runs of whole devices (a data folder, the three state objects and a signed-in client)
// against the real sync server, some through a relay that refuses chosen uploads.
#include "services/sync/sync_engine.h"

#include <nlohmann/json.hpp>

#include "engine/plugins/preferences_store.h"
#include "server/sync_server_harness.h"
#include "services/sync/sync_merge.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/synced_values.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "support/message_log.h"
#include "support/test_provider.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

using namespace brintle;
using brintle::test::awaitTask;
using brintle::test::SyncClient;
using brintle::test::SyncServerProcess;
using PlainJson = nlohmann::json;

namespace {

// A relay in front of the real server that keeps a log of the uploads and answers chosen keys'
// uploads itself: with the server's current copy as a conflict, or with a server error.
class SyncRelay
{
public:
    // conflict: answers 409 with the server's copy; error: answers 500; writeFirst: another
    // device writes `envelope` to the server just before the upload goes on (once).
    enum class Fault { none, conflict, error, writeFirst };

    struct Upload {
        std::string key;
        PlainJson body;
    };

    explicit SyncRelay(const std::string &serverUrl) : m_server(std::make_unique<SyncClient>(serverUrl))
    {
        m_http.routes().Get(".*", [this](const httplib::Request &req, httplib::Response &res) { relay(req, res); });
        m_http.routes().Put(".*", [this](const httplib::Request &req, httplib::Response &res) { relay(req, res); });
        m_http.routes().Post(".*", [this](const httplib::Request &req, httplib::Response &res) { relay(req, res); });
        m_http.listen();
    }

    [[nodiscard]] QString url() const
    {
        QString address = m_http.url();
        address.chop(1);
        return address;
    }

    void fault(const std::string &key, Fault fault, PlainJson envelope = {})
    {
        std::lock_guard lock(m_mutex);
        m_faults[key] = fault;
        m_envelopes[key] = std::move(envelope);
    }

    [[nodiscard]] std::vector<Upload> uploads() const
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }

    [[nodiscard]] std::size_t uploadCount() const { return uploads().size(); }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_uploads.clear();
    }

    // Another server behind the same address.
    void retarget(const std::string &serverUrl)
    {
        std::lock_guard lock(m_mutex);
        m_server = std::make_unique<SyncClient>(serverUrl);
    }

private:
    void relay(const httplib::Request &req, httplib::Response &res)
    {
        std::lock_guard lock(m_mutex);
        std::string token = req.get_header_value("authorization");
        if (token.starts_with("Bearer "))
            token.erase(0, 7);
        const PlainJson body = PlainJson::parse(req.body, nullptr, false);
        std::string path = req.path;
        Fault fault = Fault::none;
        if (req.method == "PUT" && path.starts_with("/api/data/")) {
            const std::string key = path.substr(10);
            m_uploads.push_back({key, body});
            fault = m_faults.contains(key) ? m_faults[key] : Fault::none;
            path = "/api/data/" + SyncApi::encodeKey(QString::fromStdString(key)).toStdString();
        }
        test::Reply reply;
        if (fault == Fault::writeFirst) {
            const std::string key = m_uploads.back().key;
            const PlainJson items = m_server->get("/api/data", token).body.value("items", PlainJson::object());
            const std::int64_t rev = items.contains(key) ? items[key]["rev"].get<std::int64_t>() : 0;
            m_server->putValue(SyncApi::encodeKey(QString::fromStdString(key)).toStdString(), m_envelopes[key].dump(),
                               rev, token);
            m_faults[key] = Fault::none;
            fault = Fault::none;
        }
        if (fault == Fault::conflict) {
            const test::Reply all = m_server->get("/api/data", token);
            const PlainJson items = all.body.value("items", PlainJson::object());
            const PlainJson item = items.value(m_uploads.back().key, PlainJson{{"value", nullptr}, {"rev", 0}});
            reply.status = 409;
            reply.body = {{"error", "conflict"}, {"value", item["value"]}, {"rev", item["rev"]}};
        } else if (fault == Fault::error) {
            reply.status = 500;
        } else if (req.method == "GET") {
            reply = m_server->get(path, token);
        } else if (req.method == "PUT") {
            reply = m_server->put(path, body, token);
        } else {
            reply = m_server->post(path, body.is_discarded() ? PlainJson::object() : body, token);
        }
        res.status = reply.status;
        if (!reply.body.is_null())
            res.set_content(reply.body.dump(), "application/json");
    }

    std::unique_ptr<SyncClient> m_server;
    test::HttpTestServer m_http;
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
    std::map<std::string, PlainJson> m_envelopes;
    std::vector<Upload> m_uploads;
};

// One device: a data folder with the three state objects over it, signed in through the relay.
class Device
{
public:
    Device(const SyncRelay &relay, const QString &token) : m_relay(relay), m_api(std::in_place, relay.url(), token) {}

    // Signed in again, as after the server forgot the token.
    void signIn(const QString &token) { m_api.emplace(m_relay.url(), token); }

    void start()
    {
        m_harness.restart([this](AppState &app) { bindStates(app); });
    }

    void begin()
    {
        m_harness.start([this](AppState &app) { bindStates(app); });
    }

    SyncReport sync()
    {
        SyncEngine engine(*m_api, m_harness.prefsHandle(), readableSyncedValue, [this] {
            uploadsBeforeApplied.push_back(m_relay.uploadCount());
            m_settings->reloadFromPrefs();
            m_profiles->reload();
            m_harness.state().reloadFromPrefs();
        });
        return awaitTask(engine.run());
    }

    [[nodiscard]] PreferencesStore &prefs() { return m_harness.prefs(); }
    [[nodiscard]] AppState &app() { return m_harness.state(); }
    [[nodiscard]] SettingsState &settings() { return *m_settings; }
    [[nodiscard]] ProfilesState &profiles() { return *m_profiles; }
    [[nodiscard]] test::AppStateHarness &harness() { return m_harness; }

    [[nodiscard]] PlainJson base() { return PlainJson::parse(utf8(prefs().getString("syncBase").value_or("{}"))); }

    // Relay uploads counted when onApplied ran, once per call.
    std::vector<std::size_t> uploadsBeforeApplied;

private:
    void bindStates(AppState &app)
    {
        m_settings = std::make_unique<SettingsState>(m_harness.prefsHandle(), m_harness.keysHandle());
        awaitTask(m_settings->init());
        m_profiles = std::make_unique<ProfilesState>(m_harness.prefsHandle());
        m_profiles->init();
        m_settings->bindProfiles(m_profiles.get());
        app.bindSettings(m_settings.get());
        app.bindProfiles(m_profiles.get());
    }

    const SyncRelay &m_relay;
    std::optional<SyncApi> m_api;
    // Declared before the state that reads them: a load still running when the device goes
    // ends while they are still there.
    std::unique_ptr<SettingsState> m_settings;
    std::unique_ptr<ProfilesState> m_profiles;
    test::AppStateHarness m_harness;
};

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *text : list)
        out << QString::fromUtf8(text);
    return out;
}

PlainJson objectOf(const std::optional<QString> &text)
{
    return text ? PlainJson::parse(utf8(*text), nullptr, false) : PlainJson();
}

QString sourceText(const char *name, const QString &url)
{
    return qstr(PlainJson{{"name", name}, {"type", "m3u"}, {"url", utf8(url)}, {"user", ""}, {"pass", ""}}.dump());
}

// The real server with one account, two devices of it and the relay they reach it through.
class SyncRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start()) << m_server.error().toStdString();
        m_direct = std::make_unique<SyncClient>(m_server.baseUrl());
        m_token = m_direct->registerAccount("me@example.org", "correct horse 1");
        ASSERT_FALSE(m_token.empty());
        m_relay = std::make_unique<SyncRelay>(m_server.baseUrl());
        m_a = std::make_unique<Device>(*m_relay, QString::fromStdString(m_token));
        m_b = std::make_unique<Device>(*m_relay, QString::fromStdString(m_token));
        m_a->begin();
        m_b->begin();
    }

    // key -> {"value", "rev"} as the server holds it now.
    PlainJson serverItems() { return m_direct->get("/api/data", m_token).body.value("items", PlainJson::object()); }

    // Writes a key on the server as another device would.
    void serverWrite(const std::string &key, const PlainJson &envelope)
    {
        const PlainJson items = serverItems();
        const std::int64_t rev = items.contains(key) ? items[key]["rev"].get<std::int64_t>() : 0;
        const PlainJson value = envelope.is_null() ? PlainJson() : PlainJson(envelope.dump());
        ASSERT_EQ(m_direct->putValue(SyncApi::encodeKey(qstr(key)).toStdString(), value, rev, m_token).status, 200);
    }

    // Device A's data, and B's other data.
    void fillA()
    {
        m_a->settings().set("speed", 1.5);
        m_a->settings().set("subLang", "fr");
        m_a->settings().set("layout", "wall"); // stays on the device
        PreferencesStore &prefs = m_a->prefs();
        prefs.setStringList("favorites", texts({"live:1", "movie:2"}));
        prefs.setStringList("watched", texts({"movie:2"}));
        prefs.setString("positions", R"({"movie:2":1000,"movie:3":50})");
        prefs.setStringList("sources", {sourceText("A list", "http://a.example/a.m3u")});
        prefs.setStringList("recents", texts({"{}"})); // never synced
        const qint64 inAnHour = QDateTime::currentMSecsSinceEpoch() + 3600000;
        prefs.setStringList(
            "reminders",
            {qstr(PlainJson{{"ch", "live:1"}, {"name", "One"}, {"title", "News"}, {"at", inAnHour}}.dump())});
    }

    void fillB()
    {
        m_b->settings().set("speed", 2.0);
        PreferencesStore &prefs = m_b->prefs();
        prefs.setStringList("favorites", texts({"live:7"}));
        prefs.setString("positions", R"({"movie:3":70,"movie:9":5})");
        prefs.setStringList("sources", {sourceText("B list", "http://b.example/b.m3u")});
        prefs.setStringList("searches", texts({"news"}));
    }

    SyncServerProcess m_server{{QStringLiteral("--registration"), QStringLiteral("first")}};
    std::unique_ptr<SyncClient> m_direct;
    std::string m_token;
    std::unique_ptr<SyncRelay> m_relay;
    std::unique_ptr<Device> m_a;
    std::unique_ptr<Device> m_b;
};

std::set<std::string> keysOf(const std::vector<SyncRelay::Upload> &uploads)
{
    std::set<std::string> keys;
    for (const auto &upload : uploads)
        keys.insert(upload.key);
    return keys;
}

} // namespace

TEST_F(SyncRunTest, TwoDevicesMeetOnTheServer)
{
    fillA();
    const PlainJson storedBefore = PlainJson::parse(m_a->harness().preferencesFile().toStdString());

    // A first: everything goes up over revision 0 and nothing here changes.
    const SyncReport first = m_a->sync();
    EXPECT_FALSE(first.keptFavorites);
    EXPECT_TRUE(m_a->uploadsBeforeApplied.empty()) << "onApplied was called";
    const std::set<std::string> synced = {"favorites", "positions", "reminders", "sources",
                                          "speed",     "subLang",   "watched"};
    EXPECT_EQ(keysOf(m_relay->uploads()), synced);
    for (const auto &upload : m_relay->uploads())
        EXPECT_EQ(upload.body["base"], 0) << upload.key;
    PlainJson storedAfter = PlainJson::parse(m_a->harness().preferencesFile().toStdString());
    storedAfter.erase("syncBase");
    storedAfter.erase("syncMark");
    EXPECT_EQ(storedAfter, storedBefore);
    EXPECT_EQ(m_a->base().size(), synced.size());
    EXPECT_EQ(serverItems()["speed"]["value"], R"({"t":"d","v":1.5})");

    // B with other data: A's scalars win, lists join with the server's members first.
    fillB();
    m_relay->clear();
    EXPECT_FALSE(m_b->sync().keptFavorites);
    ASSERT_EQ(m_b->uploadsBeforeApplied, std::vector<std::size_t>{0}) << "onApplied once, before B's uploads";
    PreferencesStore &b = m_b->prefs();
    EXPECT_EQ(b.getDouble("speed"), 1.5);
    EXPECT_EQ(b.getString("subLang"), "fr");
    EXPECT_FALSE(b.contains("layout"));
    EXPECT_FALSE(b.contains("recents"));
    EXPECT_EQ(b.getStringList("favorites"), texts({"live:1", "movie:2", "live:7"}));
    EXPECT_EQ(b.getStringList("watched"), texts({"movie:2"}));
    EXPECT_EQ(b.getString("positions"), R"({"movie:3":50,"movie:9":5,"movie:2":1000})");
    const QStringList sources = b.getStringList("sources").value_or(QStringList());
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(objectOf(sources[0])["name"], "A list");
    EXPECT_EQ(objectOf(sources[1])["name"], "B list");
    // Only what the server did not already hold goes up.
    EXPECT_EQ(keysOf(m_relay->uploads()), (std::set<std::string>{"favorites", "positions", "searches", "sources"}));

    // The state objects read what the run wrote.
    EXPECT_EQ(m_b->settings().speed(), 1.5);
    EXPECT_EQ(m_b->settings().subLang(), "fr");
    EXPECT_TRUE(m_b->app().lists().favorites().contains("live:1"));
    EXPECT_EQ(m_b->app().sourceBook().sources().size(), 2u);
    ASSERT_EQ(m_b->app().lists().reminders().size(), 1u);
    EXPECT_EQ(m_b->app().lists().reminders().front().title, "News");

    // A's next run takes B's additions and sends nothing back.
    m_relay->clear();
    m_a->sync();
    EXPECT_EQ(m_a->uploadsBeforeApplied.size(), 1u);
    EXPECT_TRUE(m_relay->uploads().empty());
    EXPECT_EQ(m_a->prefs().getStringList("favorites"), texts({"live:1", "movie:2", "live:7"}));
    EXPECT_EQ(m_a->prefs().getStringList("searches"), texts({"news"}));
    EXPECT_EQ(objectOf(m_a->prefs().getString("positions")),
              PlainJson::parse(R"({"movie:2":1000,"movie:3":50,"movie:9":5})"));
    EXPECT_TRUE(m_a->app().lists().favorites().contains("live:7"));

    // Nothing changed anywhere: the next run writes nothing and uploads nothing.
    m_relay->clear();
    m_b->sync();
    EXPECT_EQ(m_b->uploadsBeforeApplied.size(), 1u);
    EXPECT_TRUE(m_relay->uploads().empty());
}

TEST_F(SyncRunTest, DeletionsTravelAndMyListIsNeverEmptied)
{
    fillA();
    m_a->sync();
    m_b->sync();
    m_relay->clear();

    // Deleted here and unchanged on the server: uploaded as null.
    m_a->prefs().remove("subLang");
    m_a->sync();
    ASSERT_EQ(m_relay->uploads().size(), 1u);
    EXPECT_EQ(m_relay->uploads()[0].key, "subLang");
    EXPECT_TRUE(m_relay->uploads()[0].body["value"].is_null());
    EXPECT_TRUE(serverItems()["subLang"]["value"].is_null());

    // Deleted on the server and unchanged here: removed.
    EXPECT_EQ(m_b->prefs().getString("subLang"), "fr");
    m_b->sync();
    EXPECT_FALSE(m_b->prefs().contains("subLang"));
    EXPECT_EQ(m_b->settings().subLang(), "");
    EXPECT_TRUE(m_b->base()["subLang"]["value"].is_null());

    // My List emptied on the server while B still holds its list: B keeps it and sends it back.
    serverWrite("favorites", {{"t", "l"}, {"v", PlainJson::array()}});
    m_relay->clear();
    EXPECT_TRUE(m_b->sync().keptFavorites);
    EXPECT_EQ(m_b->prefs().getStringList("favorites"), texts({"live:1", "movie:2"}));
    EXPECT_EQ(serverItems()["favorites"]["value"], R"({"t":"l","v":["live:1","movie:2"]})");
    EXPECT_EQ(keysOf(m_relay->uploads()), std::set<std::string>{"favorites"});
    // Removing members is still a removal: only an empty result is refused.
    m_a->sync();
    m_a->prefs().setStringList("favorites", texts({"movie:2"}));
    m_a->sync();
    EXPECT_FALSE(m_b->sync().keptFavorites);
    EXPECT_EQ(m_b->prefs().getStringList("favorites"), texts({"movie:2"}));
}

// A server that lost what this device synced with: nothing here is deleted or taken back.
TEST_F(SyncRunTest, AServerThatLostItsDataTakesNothingFromTheDevice)
{
    const auto expectAllOfA = [](Device &device) {
        PreferencesStore &prefs = device.prefs();
        EXPECT_EQ(prefs.getDouble("speed"), 1.5);
        EXPECT_EQ(prefs.getString("subLang"), "fr");
        EXPECT_EQ(prefs.getStringList("favorites"), texts({"live:1", "movie:2"}));
        EXPECT_EQ(prefs.getStringList("watched"), texts({"movie:2", "movie:5"}));
        EXPECT_EQ(objectOf(prefs.getString("positions")), PlainJson::parse(R"({"movie:2":1000,"movie:3":50})"));
        EXPECT_EQ(prefs.getStringList("sources").value_or(QStringList()).size(), 1);
    };

    // The database restored from a backup made before A's last changes.
    fillA();
    m_a->settings().set("speed", 1.25);
    m_a->sync();
    ASSERT_EQ(m_server.stop(), 0);
    const QString backup = m_server.databasePath() + QStringLiteral(".backup");
    ASSERT_TRUE(QFile::copy(m_server.databasePath(), backup));
    ASSERT_TRUE(m_server.start()) << m_server.error().toStdString();
    m_relay->retarget(m_server.baseUrl());
    m_direct = std::make_unique<SyncClient>(m_server.baseUrl());
    m_a->settings().set("speed", 1.5);
    m_a->prefs().setStringList("watched", texts({"movie:2", "movie:5"}));
    m_a->sync();
    ASSERT_EQ(serverItems()["speed"]["value"], R"({"t":"d","v":1.5})");

    ASSERT_EQ(m_server.stop(), 0);
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(m_server.databasePath() + QLatin1String(suffix));
    ASSERT_TRUE(QFile::remove(m_server.databasePath()));
    ASSERT_TRUE(QFile::copy(backup, m_server.databasePath()));
    ASSERT_TRUE(m_server.start()) << m_server.error().toStdString();
    m_relay->retarget(m_server.baseUrl());
    m_direct = std::make_unique<SyncClient>(m_server.baseUrl());
    ASSERT_EQ(serverItems()["speed"]["value"], R"({"t":"d","v":1.25})") << "the backup is in place";
    m_a->sync();
    {
        SCOPED_TRACE("restored from a backup");
        expectAllOfA(*m_a);
        EXPECT_EQ(serverItems()["speed"]["value"], R"({"t":"d","v":1.5})") << "the device's values went back up";
        EXPECT_EQ(serverItems()["watched"]["value"], R"({"t":"l","v":["movie:2","movie:5"]})");
    }
    // B, which synced with nothing before, meets the device's values.
    m_b->sync();
    EXPECT_EQ(m_b->prefs().getDouble("speed"), 1.5);

    // An empty server at the same address, the same e-mail registered again.
    SyncServerProcess fresh{{QStringLiteral("--registration"), QStringLiteral("first")}};
    ASSERT_TRUE(fresh.start()) << fresh.error().toStdString();
    SyncClient freshClient(fresh.baseUrl());
    const std::string token = freshClient.registerAccount("me@example.org", "correct horse 1");
    ASSERT_FALSE(token.empty());
    m_relay->retarget(fresh.baseUrl());
    m_a->signIn(QString::fromStdString(token));
    m_a->sync();
    {
        SCOPED_TRACE("a new server");
        expectAllOfA(*m_a);
        const PlainJson items = freshClient.get("/api/data", token).body.value("items", PlainJson::object());
        EXPECT_EQ(items.value("speed", PlainJson()).value("value", PlainJson()), R"({"t":"d","v":1.5})");
        EXPECT_EQ(items.value("watched", PlainJson()).value("value", PlainJson()),
                  R"({"t":"l","v":["movie:2","movie:5"]})");
    }

    // Back at a server that kept up, deletions travel again.
    m_a->prefs().remove("subLang");
    m_a->sync();
    const PlainJson items = freshClient.get("/api/data", token).body.value("items", PlainJson::object());
    EXPECT_TRUE(items.value("subLang", PlainJson()).value("value", PlainJson("kept")).is_null());
}

TEST_F(SyncRunTest, AKeyTheServerKeepsRefusingWaitsForTheNextRun)
{
    fillA();
    m_relay->fault("favorites", SyncRelay::Fault::conflict);
    m_a->sync();

    std::size_t tries = 0;
    for (const auto &upload : m_relay->uploads())
        tries += upload.key == "favorites" ? 1 : 0;
    EXPECT_EQ(tries, std::size_t(SyncEngine::kTries));
    EXPECT_FALSE(m_a->base().contains("favorites"));
    EXPECT_FALSE(serverItems().contains("favorites"));
    // The other keys went up and the snapshot was saved with them.
    EXPECT_EQ(m_a->base().size(), 6u);
    EXPECT_EQ(serverItems().size(), 6u);
    EXPECT_EQ(m_a->prefs().getStringList("favorites"), texts({"live:1", "movie:2"}));

    // Once the server takes it, the key goes up over revision 0 as a new key should.
    m_relay->fault("favorites", SyncRelay::Fault::none);
    m_relay->clear();
    m_a->sync();
    ASSERT_EQ(m_relay->uploads().size(), 1u);
    EXPECT_EQ(m_relay->uploads()[0].body["base"], 0);
    EXPECT_TRUE(m_a->base().contains("favorites"));
}

TEST_F(SyncRunTest, AnUploadThatMeetsANewerCopyMergesAgain)
{
    fillA();
    m_relay->fault("favorites", SyncRelay::Fault::writeFirst, {{"t", "l"}, {"v", {"live:99"}}});
    m_a->sync();

    // The server's newer copy is merged in here, told once, and the merge goes up over it.
    EXPECT_EQ(m_a->uploadsBeforeApplied.size(), 1u);
    EXPECT_EQ(m_a->prefs().getStringList("favorites"), texts({"live:99", "live:1", "movie:2"}));
    EXPECT_TRUE(m_a->app().lists().favorites().contains("live:99"));
    const PlainJson favorites = serverItems()["favorites"];
    EXPECT_EQ(favorites["value"], R"({"t":"l","v":["live:99","live:1","movie:2"]})");
    EXPECT_EQ(m_a->base()["favorites"], favorites);
    std::vector<PlainJson> bases;
    for (const auto &upload : m_relay->uploads())
        if (upload.key == "favorites")
            bases.push_back(upload.body["base"]);
    EXPECT_EQ(bases, (std::vector<PlainJson>{0, 1}));
}

TEST_F(SyncRunTest, AFailedUploadKeepsEarlierWritesAndTheOldSnapshot)
{
    fillA();
    m_a->sync();
    m_b->sync();
    const std::optional<QString> snapshot = m_b->prefs().getString("syncBase");
    ASSERT_TRUE(snapshot);

    serverWrite("speed", {{"t", "d"}, {"v", 0.75}});
    m_b->prefs().setStringList("watched", texts({"movie:2", "movie:4"}));
    m_relay->fault("watched", SyncRelay::Fault::error);
    try {
        m_b->sync();
        ADD_FAILURE() << "the run did not fail";
    } catch (const SyncException &error) {
        EXPECT_EQ(error.message(), "The server answered with an error (500).");
    }
    EXPECT_EQ(m_b->prefs().getDouble("speed"), 0.75);
    EXPECT_EQ(m_b->settings().speed(), 0.75);
    EXPECT_EQ(m_b->prefs().getString("syncBase"), snapshot);

    // The next run merges from the old snapshot and finishes the job.
    m_relay->fault("watched", SyncRelay::Fault::none);
    m_b->sync();
    EXPECT_EQ(serverItems()["watched"]["value"], R"({"t":"l","v":["movie:2","movie:4"]})");
    EXPECT_EQ(m_b->base()["speed"]["value"], R"({"t":"d","v":0.75})");
}

TEST_F(SyncRunTest, ASnapshotThatIsNotJsonIsReplaced)
{
    fillA();
    m_a->sync();
    for (const char *damaged : {"{not json", R"({"speed":{"rev":"one","value":null}})", "[]"}) {
        SCOPED_TRACE(damaged);
        m_a->prefs().setString("syncBase", damaged);
        m_a->sync();
        const PlainJson base = m_a->base();
        ASSERT_TRUE(base.is_object());
        EXPECT_EQ(base.size(), 7u);
        EXPECT_EQ(base["speed"]["value"], R"({"t":"d","v":1.5})");
        EXPECT_TRUE(base["speed"]["rev"].is_number_integer());
    }
    // A snapshot held as another type counts as none too.
    m_a->prefs().setStringList("syncBase", texts({"x"}));
    m_a->sync();
    EXPECT_EQ(m_a->base().size(), 7u);

    // Signing out forgets it, and nothing else.
    awaitTask(SyncEngine::forget(m_a->harness().prefsHandle()));
    EXPECT_FALSE(m_a->prefs().contains("syncBase"));
    EXPECT_EQ(m_a->prefs().getDouble("speed"), 1.5);
}

TEST_F(SyncRunTest, ValuesNoReaderTakesAreLeftAlone)
{
    const struct {
        const char *key;
        const char *envelope;
        std::optional<PreferenceValue> stored; // none: not written
    } cases[] = {
        {"subSize", R"({"t":"s","v":"big"})", std::nullopt},
        {"subsOn", R"({"t":"i","v":1})", std::nullopt},
        {"shaderCustom", R"({"t":"l","v":["{\"id\":\"x\"}"]})", std::nullopt},
        {"profiles", R"({"t":"l","v":["{\"id\":\"main\"}"]})", std::nullopt},
        {"sources", R"({"t":"l","v":["{\"name\":\"x\",\"type\":\"tape\"}"]})", std::nullopt},
        {"active", R"({"t":"b","v":true})", std::nullopt},
        {"seekSecs", R"({"t":"d","v":15.0})", PreferenceValue(qint64(15))},
        {"speed", R"({"t":"i","v":2})", PreferenceValue(2.0)},
        {"subColor", R"({"t":"i","v":4294901760})", PreferenceValue(qint64(4294901760))},
        {"shaderOrder", R"({"t":"l","v":["warm","sharpen"]})", PreferenceValue(texts({"warm", "sharpen"}))},
        {"favorites", R"({"t":"l","v":["live:1"]})", PreferenceValue(texts({"live:1"}))},
        {"language", R"({"t":"s","v":"it"})", PreferenceValue(QStringLiteral("it"))},
    };
    for (const auto &c : cases)
        serverWrite(c.key, PlainJson::parse(c.envelope));
    const PlainJson before = serverItems();

    const test::MessageLog log(QStringLiteral("brintle.sync.warning=true"));
    m_b->sync();
    m_b->sync(); // still left alone, and still logged once a run
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(m_b->prefs().value(c.key), c.stored);
        EXPECT_EQ(m_b->base().contains(c.key), c.stored.has_value());
        if (!c.stored) {
            EXPECT_EQ(serverItems()[c.key], before[c.key]) << "a skipped key was uploaded";
        }
    }
    // Converted values go back in their converted form; the others were taken as they came.
    EXPECT_EQ(serverItems()["seekSecs"]["value"], R"({"t":"i","v":15})");
    EXPECT_EQ(serverItems()["speed"]["value"], R"({"t":"d","v":2.0})");
    EXPECT_EQ(serverItems()["language"], before["language"]);
    // Each skipped key is named once a run, and no value is logged.
    const QStringList warnings = log.texts(QStringLiteral("brintle.sync"));
    EXPECT_EQ(warnings.filter(QStringLiteral("of subSize ")).size(), 2) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.filter(QStringLiteral("big")).isEmpty());

    // The three state objects start again over what the run wrote.
    EXPECT_NO_THROW(m_b->start());
    EXPECT_EQ(m_b->settings().seekSecs(), 15);
    EXPECT_EQ(m_b->settings().subSize(), 36.0);
    EXPECT_TRUE(m_b->settings().subsOn());
    EXPECT_EQ(m_b->settings().language(), "it");
    EXPECT_EQ(m_b->profiles().profiles().size(), 1u);
}

namespace {

const QString kProviderSecret = QStringLiteral("secret-of-first");
const QString kOldSecret = QStringLiteral("old-save-secret");

// Whether any file of the server's database folder holds the text.
bool databaseHolds(const SyncServerProcess &server, const QString &text)
{
    const QDir folder = QFileInfo(server.databasePath()).dir();
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files)) {
        QFile data(file.filePath());
        if (data.open(QIODevice::ReadOnly) && data.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

bool providerSaw(test::InProcessProvider &provider, const QString &text)
{
    for (const auto &request : provider.server().requests())
        if (QString::fromStdString(request.path + "?" + request.query).contains(text))
            return true;
    return false;
}

} // namespace

TEST_F(SyncRunTest, ProviderPasswordsNeverLeaveTheDevice)
{
    testprovider::ServerOptions firstOptions = test::smallProvider({6, 4, 2, 3});
    firstOptions.pass = kProviderSecret.toStdString();
    test::InProcessProvider first(firstOptions);
    test::InProcessProvider other(test::smallProvider({6, 4, 2, 3}));
    ASSERT_TRUE(first.started() && other.started());

    awaitTask(m_b->app().addSource(test::xtreamSourceOf("TV", first)));
    ASSERT_EQ(m_b->app().library().loadError(), std::nullopt);
    // An older save that still carries a playlist password in its address and record.
    QStringList saved = m_b->prefs().getStringList("sources").value_or(QStringList());
    const QString oldText = qstr(PlainJson{
        {"name", "Old"},
        {"type", "m3u"},
        {"url", utf8("http://me:" + kOldSecret + "@x.example/get.php?password=" + kOldSecret + "&type=m3u")},
        {"user", ""},
        {"pass", utf8(kOldSecret)}}.dump());
    saved << oldText;
    m_b->prefs().setStringList("sources", saved);

    m_b->sync();
    EXPECT_FALSE(databaseHolds(m_server, kProviderSecret));
    EXPECT_FALSE(databaseHolds(m_server, kOldSecret));
    EXPECT_TRUE(databaseHolds(m_server, QStringLiteral("x.example"))) << "the database was not where it was looked for";

    // Another device moves TV to another host.
    PlainJson onServer = PlainJson::parse(serverItems()["sources"]["value"].get<std::string>());
    PlainJson tv = PlainJson::parse(onServer["v"][0].get<std::string>());
    ASSERT_EQ(tv["name"], "TV");
    tv["url"] = utf8(other.baseUrl());
    onServer["v"][0] = tv.dump();
    serverWrite("sources", onServer);

    m_b->sync();
    ASSERT_TRUE(m_b->harness().settle());
    ASSERT_EQ(m_b->app().sourceBook().sources().size(), 2u);
    const Source &moved = m_b->app().sourceBook().sources().front();
    EXPECT_EQ(moved.url, other.baseUrl());
    EXPECT_EQ(moved.pass, QString());
    EXPECT_TRUE(SourceBook::needsPassword(moved));
    EXPECT_FALSE(providerSaw(other, kProviderSecret));
    // The source that came back as it left keeps this device's own text.
    EXPECT_EQ(m_b->prefs().getStringList("sources").value_or(QStringList()).value(1), oldText);
    EXPECT_FALSE(databaseHolds(m_server, kProviderSecret));
    EXPECT_FALSE(databaseHolds(m_server, kOldSecret));
}
