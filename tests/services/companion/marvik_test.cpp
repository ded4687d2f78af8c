/*
 * Checks three rules for the Marvik tab: which address a setting stands for, when the tab is shown
 * and which links stay inside its view. marvikAddress gives a URL or std::nullopt, and without an
 * address marvikTabVisible answers false. marvikOwnPage compares a link with the home address.
 * Each test walks a table of inputs and expected answers.
 */
#include "services/companion/marvik.h"

#include <gtest/gtest.h>

using namespace brintle;

TEST(MarvikTest, AddressFromTheSetting)
{
    const QUrl fallback(QString::fromLatin1(kMarvikDefaultAddress));
    // The first two rows expect this default, so it has to meet the https rule itself.
    ASSERT_EQ(fallback.scheme(), "https");
    struct Case {
        const char *label;
        const char *setting;
        std::optional<QUrl> address;
    };
    const Case cases[] = {
        {"empty: the default", "", fallback},
        {"blanks: the default", "   ", fallback},
        {"https as written", "https://films.example.org/find?x=1", QUrl("https://films.example.org/find?x=1")},
        {"surrounding blanks trimmed", "  https://films.example.org  ", QUrl("https://films.example.org")},
        {"host and path without scheme: https", "films.example.org/start", QUrl("https://films.example.org/start")},
        {"host with port without scheme", "films.example.org:8443", QUrl("https://films.example.org:8443")},
        {"capital scheme", "HTTPS://films.example.org", QUrl("https://films.example.org")},
        {"plain http on the home network: nothing", "http://192.168.1.20/", std::nullopt},
        {"plain http elsewhere: nothing", "http://films.example.org", std::nullopt},
        {"plain http to localhost with a port", "http://localhost:8080/", QUrl("http://localhost:8080/")},
        {"plain http to 127.0.0.1", "http://127.0.0.1:3000", QUrl("http://127.0.0.1:3000")},
        {"plain http to a name starting with localhost", "http://localhost.example.org", std::nullopt},
        {"ftp: nothing", "ftp://films.example.org", std::nullopt},
        {"javascript: nothing", "javascript://alert(1)", std::nullopt},
        {"file: nothing", "file:///etc/passwd", std::nullopt},
        {"no host: nothing", "https://", std::nullopt},
        {"no host with path: nothing", "https:///path", std::nullopt},
        {"unparsable: nothing", "https://exa mple.org", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(marvikAddress(QString::fromUtf8(c.setting)), c.address) << c.label;
}

TEST(MarvikTest, TabOnlyWhenSwitchedOnOutsideTvModeWithAnAddress)
{
    struct Case {
        const char *setting;
        bool tabOn;
        bool tv;
        bool visible;
    };
    // The second row meets the conditions, and each row after it breaks one: the switch, TV mode,
    // the address. An empty setting still shows the tab because it stands for the default address.
    const Case cases[] = {
        {"", true, false, true},
        {"https://films.example.org", true, false, true},
        {"https://films.example.org", false, false, false},
        {"https://films.example.org", true, true, false},
        {"ftp://films.example.org", true, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(marvikTabVisible(QString::fromLatin1(c.setting), c.tabOn, c.tv), c.visible)
            << c.setting << " tab " << c.tabOn << " tv " << c.tv;
}

TEST(MarvikTest, OwnPagesStayInTheView)
{
    const QUrl home("https://films.example.org/start");
    struct Case {
        const char *label;
        QUrl home;
        const char *target;
        bool own;
    };
    // Host and port must both agree, with the scheme's default port filled in: https with :443
    // written out matches home, while http on the same host means 80 against 443. about:blank,
    // data and blob links have no host to compare and count as own; a mail link has none either
    // and does not.
    const Case cases[] = {
        {"same host, another path", home, "https://films.example.org/film/1", true},
        {"same host with the default port written", home, "https://films.example.org:443/x", true},
        {"same host, another port", home, "https://films.example.org:8443/x", false},
        {"same host over http (port 80)", home, "http://films.example.org/x", false},
        {"another host", home, "https://tracker.example.net/", false},
        {"a sub-domain", home, "https://cdn.films.example.org/", false},
        {"host case does not matter", home, "https://FILMS.example.org/", true},
        {"about:blank", home, "about:blank", true},
        {"data page", home, "data:text/html,hi", true},
        {"blob", home, "blob:https://films.example.org/1234", true},
        {"a mail link", home, "mailto:someone@example.org", false},
        {"http home on a port, same port", QUrl("http://localhost:8080/"), "http://localhost:8080/a", true},
        {"http home on a port, default port", QUrl("http://localhost:8080/"), "http://localhost/a", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(marvikOwnPage(c.home, QUrl(QString::fromLatin1(c.target))), c.own) << c.label;
}
