// The brintle-sync-server program, started for each test with a database of its own and
// driven over HTTP as the app's sync client drives it.
#include "server/sync_server_harness.h"
#include "support/tls_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using brintle::test::peakResidentKiB;
using brintle::test::Reply;
using brintle::test::SyncClient;
using brintle::test::SyncServerProcess;
using brintle::test::TlsFiles;
using nlohmann::json;

namespace {

// The answer to a token that was once good and has ended. A call with no token at all gets another
// sentence, so the two constants and literals below are not interchangeable.
const std::string notSignedIn = "This device is no longer signed in to the sync server. Sign in again.";
// Shared by a wrong password, an unknown e-mail and a missing password, so the answer does not
// tell whether an account exists.
const std::string wrongLogin = "The e-mail address or the password is wrong.";

// One entry of "items" as the server is expected to send it. `value` is json rather than a string
// because a deleted key is kept with null.
json item(const json &value, std::int64_t rev)
{
    return {{"value", value}, {"rev", rev}};
}

// Checks the status with EXPECT, since ASSERT cannot be used in a function that returns a value.
// An answer without "items" yields null, which differs from the empty object of an account with no
// keys, so a failed fetch is not mistaken for an empty one. A body that is not a JSON object makes
// value() throw, which fails the test.
json itemsOf(SyncClient &client, const std::string &token)
{
    const Reply reply = client.get("/api/data", token);
    EXPECT_EQ(reply.status, 200) << reply.error();
    return reply.body.value("items", json());
}

// A file that cannot be opened gives an empty string and no error, so a caller looking for the
// absence of something must first find a text it knows to be there.
std::string fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Sends a request head and then the pieces `next` gives (until it gives none), reading what
// the server answers meanwhile: the body bytes it took and the head of its first answer.
struct Flood {
    // Counts what the socket accepted from the pieces, chunk framing included; the request head is
    // not counted.
    std::size_t sent = 0;
    // Stays empty when connecting failed or the connection ended before an answer; may also hold
    // the start of the answer's body.
    std::string answer;
};

// Uses a plain socket so that an answer is seen while the body is still going out. `next` is asked
// for a piece only once the previous one has gone completely, and never again after it has
// returned an empty string. The call returns at the first complete answer head, at the end of the
// connection or after the time limit, whichever comes first.
Flood flood(int port, const std::string &head, const std::function<std::string()> &next)
{
    Flood result;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The head goes out with one blocking send and must be taken whole. MSG_NOSIGNAL turns a write
    // to a closed connection into an error; without it SIGPIPE would end the whole test program.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) {
        if (fd >= 0)
            ::close(fd);
        return result;
    }
    std::string pending = next();
    // Bounds the loop for a server that neither reads, answers nor closes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The blank line ends an answer's head, and nothing more is sent after it. A server that
    // answers early therefore leaves `sent` short of the full body.
    while (std::chrono::steady_clock::now() < until && result.answer.find("\r\n\r\n") == std::string::npos) {
        // Asks for POLLOUT only while something is left to send. An idle socket is nearly always
        // writable, so asking for it all the time would make poll return at once and the loop spin
        // while waiting for the answer.
        pollfd p{fd, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
        // A timeout and an interrupted poll both just go round again, where the time limit is
        // checked.
        if (::poll(&p, 1, 200) <= 0)
            continue;
        // Reading comes before writing and before the hang-up check, so an answer sent just before
        // the server closed is still collected.
        if (p.revents & POLLIN) {
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            result.answer.append(buf, static_cast<std::size_t>(n));
        }
        if ((p.revents & POLLOUT) && !pending.empty()) {
            // The socket itself is blocking, and POLLOUT promises only some room. Without
            // MSG_DONTWAIT a 64 KiB piece could block here until the server read it, and an answer
            // sent meanwhile would go unread.
            const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // EAGAIN leaves `pending` as it was for the next round; other errors mean the
            // connection is gone.
            if (n < 0 && errno != EAGAIN)
                break;
            if (n > 0) {
                result.sent += static_cast<std::size_t>(n);
                // A send may take only part of a piece. The rest stays in front, so the bytes
                // reach the server in order and without gaps.
                pending.erase(0, static_cast<std::size_t>(n));
                if (pending.empty())
                    pending = next();
            }
        }
        if (p.revents & (POLLERR | POLLHUP))
            break;
    }
    ::close(fd);
    return result;
}

} // namespace

