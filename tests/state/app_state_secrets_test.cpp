// A stored password only ever goes to the host it was saved for.
#include "state/app_state.h"

#include <nlohmann/json.hpp>

#include "services/sync/sync_policy.h"
#include "state/source_secrets.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/test_provider.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::awaitTask;
using brintle::test::InProcessProvider;
namespace tp = brintle::testprovider;

namespace {

// Tests how a saved password is bound to a host. Adding a source puts the password in the key
// store together with the host it belongs to, while the address stays in the preferences. The
// tests then rewrite the address behind the state's back, restart or reload it, and look at the
// password the source ends up with. A second server on another host name keeps a log of its
// requests, which must not contain the first one's password.
const QString kSecret = QStringLiteral("secret-of-first");

// The secret is the provider's real password, so loading from it works and the same text can be
// searched for in the other server's log.
tp::ServerOptions firstProvider()
{
    tp::ServerOptions options = test::smallProvider({6, 4, 2, 3});
    options.pass = kSecret.toStdString();
    return options;
}

// Two providers: the fixture's own, whose password is saved, and another host.
class AppStateSecretsTest : public test::AppStateFixture
{
protected:
    AppStateSecretsTest() : AppStateFixture(firstProvider()) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_other.started());
        AppStateFixture::SetUp();
    }

    // The saved list as a sync or an import would leave it: the source's address replaced.
    void rewriteSavedAddress(const QString &url)
    {
        QStringList texts = m_harness.prefs().getStringList("sources").value_or(QStringList());
        ASSERT_EQ(texts.size(), 1);
        // Only the address changes; the key store keeps the old password and its host. That
        // mismatch is what the tests are about, so the list must be written before the restart or
        // reload that reads it.
        Json json = Json::parse(utf8(texts.front()));
        json["url"] = utf8(url);
        texts.front() = qstr(json.dump());
        m_harness.prefs().setStringList("sources", texts);
    }

    // Every request the other server saw, with its query.
    bool otherServerSawSecret()
    {
        // The secret consists of letters and hyphens, which percent-encoding leaves alone, so a
        // plain search of the raw query finds it.
        for (const auto &request : m_other.server().requests())
            if (QString::fromStdString(request.query).contains(kSecret))
                return true;
        return false;
    }

    QString otherHostBase() { return "http://localhost:" + QString::number(m_other.server().port()); }

    InProcessProvider &m_first = m_provider;
    InProcessProvider m_other{};
};

} // namespace

