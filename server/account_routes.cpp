// The account calls: health, register, login, logout, password change and deletion.
#include "sync_server_impl.h"
#include "tokens.h"

#include <sodium.h>

#include <algorithm>

namespace brintle::syncserver {

namespace {

// Counted in characters through utf8Length(), not in bytes. The text of shortPassword repeats the
// number, so the two have to change together.
constexpr std::size_t minimumPasswordLength = 8;
constexpr std::size_t deviceNameBytes = 200;
constexpr std::size_t emailBytes = 254;

// login() sends this same text for an unknown address and for a wrong password, so its reply does
// not tell them apart.
const std::string wrongLogin = "The e-mail address or the password is wrong.";
const std::string wrongPassword = "The password is wrong.";
const std::string shortPassword = "The password needs at least 8 characters.";

// Wipes the request text that held a password once it has been read.
class Scrubbed
{
public:
    // Keeps only a reference, so it has to be declared after the object it wipes: locals are
    // destroyed in reverse order, and the wipe then runs while the object still exists, on every
    // return path.
    explicit Scrubbed(nlohmann::json &object) : m_object(object) {}
    // NOLINTNEXTLINE(bugprone-exception-escape): walking the members and get_ptr throw nothing
    ~Scrubbed()
    {
        for (auto &value : m_object)
            if (auto *text = value.get_ptr<std::string *>())
                sodium_memzero(text->data(), text->size());
    }
    Scrubbed(const Scrubbed &) = delete;
    Scrubbed &operator=(const Scrubbed &) = delete;

private:
    nlohmann::json &m_object;
};

// The pointer leads into the object itself, with no copy of a password made. It is null when the
// member is missing or is not text, and it must not be used once the object is gone.
const std::string *textMember(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return nullptr;
    return &it->get_ref<const std::string &>();
}

std::string trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Something@something, without spaces or control characters.
bool plausibleEmail(const std::string &email)
{
    const auto at = email.find('@');
    // The two position checks require something on each side: "a@b" passes, "@b" and "a@" do not.
    if (email.size() > emailBytes || at == std::string::npos || at == 0 || at + 1 == email.size()
        || !isPrintableUtf8(email))
        return false;
    // registerAccount() trims the address first, so a space found here lies inside it.
    return std::none_of(email.begin(), email.end(), [](char c) { return c == ' '; });
}

// E-mails are compared ignoring the case of ASCII letters.
std::string emailKey(const std::string &email)
{
    // "A@B" becomes "a@b"; bytes outside A to Z, including those of longer UTF-8 characters, stay
    // as they are. Registration and login have to build the key the same way, or an account could
    // not be found again.
    std::string key = email;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return key;
}

// The device name, cut at a character boundary when it is very long.
std::string deviceName(const nlohmann::json &object)
{
    const std::string *given = textMember(object, "device");
    // A missing or unusable name gives an empty one, so it never stands in the way of a login or a
    // registration.
    if (!given || !isPrintableUtf8(*given))
        return {};
    std::string name = trimmed(*given);
    if (name.size() > deviceNameBytes) {
        // Bytes of the form 10xxxxxx continue a character. If a two-byte character fills positions
        // 199 and 200, name[200] is such a byte, the cut moves back to 199 and the whole character
        // is dropped.
        std::size_t cut = deviceNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

std::string tooManyAttempts(std::chrono::seconds wait)
{
    // Rounds up, so the text never promises too short a wait: 60 seconds give 1 minute, 61 give 2.
    const auto minutes = (wait.count() + 59) / 60;
    return "Too many wrong passwords for this account. Try again in " + std::to_string(minutes)
        + (minutes == 1 ? " minute." : " minutes.");
}

void sendThrottled(httplib::Response &res, std::chrono::seconds wait)
{
    // The header carries the exact seconds for programs, the message the rounded minutes for
    // people.
    res.set_header("Retry-After", std::to_string(wait.count()));
    sendError(res, 429, tooManyAttempts(wait));
}

} // namespace

std::string SyncServer::Impl::registrationState()
{
    switch (opt.registration) {
    case Registration::open:
        return "open";
    case Registration::closed:
        return "closed";
    case Registration::first:
        // Registration is open only until one account exists, so the answer can change while the
        // server runs.
        return store.accountCount() == 0 ? "first" : "closed";
    }
    return "closed";
}

void SyncServer::Impl::health(httplib::Response &res)
{
    sendJson(res, 200, {{"ok", true}, {"registration", registrationState()}});
}

void SyncServer::Impl::registerAccount(const httplib::Request &req, httplib::Response &res,
                                       const httplib::ContentReader &reader)
{
    auto object = readObject(req, res, reader, opt.limits.accountBodyBytes);
    if (!object)
        return;
    Scrubbed scrub(*object);
    // Checked before the password is hashed, so a closed server does not spend that work.
    if (registrationState() == "closed") {
        sendError(res, 403, "This server is not accepting new accounts.");
        return;
    }
    const std::string *emailText = textMember(*object, "email");
    const std::string *password = textMember(*object, "password");
    const std::string email = emailText ? trimmed(*emailText) : std::string();
    if (!plausibleEmail(email)) {
        sendError(res, 400, "That does not look like an e-mail address.");
        return;
    }
    if (!password || utf8Length(*password) < minimumPasswordLength) {
        sendError(res, 400, shortPassword);
        return;
    }
    const std::string key = emailKey(email);
    // This early look saves the cost of a hash. It does not settle the matter, because another
    // request may take the address before createAccount() runs.
    if (store.accountByEmail(key)) {
        sendError(res, 409, "There is already an account with this e-mail address. Sign in instead.");
        return;
    }
    // An empty hash means that hashing failed; going on would create an account without a usable
    // password.
    const std::string hash = hasher.hash(*password);
    if (hash.empty()) {
        sendError(res, 503, "The server is too busy to create the account. Try again later.");
        return;
    }
    const std::string token = newToken();
    // The store gets the "first account only" condition and reports closed or exists itself, which
    // covers two registrations that both passed the checks above. It receives only the digest of
    // the token; the token itself goes to the client.
    switch (store.createAccount(email, key, hash, opt.registration == Registration::first, tokenDigest(token),
                                deviceName(*object))) {
    case CreateOutcome::closed:
        sendError(res, 403, "This server is not accepting new accounts.");
        return;
    case CreateOutcome::exists:
        sendError(res, 409, "There is already an account with this e-mail address. Sign in instead.");
        return;
    case CreateOutcome::created:
        break;
    }
    log("account created");
    sendJson(res, 201, {{"token", token}, {"email", email}});
}

void SyncServer::Impl::login(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    auto object = readObject(req, res, reader, opt.limits.accountBodyBytes);
    if (!object)
        return;
    Scrubbed scrub(*object);
    const std::string *emailText = textMember(*object, "email");
    const std::string *password = textMember(*object, "password");
    if (!emailText || !password) {
        sendError(res, 400, wrongLogin);
        return;
    }
    const std::string key = emailKey(trimmed(*emailText));
    // The wait is checked before the password, so during it even the right password gets 429.
    if (const auto wait = throttle.waitFor(key); wait.count() > 0) {
        sendThrottled(res, wait);
        return;
    }
    const auto account = store.accountByEmail(key);
    if (!account) {
        // An unknown address takes the same course as a wrong password: a call to the hasher, a
        // counted failure and the same 401.
        hasher.verifyNothing(*password);
        throttle.failed(key);
        sendError(res, 401, wrongLogin);
        return;
    }
    if (!hasher.verify(account->passwordHash, *password)) {
        throttle.failed(key);
        sendError(res, 401, wrongLogin);
        return;
    }
    // The password has been accepted from here on. If the new hash below comes back empty, the old
    // one stays and the login still succeeds.
    throttle.succeeded(key);
    // Hashes made with weaker limits are brought up to the current ones.
    if (hasher.needsRehash(account->passwordHash))
        if (const std::string hash = hasher.hash(*password); !hash.empty())
            store.replaceHash(account->id, hash);
    const std::string token = newToken();
    store.addToken(account->id, tokenDigest(token), deviceName(*object));
    // Returns the address as the account holds it, which may differ in case from what was typed.
    sendJson(res, 200, {{"token", token}, {"email", account->email}});
}

void SyncServer::Impl::logout(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    const auto caller = authenticate(req, res);
    // The body is discarded before the result is looked at, so this happens for known and unknown
    // callers alike.
    discardBody(req, res, reader);
    if (!caller)
        return;
    store.removeToken(caller->digest);
    res.status = 204;
}

void SyncServer::Impl::changePassword(const httplib::Request &req, httplib::Response &res,
                                      const httplib::ContentReader &reader)
{
    // The caller is identified before the body is parsed; without a valid caller the body is only
    // discarded.
    const auto caller = authenticate(req, res);
    if (!caller) {
        discardBody(req, res, reader);
        return;
    }
    auto object = readObject(req, res, reader, opt.limits.accountBodyBytes);
    if (!object)
        return;
    Scrubbed scrub(*object);
    const std::string *oldPassword = textMember(*object, "old");
    const std::string *newPassword = textMember(*object, "new");
    // A missing old password is answered as a wrong one, without a call to the hasher or a counted
    // failure.
    if (!oldPassword) {
        sendError(res, 403, wrongPassword);
        return;
    }
    if (!newPassword || utf8Length(*newPassword) < minimumPasswordLength) {
        sendError(res, 400, shortPassword);
        return;
    }
    // The same throttle as in login(), keyed by the account's e-mail key. The reference stays
    // valid because caller lives until the end of the method.
    const std::string &key = caller->account.emailKey;
    if (const auto wait = throttle.waitFor(key); wait.count() > 0) {
        sendThrottled(res, wait);
        return;
    }
    if (!hasher.verify(caller->account.passwordHash, *oldPassword)) {
        throttle.failed(key);
        // 403 rather than 401: the token was accepted, only the password was not.
        sendError(res, 403, wrongPassword);
        return;
    }
    throttle.succeeded(key);
    // The new hash is made before the store is touched, so when hashing fails the old password
    // goes on working.
    const std::string hash = hasher.hash(*newPassword);
    if (hash.empty()) {
        sendError(res, 503, "The server is too busy to change the password. Try again later.");
        return;
    }
    store.changePassword(caller->account.id, hash, caller->digest);
    res.status = 204;
}

void SyncServer::Impl::deleteAccount(const httplib::Request &req, httplib::Response &res,
                                     const httplib::ContentReader &reader)
{
    const auto caller = authenticate(req, res);
    if (!caller) {
        discardBody(req, res, reader);
        return;
    }
    auto object = readObject(req, res, reader, opt.limits.accountBodyBytes);
    if (!object)
        return;
    Scrubbed scrub(*object);
    const std::string *password = textMember(*object, "password");
    const std::string &key = caller->account.emailKey;
    if (const auto wait = throttle.waitFor(key); wait.count() > 0) {
        sendThrottled(res, wait);
        return;
    }
    // The null check comes first because verify() needs a text to read. A missing password is
    // counted as a failure here.
    if (!password || !hasher.verify(caller->account.passwordHash, *password)) {
        throttle.failed(key);
        sendError(res, 403, wrongPassword);
        return;
    }
    throttle.succeeded(key);
    store.deleteAccount(caller->account.id);
    log("account deleted");
    res.status = 204;
}

} // namespace brintle::syncserver