// Runs the same two registrations under each mode and compares what health announces with what
// register does. In "first" the one successful registration closes the server, so the second gets
// 403.
TEST(SyncServerTest, RegistrationFollowsTheMode)
{
    struct Case {
        const char *mode;
        const char *before; // health before any account
        int owner;          // the first register
        const char *after;  // health after it
        int second;         // a register with another e-mail
    };
    const Case cases[] = {
        {"open", "open", 201, "open", 201},
        {"first", "first", 201, "closed", 403},
        {"closed", "closed", 403, "closed", 403},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // A new process with its own database for each mode, since the expectations start from a
        // server without accounts.
        SyncServerProcess server({QStringLiteral("--registration"), QString::fromLatin1(c.mode)});
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        SyncClient client(server.baseUrl());
        // Compares the whole body, so a field added to the health answer fails here.
        EXPECT_EQ(client.get("/api/health").body, json({{"ok", true}, {"registration", c.before}}));

        const Reply owner = client.post(
            "/api/register", {{"email", " Owner@Example.org "}, {"password", "owner-pass"}, {"device", "laptop"}});
        EXPECT_EQ(owner.status, c.owner);
        if (c.owner == 201) {
            EXPECT_EQ(owner.body.value("email", ""), "Owner@Example.org") << "trimmed, case kept";
            EXPECT_EQ(owner.body.value("token", "").size(), 43u);
            // Using the token at once shows that registering also signs in, and that a new account
            // starts with an empty object rather than null.
            EXPECT_EQ(itemsOf(client, owner.body.value("token", "")), json::object());
        } else {
            EXPECT_EQ(owner.error(), "This server is not accepting new accounts.");
        }
        EXPECT_EQ(client.get("/api/health").body.value("registration", ""), c.after);

        // Leaves out "device", which the server accepts: in the open mode this still answers 201.
        const Reply second =
            client.post("/api/register", {{"email", "second@example.org"}, {"password", "second-pass"}});
        EXPECT_EQ(second.status, c.second);
        if (c.second == 403) {
            EXPECT_EQ(second.error(), "This server is not accepting new accounts.");
        }

        // In the other modes registration is closed by now, so a repeated e-mail would get 403 and
        // never reach the check for duplicates. The string_view compares the text; comparing the
        // two pointers would not.
        if (std::string_view(c.mode) == "open") {
            // The same e-mail in other letter case is the same account.
            const Reply again =
                client.post("/api/register", {{"email", "OWNER@example.ORG"}, {"password", "another-pass"}});
            EXPECT_EQ(again.status, 409);
            EXPECT_EQ(again.error(), "There is already an account with this e-mail address. Sign in instead.");
        }
    }
}

// Passwords are measured in characters and not bytes, and e-mail addresses are matched without
// regard to case or surrounding spaces. The table then sends one bad input at a time and expects
// the exact status and sentence.
TEST(SyncServerTest, SignInChecksTheAccountAndItsInput)
{
    SyncServerProcess server({QStringLiteral("--registration"), QStringLiteral("open")});
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    ASSERT_FALSE(client.registerAccount("me@example.org", "pässwörd").empty())
        << "8 characters in 10 bytes is long enough";

    const Reply signedIn = client.post("/api/login", {{"email", "  ME@example.org"}, {"password", "pässwörd"}});
    EXPECT_EQ(signedIn.status, 200);
    EXPECT_EQ(signedIn.body.value("email", ""), "me@example.org") << "the e-mail as registered";

    struct Case {
        const char *label;
        const char *path;
        std::string body;
        int status;
        std::string error;
    };
    // Seven two-byte letters make 14 bytes, so a check that counted bytes would let that password
    // through. The nested arrays take 16000 bytes, just under the 16384 that account calls accept,
    // so they reach the JSON parser and get 400 instead of 413.
    const Case cases[] = {
        {"a wrong password", "/api/login", R"({"email":"me@example.org","password":"passwörd!"})", 401, wrongLogin},
        {"an unknown e-mail", "/api/login", R"({"email":"you@example.org","password":"pässwörd"})", 401, wrongLogin},
        {"no password", "/api/login", R"({"email":"me@example.org"})", 400, wrongLogin},
        {"7 characters in 14 bytes", "/api/register", R"({"email":"new@example.org","password":"äöüäöüä"})", 400,
         "The password needs at least 8 characters."},
        {"a password that is not text", "/api/register", R"({"email":"new@example.org","password":12345678})", 400,
         "The password needs at least 8 characters."},
        {"no at sign", "/api/register", R"({"email":"new.example.org","password":"long enough"})", 400,
         "That does not look like an e-mail address."},
        {"a space inside", "/api/register", R"({"email":"new one@example.org","password":"long enough"})", 400,
         "That does not look like an e-mail address."},
        {"not JSON", "/api/register", "email=new@example.org", 400,
         "The request is not a JSON object of the expected form."},
        {"an array", "/api/login", R"(["me@example.org","pässwörd"])", 400,
         "The request is not a JSON object of the expected form."},
        {"deep nesting", "/api/login", std::string(8000, '[') + std::string(8000, ']'), 400,
         "The request is not a JSON object of the expected form."},
    };
    // SyncClient takes its bodies as json values and so could not send text that is not JSON; this
    // client sends the bytes as they are.
    httplib::Client raw("127.0.0.1", server.port());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto res = raw.Post(c.path, c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // Parsing without exceptions turns a body that is not JSON into a discarded value, which
        // equals nothing, so it shows up as a failed comparison.
        EXPECT_EQ(json::parse(res->body, nullptr, false), json({{"error", c.error}}));
    }

    // Every refusal is a sentence, also for paths and methods the server does not have.
    const auto unknown = raw.Get("/api/nothing");
    // Must stop the test when no answer came, because the lines below dereference the result.
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(json::parse(unknown->body, nullptr, false), json({{"error", "There is no such call on this server."}}));
    const auto wrongMethod = raw.Post("/api/health", "{}", "application/json");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);
    EXPECT_EQ(wrongMethod->get_header_value("Allow"), "GET");
    EXPECT_EQ(json::parse(wrongMethod->body, nullptr, false),
              json({{"error", "This call does not take that method."}}));
    // The library would leave a body on a GET unread; it is refused, with an answer.
    const Flood bodyOnGet =
        flood(server.port(), "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello",
              [] { return std::string(); });
    EXPECT_TRUE(bodyOnGet.answer.starts_with("HTTP/1.1 413")) << bodyOnGet.answer;
}