TEST(SourceSecretsTest, HostsAreComparedNormalised)
{
    // A port is dropped only when it is the default of its own scheme: 80 goes under http but
    // stays under https. Text that names no host gives an empty string.
    const struct {
        const char *label;
        QString address;
        QString host;
    } cases[] = {
        {"lower case, default port dropped", "HTTP://Provider.Example:80/get.php", "provider.example"},
        {"https default port dropped", "https://provider.example:443", "provider.example"},
        {"other ports kept", "http://provider.example:8080/", "provider.example:8080"},
        {"port 80 under https kept", "https://provider.example:80", "provider.example:80"},
        {"blanks around", "  http://127.0.0.1:8000/x \r", "127.0.0.1:8000"},
        {"no host", "not an address", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SourceSecrets::normalizedHost(c.address), c.host) << c.label;

    // A multi-line playlist's password belongs to the line that carries it.
    const Source lines{
        "L", SourceType::m3u, "http://one.example/a.m3u\nhttp://two.example:81/get.php?password=s", {}, {}};
    // The first line names one.example but has no password, so the host is taken from the second
    // line, port included.
    EXPECT_EQ(SourceSecrets::passwordHost(lines), "two.example:81");
    EXPECT_EQ(SourceSecrets::storedPassword(lines), "s");
}

TEST_F(AppStateSecretsTest, PasswordIsNotSentWhenTheSavedAddressNamesAnotherHost)
{
    awaitTask(m_harness.state().addSource(test::xtreamSourceOf("TV", m_first)));
    ASSERT_EQ(m_harness.state().library().loadError(), std::nullopt);

    // The same host written another way still gets it.
    rewriteSavedAddress("HTTP://127.0.0.1:" + QString::number(m_first.server().port()) + "/");
    m_harness.restart();
    EXPECT_EQ(m_harness.state().sourceBook().sources().front().pass, kSecret);

    rewriteSavedAddress(otherHostBase());
    m_harness.restart();
    AppState &state = m_harness.state();
    // Start-up work has to be over before the log is read, or a request still on its way would be
    // overlooked.
    ASSERT_TRUE(m_harness.settle());
    EXPECT_EQ(state.sourceBook().sources().front().pass, QString());
    EXPECT_TRUE(SourceBook::needsPassword(state.sourceBook().sources().front()));
    EXPECT_FALSE(otherServerSawSecret());

    // Typed in again, the password is bound to the new host.
    awaitTask(state.setSourcePassword(state.sourceBook().sources().front(), "demo-pass"));
    EXPECT_EQ(state.library().loadError(), std::nullopt);
    EXPECT_EQ(m_harness.keys().entries.value("passHost:TV"), QUrl(otherHostBase()).authority());
}

TEST_F(AppStateSecretsTest, SyncedAddressOfAnotherHostDropsThePasswordInMemory)
{
    awaitTask(m_harness.state().addSource(test::xtreamSourceOf("TV", m_first)));
    AppState &state = m_harness.state();

    // The added slash changes the text of the address but not its host, so a reload must keep the
    // password.
    rewriteSavedAddress(m_first.baseUrl() + "/");
    state.reloadFromPrefs();
    EXPECT_EQ(state.sourceBook().sources().front().pass, kSecret);

    rewriteSavedAddress(otherHostBase());
    state.reloadFromPrefs();
    ASSERT_TRUE(m_harness.settle());
    EXPECT_EQ(state.sourceBook().sources().front().pass, QString());
    EXPECT_TRUE(SourceBook::needsPassword(state.sourceBook().sources().front()));
}

TEST_F(AppStateSecretsTest, PlaylistPasswordFollowsTheLineThatCarriedIt)
{
    const QString withPassword = m_first.baseUrl() + "/get.php?username=demo&password=" + kSecret + "&type=m3u_plus";
    const QString plain = otherHostBase() + "/get.php?username=demo&password=&type=m3u_plus";
    awaitTask(m_harness.state().addSource(test::playlistSourceOf("Lists", withPassword + "\n" + plain)));
    EXPECT_EQ(m_harness.keys().entries.value("passHost:Lists"), QUrl(m_first.baseUrl()).authority());

    m_harness.restart();
    ASSERT_TRUE(m_harness.settle());
    // The password is put back into the first line alone; the second keeps its empty parameter.
    EXPECT_EQ(m_harness.state().sourceBook().sources().front().url, withPassword + "\n" + plain);

    // The line that took the password now names the other server: it stays without one.
    rewriteSavedAddress(SyncPolicy::stripUrlPassword(plain + "\n" + withPassword).replace("127.0.0.1", "localhost"));
    m_harness.restart();
    ASSERT_TRUE(m_harness.settle());
    EXPECT_FALSE(m_harness.state().sourceBook().sources().front().url.contains(kSecret));
    EXPECT_FALSE(otherServerSawSecret());
}

TEST_F(AppStateSecretsTest, APlaylistTokenIsKeptInTheKeyStoreAndComesBack)
{
    // Some providers put the login's secret in a token, auth or key parameter.
    const struct {
        const char *parameter;
        const char *secret;
    } cases[] = {{"token", "tok-3f9a"}, {"auth", "au-77"}, {"key", "k%2B1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parameter);
        const QString name = QStringLiteral("List ") + QLatin1String(c.parameter);
        const QString address =
            m_first.baseUrl() + "/get.php?type=m3u_plus&" + QLatin1String(c.parameter) + "=" + QLatin1String(c.secret);
        awaitTask(m_harness.state().addSource(test::playlistSourceOf(name, address)));
        ASSERT_TRUE(m_harness.settle());
        EXPECT_FALSE(m_harness.preferencesFile().contains(c.secret));
        // The key store holds the decoded value, so k%2B1 is kept as k+1. The address is expected
        // back in its encoded form after the restart.
        EXPECT_EQ(m_harness.keys().entries.value(SourceSecrets::passwordKey(name)),
                  QUrl::fromPercentEncoding(QByteArray(c.secret)));

        m_harness.restart();
        ASSERT_TRUE(m_harness.settle());
        // Sources pile up from case to case, so this one is looked up by name; the flag makes the
        // test fail if the loop matches nothing.
        bool found = false;
        for (const Source &source : m_harness.state().sourceBook().sources()) {
            if (source.name == name) {
                found = true;
                EXPECT_EQ(source.url, address);
            }
        }
        EXPECT_TRUE(found);
        EXPECT_FALSE(m_harness.preferencesFile().contains(c.secret));
    }
}