// Three tokens of one account are ended step by step: one by logout, one by the password change,
// the rest by deletion. The order matters, as each step relies on the tokens that the earlier ones
// left working.
TEST(SyncServerTest, TokensEndWithLogoutPasswordChangeAndDeletion)
{
    SyncServerProcess server({QStringLiteral("--registration"), QStringLiteral("open")});
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    const std::string laptop = client.registerAccount("me@example.org", "first password", "laptop");
    const std::string phone = client.login("me@example.org", "first password", "phone");
    const std::string tv = client.login("me@example.org", "first password", "tv");
    ASSERT_FALSE(laptop.empty() || phone.empty() || tv.empty());
    // This item is the witness for later: it has to survive the refused deletion and be gone once
    // the account is deleted and registered anew.
    ASSERT_EQ(client.putValue("favorites", R"({"t":"l","v":["a"]})", 0, laptop).status, 200);

    // Logout ends the calling token only.
    EXPECT_EQ(client.post("/api/logout", json::object(), phone).status, 204);
    const Reply afterLogout = client.get("/api/data", phone);
    EXPECT_EQ(afterLogout.status, 401);
    EXPECT_EQ(afterLogout.error(), notSignedIn);
    EXPECT_EQ(client.get("/api/data", laptop).status, 200);
    EXPECT_EQ(client.get("/api/data", tv).status, 200);
    const Reply noToken = client.get("/api/data");
    EXPECT_EQ(noToken.status, 401);
    EXPECT_EQ(noToken.error(), "Sign in to the sync server first.");

    // A wrong current password keeps the device signed in (403, not 401).
    const Reply wrongOld = client.post("/api/password", {{"old", "not it"}, {"new", "second password"}}, laptop);
    EXPECT_EQ(wrongOld.status, 403);
    EXPECT_EQ(wrongOld.error(), "The password is wrong.");
    // The old password is right here, so the length of the new one is the only reason to refuse.
    const Reply shortNew = client.post("/api/password", {{"old", "first password"}, {"new", "short"}}, laptop);
    EXPECT_EQ(shortNew.status, 400);
    EXPECT_EQ(shortNew.error(), "The password needs at least 8 characters.");
    // Asks with the tv token because a successful change would have ended it. The laptop token
    // survives a change and would prove nothing.
    EXPECT_EQ(client.get("/api/data", tv).status, 200) << "nothing changed yet";

    // A change ends every other token; the caller's goes on.
    EXPECT_EQ(client.post("/api/password", {{"old", "first password"}, {"new", "second password"}}, laptop).status,
              204);
    EXPECT_EQ(client.get("/api/data", tv).status, 401);
    EXPECT_EQ(client.get("/api/data", laptop).status, 200);
    EXPECT_TRUE(client.login("me@example.org", "first password").empty());
    // A second live token, so that the deletion can be seen to end more than the token that asked
    // for it.
    const std::string phoneAgain = client.login("me@example.org", "second password", "phone");
    ASSERT_FALSE(phoneAgain.empty());

    // Deleting with a wrong password changes nothing.
    const Reply wrongDelete = client.del("/api/account", {{"password", "first password"}}, laptop);
    EXPECT_EQ(wrongDelete.status, 403);
    EXPECT_EQ(wrongDelete.error(), "The password is wrong.");
    EXPECT_EQ(itemsOf(client, phoneAgain), json({{"favorites", item(R"({"t":"l","v":["a"]})", 1)}}));

    // The right password removes the account, its items and every token.
    EXPECT_EQ(client.del("/api/account", {{"password", "second password"}}, laptop).status, 204);
    EXPECT_EQ(client.get("/api/data", laptop).status, 401);
    EXPECT_EQ(client.get("/api/data", phoneAgain).status, 401);
    EXPECT_TRUE(client.login("me@example.org", "second password").empty());
    const std::string fresh = client.registerAccount("me@example.org", "third password");
    ASSERT_FALSE(fresh.empty()) << "the e-mail is free again";
    EXPECT_EQ(itemsOf(client, fresh), json::object());
}

// A put names in "base" the revision it builds on, 0 for a key not yet there. When that equals the
// stored revision the value is kept and the revision goes up by one; otherwise the answer is 409
// with the current copy. Key `favorites:profile1` goes from 0 to 1, 2, 3 (deleted) and 4, with
// refused puts in between.
TEST(SyncServerTest, PutsFollowRevisions)
{
    SyncServerProcess server({QStringLiteral("--registration"), QStringLiteral("open")});
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    const std::string mine = client.registerAccount("me@example.org", "my password");
    const std::string yours = client.registerAccount("you@example.org", "your password");
    ASSERT_FALSE(mine.empty() || yours.empty());
    const std::string key = "favorites:profile1";
    const std::string envelope = R"({"t":"l","v":["live:1","movie:2"]})";

    // A key sent with its colon encoded is stored with the colon.
    Reply reply = client.putValue("favorites%3Aprofile1", envelope, 0, mine);
    EXPECT_EQ(reply.status, 200);
    // With a null default, an answer without "rev" fails the comparison instead of throwing.
    EXPECT_EQ(reply.body.value("rev", json()), 1);
    EXPECT_EQ(itemsOf(client, mine), json({{key, item(envelope, 1)}}));

    // A stale base gets the current copy back.
    reply = client.putValue("favorites%3Aprofile1", "other", 0, mine);
    EXPECT_EQ(reply.status, 409);
    // The conflict carries both value and revision, so a client can merge and put again without
    // another fetch.
    EXPECT_EQ(reply.body.value("value", json()), envelope);
    EXPECT_EQ(reply.body.value("rev", json()), 1);

    // The same key written with a plain colon.
    EXPECT_EQ(client.putValue("favorites:profile1", "other", 1, mine).body.value("rev", json()), 2);

    // Null keeps the key as deleted, under a higher revision, and can be written over.
    EXPECT_EQ(client.putValue("favorites%3Aprofile1", nullptr, 2, mine).body.value("rev", json()), 3);
    EXPECT_EQ(itemsOf(client, mine), json({{key, item(nullptr, 3)}}));
    reply = client.putValue("favorites%3Aprofile1", "late", 2, mine);
    EXPECT_EQ(reply.status, 409);
    // The default is a text because null is the expected value; with a null default a missing
    // field would pass too.
    EXPECT_EQ(reply.body.value("value", json("missing")), nullptr);
    EXPECT_EQ(reply.body.value("rev", json()), 3);
    EXPECT_EQ(client.putValue("favorites%3Aprofile1", "back", 3, mine).body.value("rev", json()), 4);

    // A key the server never had answers a non-zero base with revision 0.
    reply = client.putValue("never", "x", 5, mine);
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.body.value("value", json("missing")), nullptr);
    EXPECT_EQ(reply.body.value("rev", json()), 0);

    // Other encoded characters arrive decoded too.
    EXPECT_EQ(client.putValue("a%2Fb%20c%3Fd%C3%B1", "x", 0, mine).status, 200);
    EXPECT_TRUE(itemsOf(client, mine).contains("a/b c?dñ"));

    // Accounts never see each other's keys; the same key has its own revisions in each.
    EXPECT_EQ(itemsOf(client, yours), json::object());
    // Base 0 is accepted although the other account already has this key at revision 4.
    EXPECT_EQ(client.putValue("favorites%3Aprofile1", "yours", 0, yours).body.value("rev", json()), 1);
    EXPECT_EQ(itemsOf(client, yours), json({{key, item("yours", 1)}}));
    EXPECT_EQ(itemsOf(client, mine)[key], item("back", 4));

    struct Case {
        const char *label;
        json body;
    };
    // Each base that is a valid number is 4, the key's current revision. A put whose bad value was
    // overlooked would thus be stored and caught below, not turned away as a conflict.
    const Case bad[] = {
        {"no value", {{"base", 4}}},
        {"no base", {{"value", "x"}}},
        {"a number as value", {{"value", 5}, {"base", 4}}},
        {"an object as value", {{"value", {{"t", "s"}}}, {"base", 4}}},
        {"a negative base", {{"value", "x"}, {"base", -1}}},
        {"a base as text", {{"value", "x"}, {"base", "4"}}},
        {"a fractional base", {{"value", "x"}, {"base", 3.5}}},
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(c.label);
        // Calls put directly, since putValue fills in both fields itself and could not leave one
        // out.
        reply = client.put("/api/data/favorites%3Aprofile1", c.body, mine);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.error(), "A put needs \"value\" (text or null) and \"base\" (a revision of 0 or more).");
    }
    EXPECT_EQ(itemsOf(client, mine)[key], item("back", 4)) << "nothing refused was stored";
}

TEST(SyncServerTest, BasePathServesTheCallsUnderIt)
{
    // Given with a slash at the end; the announced address has none, so clients can append
    // "/api/..." to it.
    SyncServerProcess server({QStringLiteral("--base-path"), QStringLiteral("/sync/")});
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()) + "/sync");

    SyncClient client(server.baseUrl());
    // No --registration was given, and the mode reads "first", which is why the one account below
    // can be made.
    EXPECT_EQ(client.get("/api/health").body.value("registration", ""), "first");
    const std::string token = client.registerAccount("me@example.org", "my password");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(client.putValue("speed", R"({"t":"d","v":1.5})", 0, token).status, 200);
    EXPECT_EQ(itemsOf(client, token), json({{"speed", item(R"({"t":"d","v":1.5})", 1)}}));

    httplib::Client root("127.0.0.1", server.port());
    // The calls without the prefix, a longer name that merely begins with it, and the prefix
    // alone. The second would succeed if the server compared only the leading characters and not a
    // whole path segment.
    for (const char *path : {"/api/health", "/syncx/api/health", "/sync"}) {
        SCOPED_TRACE(path);
        const auto res = root.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
    }
}

// Tries each limit at its edge: the largest size that is taken, then one byte more.
TEST(SyncServerTest, SizeLimitsAnswer413)
{
    SyncServerProcess server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    const std::string token = client.registerAccount("me@example.org", "my password");
    ASSERT_FALSE(token.empty());

    const std::size_t valueLimit = 4u << 20;
    EXPECT_EQ(client.putValue("big", std::string(valueLimit, 'v'), 0, token).status, 200);
    // Base 1 is the right one, so size is the only ground for refusing.
    Reply reply = client.putValue("big", std::string(valueLimit + 1, 'v'), 1, token);
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.error(), "The value is larger than the server keeps for one key (4 MiB).");
    // Escaped, a value may take more room in the request than it takes stored.
    EXPECT_EQ(client.putValue("big", std::string(valueLimit, '"'), 1, token).status, 200);

    struct KeyCase {
        const char *label;
        std::string encoded;
        int status;
    };
    // The limit counts decoded bytes: "%C3%B1" is six characters in the address but two bytes in
    // the key, so 510 + 2 = 512 fits and 511 + 2 = 513 does not. "%C2%85" is valid UTF-8 and is
    // refused as a control character, while the byte FF cannot occur in UTF-8 at all. The
    // 8000-byte key gets 414, ahead of the key's own check.
    const KeyCase keys[] = {
        {"512 bytes", std::string(510, 'k') + "%C3%B1", 200},
        {"513 bytes", std::string(511, 'k') + "%C3%B1", 400},
        {"empty", "", 400},
        {"a line feed", "a%0Ab", 400},
        {"a NUL", "a%00b", 400},
        {"a C1 control", "a%C2%85b", 400},
        {"not UTF-8", "a%FFb", 400},
        {"longer than any call", std::string(8000, 'k'), 414},
    };
    for (const KeyCase &c : keys) {
        SCOPED_TRACE(c.label);
        reply = client.putValue(c.encoded, "x", 0, token);
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 400) {
            EXPECT_EQ(reply.error(), "A key has 1 to 512 bytes of UTF-8 text without control characters.");
        }
        if (c.status == 414) {
            EXPECT_EQ(reply.error(), "The address is longer than any call of this server.");
        }
    }

    // Account calls take 16 KiB.
    reply = client.post("/api/login", {{"email", "me@example.org"}, {"password", std::string(16u << 10, 'p')}});
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.error(), "The request is larger than this server accepts.");
    EXPECT_EQ(client.get("/api/health").status, 200);
}

// Streams bodies far over the limit in each form HTTP allows and watches the server's peak memory.
// Those of 50 MiB are read to the end and answered with 413; at 200 MiB the server stops reading
// partway.
TEST(SyncServerTest, HugeBodiesAreRefusedWithoutKeepingThem)
{
    const std::size_t mib = 1u << 20;
    // 64 KiB is 65536 bytes, hexadecimal 10000, which is the chunk size line used in the cases
    // below.
    const std::string filler(64u << 10, 'a');
    // Has no closing blank line yet: each case adds its own length header and then the blank line.
    // The token is filled in later, since each case registers on its own server.
    const std::string head = "PUT /api/data/big HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer {token}"
                             "\r\nContent-Type: application/json\r\n";
    // `size` bytes of filler, then `ending` once.
    const auto body = [&](std::size_t size, const std::string &chunkFrame, const std::string &ending) {
        // Captures by value because `chunkFrame` and `ending` refer to temporaries that are gone
        // when the body is sent. The countdown lives inside the function object, so each case's
        // body can be streamed only once.
        return [=, left = size, ended = false]() mutable -> std::string {
            if (left == 0) {
                if (ended)
                    return {};
                ended = true;
                return ending;
            }
            // `size` has to be a multiple of the filler. The count is unsigned, so any other size
            // would wrap around instead of reaching 0, and the body would never end.
            left -= filler.size();
            return chunkFrame.empty() ? filler : chunkFrame + filler + "\r\n";
        };
    };
    char oneChunk[32];
    // Gives "3200000" and a line end for 52428800 bytes. It is sent as part of the head, so it is
    // not in the expected total.
    std::snprintf(oneChunk, sizeof oneChunk, "%zx\r\n", 50 * mib);
    struct Case {
        const char *label;
        std::string head;
        std::function<std::string()> body;
        // Body bytes including framing. In chunks of 64 KiB, 50 MiB make 800 chunks with 7 bytes
        // before and 2 after each, plus 5 to finish: 52428800 + 7200 + 5 = 52436005. The single
        // chunk adds only the 7 bytes of its ending. For the refused bodies the figure is just an
        // upper bound, so their framing is left out.
        std::size_t total;
        bool answered; // the whole body was taken and the answer came back on the connection
    };
    const Case cases[] = {
        {"50 MiB in chunks of 64 KiB", head + "Transfer-Encoding: chunked\r\n\r\n",
         body(50 * mib, "10000\r\n", "0\r\n\r\n"), 50 * mib + std::size_t{800} * 9 + 5, true},
        {"50 MiB in one chunk", head + "Transfer-Encoding: chunked\r\n\r\n" + oneChunk,
         body(50 * mib, "", "\r\n0\r\n\r\n"), 50 * mib + 7, true},
        {"a Content-Length of 50 MiB", head + "Content-Length: " + std::to_string(50 * mib) + "\r\n\r\n",
         body(50 * mib, "", ""), 50 * mib, true},
        {"200 MiB in chunks", head + "Transfer-Encoding: chunked\r\n\r\n", body(200 * mib, "10000\r\n", "0\r\n\r\n"),
         200 * mib, false},
        {"a Content-Length of 200 MiB", head + "Content-Length: " + std::to_string(200 * mib) + "\r\n\r\n",
         body(200 * mib, "", ""), 200 * mib, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A server of its own, so the peak memory is this body's.
        SyncServerProcess server;
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        SyncClient client(server.baseUrl());
        const std::string token = client.registerAccount("me@example.org", "my password");
        ASSERT_FALSE(token.empty());
        std::string request = c.head;
        // 7 is the length of "{token}".
        request.replace(request.find("{token}"), 7, token);

        const Flood result = flood(server.port(), request, c.body);
        if (c.answered) {
            // flood stops at the first answer, so an exact total means the 413 came only after the
            // last byte had been handed over.
            EXPECT_EQ(result.sent, c.total);
            EXPECT_TRUE(result.answer.starts_with("HTTP/1.1 413")) << result.answer.substr(0, 200);
        } else {
            // Only the stop is checked. Closing a connection with unread data can reset it, and an
            // answer may be lost that way.
            EXPECT_LT(result.sent, c.total) << "the server stopped taking the body";
        }
        const long peak = peakResidentKiB(server.pid());
        // peakResidentKiB gives -1 when it cannot read the figure, which would pass the upper
        // bound below unnoticed.
        EXPECT_GT(peak, 0);
        // 64 MiB for the whole process; a 200 MiB body held in memory would go far beyond it.
        EXPECT_LT(peak, 64 * 1024) << "peak resident memory in KiB";
        EXPECT_EQ(itemsOf(client, token), json::object()) << "the server still answers and kept nothing";
    }
}

// Goes through the usual calls over TLS with a client that trusts the server's certificate, then
// shows that two wrongly set up clients get no answer.
TEST(SyncServerTest, ServesHttpsWithItsCertificate)
{
    const TlsFiles tls(QStringLiteral("sync.test"));
    SyncServerProcess server({QStringLiteral("--tls-cert"), tls.certificate(), QStringLiteral("--tls-key"), tls.key()});
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_EQ(server.baseUrl(), "https://127.0.0.1:" + std::to_string(server.port()));

    SyncClient client(server.baseUrl(), tls.certificate().toStdString());
    EXPECT_EQ(client.get("/api/health").body, json({{"ok", true}, {"registration", "first"}}));
    const std::string token = client.registerAccount("me@example.org", "my password");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(client.putValue("language", R"({"t":"s","v":"es"})", 0, token).status, 200);
    EXPECT_EQ(itemsOf(client, token), json({{"language", item(R"({"t":"s","v":"es"})", 1)}}));
    EXPECT_EQ(client.post("/api/logout", json::object(), token).status, 204);

    // Neither plain http nor a client that does not trust the certificate gets an answer.
    SyncClient plain("http://127.0.0.1:" + std::to_string(server.port()));
    // Status 0 means no HTTP answer at all, as opposed to a refusal sent by the server.
    EXPECT_EQ(plain.get("/api/health").status, 0);
    // Both certificates are made for the same name, so trust based on the name alone would let
    // this client through.
    SyncClient untrusting(server.baseUrl(), TlsFiles(QStringLiteral("sync.test")).certificate().toStdString());
    EXPECT_EQ(untrusting.get("/api/health").status, 0);
}

// The store and revision every data answer carries, which devices compare between syncs.
TEST(SyncServerTest, DataAnswersNameTheStoreAndARevisionThatOnlyGrows)
{
    SyncServerProcess server({QStringLiteral("--registration"), QStringLiteral("open")});
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    std::string mine = client.registerAccount("me@example.org", "my password");
    const std::string yours = client.registerAccount("you@example.org", "your password");
    ASSERT_FALSE(mine.empty() || yours.empty());
    struct Mark {
        std::string store;
        // -1 marks an answer without a revision, as 0 is a real one.
        std::int64_t revision = -1;
    };
    const auto markOf = [](const Reply &reply) {
        return Mark{reply.body.value("store", std::string()), reply.body.value("revision", std::int64_t(-1))};
    };
    const auto fetched = [&](const std::string &token) { return markOf(client.get("/api/data", token)); };

    const Mark first = fetched(mine);
    // An empty name would let the comparisons for difference further down pass without meaning
    // anything.
    ASSERT_FALSE(first.store.empty());
    // Two accounts exist by now, so registering does not raise the revision.
    EXPECT_EQ(first.revision, 0);
    EXPECT_NE(fetched(yours).store, first.store) << "each account's data is its own store";

    // Stored values raise it, for every account of the database; reads and refused puts do not.
    Reply put = client.putValue("speed", "a", 0, mine);
    EXPECT_EQ(markOf(put).store, first.store);
    EXPECT_EQ(markOf(put).revision, 1);
    // This is revision 1 of the other account's key, yet the database's revision goes to 2.
    EXPECT_EQ(markOf(client.putValue("speed", "b", 0, yours)).revision, 2);
    // Base 0 is stale, as the key stands at 1. The conflict still carries store and revision, and
    // the revision includes the other account's put.
    const Reply conflict = client.putValue("speed", "c", 0, mine);
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(markOf(conflict).store, first.store);
    EXPECT_EQ(markOf(conflict).revision, 2);
    EXPECT_EQ(fetched(mine).revision, 2);
    // Asked a second time because a read that raised the revision would show only in the next one.
    EXPECT_EQ(fetched(mine).revision, 2);

    // Kept across a restart.
    ASSERT_EQ(server.stop(), 0);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // A new client, since the port is picked afresh at each start and may be another one.
    SyncClient again(server.baseUrl());
    EXPECT_EQ(markOf(again.get("/api/data", mine)).store, first.store);
    EXPECT_EQ(markOf(again.get("/api/data", mine)).revision, 2);

    // The same e-mail registered again after deleting the account is another store.
    ASSERT_EQ(again.del("/api/account", {{"password", "my password"}}, mine).status, 204);
    mine = again.registerAccount("me@example.org", "my password");
    ASSERT_FALSE(mine.empty());
    EXPECT_NE(markOf(again.get("/api/data", mine)).store, first.store);

    // Another database names itself otherwise.
    SyncServerProcess other({QStringLiteral("--registration"), QStringLiteral("open")});
    ASSERT_TRUE(other.start()) << other.error().toStdString();
    SyncClient elsewhere(other.baseUrl());
    const std::string there = elsewhere.registerAccount("me@example.org", "my password");
    const Mark otherMark = markOf(elsewhere.get("/api/data", there));
    EXPECT_EQ(otherMark.revision, 0);
    // The whole names differ between accounts even in one database, so comparing only the first 32
    // characters is the stricter test that the databases themselves differ.
    EXPECT_NE(otherMark.store.substr(0, 32), first.store.substr(0, 32));
}

// Stores a password, two tokens and a value, then searches the raw database files and the log for
// them. The value belongs in the database but not in the log; password and tokens belong in
// neither.
TEST(SyncServerTest, DatabaseKeepsNoSecretsAndSurvivesARestart)
{
    // The real hashing cost, once: the stored hash shows it.
    SyncServerProcess server({QStringLiteral("--registration"), QStringLiteral("open")}, true);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    SyncClient client(server.baseUrl());
    const std::string password = "correct horse battery";
    const std::string value = R"({"t":"s","v":"a value only the database may hold"})";
    const std::string first = client.registerAccount("me@example.org", password, "laptop");
    const std::string second = client.login("me@example.org", password, "phone");
    ASSERT_FALSE(first.empty() || second.empty());
    ASSERT_EQ(client.putValue("tmdbKey", value, 0, first).status, 200);
    ASSERT_EQ(client.putValue("tmdbKey", value, 1, second).status, 200);
    // Stopping first means the files are complete and no longer changing when they are read.
    ASSERT_EQ(server.stop(), 0);

    std::string stored;
    // SQLite may keep recent writes in the -wal file beside the database, so searching sync.db
    // alone could miss something. It normally removes both extra files on a clean close, hence the
    // check that they exist.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString path = server.databasePath() + QLatin1String(suffix);
        if (!QFile::exists(path))
            continue;
        struct stat info{};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
        // Read and write for the owner and nothing for anyone else, on each file that is there.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path.toStdString();
        stored += fileBytes(path);
    }
    // Has to come before the searches for absence, which would all succeed on files that could not
    // be read.
    ASSERT_NE(stored.find("a value only the database may hold"), std::string::npos) << "the files were read";
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(stored.find(first), std::string::npos);
    EXPECT_EQ(stored.find(second), std::string::npos);
    // The standard encoded form of an Argon2id hash names its cost: version 19, 65536 KiB of
    // memory, 2 passes, 1 lane. Changing the server's hashing cost means changing this text.
    EXPECT_NE(stored.find("$argon2id$v=19$m=65536,t=2,p=1$"), std::string::npos);

    ASSERT_TRUE(server.start()) << server.error().toStdString();
    SyncClient again(server.baseUrl());
    // Both tokens still work after the restart, this one and `second` in the put below, and the
    // two earlier puts left the key at revision 2.
    EXPECT_EQ(itemsOf(again, first), json({{"tmdbKey", item(value, 2)}}));
    EXPECT_EQ(again.putValue("tmdbKey", nullptr, 2, second).body.value("rev", json()), 3);
    EXPECT_FALSE(again.login("me@example.org", password).empty());

    const std::string log = server.log();
    // Shows that the log does record calls, so that finding no secret in it below means something.
    EXPECT_NE(log.find("POST /api/login 200"), std::string::npos) << log;
    for (const std::string &secret : {password, first, second, std::string("a value only")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// Each case keeps the program from announcing an address, which makes start() return false, and
// the reason has to be in what it wrote to standard error.
TEST(SyncServerTest, StartFailuresAreReported)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain text with none of the header that a SQLite file begins with.
        file.write(QByteArray(8192, 'x'));
    }
    // Has to keep running through the cases below, because one of them tries to listen on its
    // port.
    SyncServerProcess holder;
    ASSERT_TRUE(holder.start()) << holder.error().toStdString();

    struct Case {
        const char *label;
        QStringList arguments;
        // Only a part of the message, so the paths, port numbers or system errors around it may
        // vary.
        std::string message;
    };
    const Case cases[] = {
        {"a certificate that is not there",
         {QStringLiteral("--tls-cert"), dir.filePath(QStringLiteral("none.pem")), QStringLiteral("--tls-key"),
          dir.filePath(QStringLiteral("none.key"))},
         "cannot use the certificate"},
        {"a database in a folder that is not there",
         {QStringLiteral("--db"), dir.filePath(QStringLiteral("missing/sync.db"))},
         "cannot open the database"},
        {"a file that is not a database", {QStringLiteral("--db"), text}, "cannot open the database"},
        {"a port in use",
         {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(holder.port())},
         "cannot listen on 127.0.0.1 port"},
        {"an unknown option", {QStringLiteral("--port"), QStringLiteral("80")}, "unknown option --port"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SyncServerProcess server(c.arguments);
        EXPECT_FALSE(server.start());
        EXPECT_NE(server.log().find(c.message), std::string::npos) << server.log();
    }
}
