/*
 * Talks to a sync server over HTTP and JSON: it signs in and out, manages the account, fetches the
 * stored items and writes single ones. Each request goes through call(), which adds the bearer
 * token if asked, turns transport failures into SyncException and returns the status with the
 * parsed object, if there was one. The public coroutines then decide which statuses they accept
 * and hand others to error(). Two pieces of state outlive a request: the token, set by signIn() or
 * the constructor and sent by later calls, and the mark, which fetch() restarts and put() moves on
 * through noteMark().
 */
#include "services/sync/sync_api.h"

#include "l10n/added_texts.h"
#include "l10n/l10n.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brintle {

Q_LOGGING_CATEGORY(lcSync, "brintle.sync", QtInfoMsg)

namespace {

using nlohmann::json;

const QString kBlankAddress = QStringLiteral("Type the address of your sync server.");
const QString kNotAnAddress = QStringLiteral("That does not look like a server address.");
const QString kNoAnswer = QStringLiteral("The sync server did not answer.");
const QString kNotASyncServer = QStringLiteral("That address did not answer like a Brintle sync server.");

// Builds the exception without throwing it. The reason comes from the HTTP layer and may hold line
// breaks, so each run of whitespace becomes one blank and the sentence stays on one line.
SyncException unreachable(const QString &why)
{
    QString message = QStringLiteral("Could not reach the sync server. Check the address and that you are online. (")
        + why + QLatin1Char(')');
    static const QRegularExpression space(QStringLiteral("\\s+"));
    message.replace(space, QStringLiteral(" "));
    return SyncException(message);
}

// Being noreturn, it lets callers use an iterator or optional right after the check that calls it.
[[noreturn]] void badAnswer(const char *what)
{
    throw SyncAnswerError(std::string("The sync server's answer has no usable ") + what + '.');
}

// No name is resolved here: apart from "localhost", only literal addresses can count as loopback.
bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.constData(), &v6) == 1 && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

// The body as UTF-8, decoded by the charset its Content-Type names.
QByteArray utf8Body(const HttpResponse &response)
{
    const QByteArray type = response.header("content-type").toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at < 0)
        return response.body;
    // Skips the 8 characters of "charset=", then cuts at the next parameter and drops the quotes.
    // A type of text/plain; charset="ISO-8859-1"; x=y gives iso-8859-1, lower case because the
    // whole header was lowered.
    QByteArray charset = type.mid(at + 8);
    if (const qsizetype end = charset.indexOf(';'); end >= 0)
        charset.truncate(end);
    charset = charset.trimmed();
    if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
        charset = charset.mid(1, charset.size() - 2);
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8")
        return response.body;
    // A charset that Qt has no decoder for leaves the bytes as they came; if they are not UTF-8
    // JSON, the parser in call() turns them down.
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return response.body;
    const QString text = decoder(response.body);
    return text.toUtf8();
}

// Takes JSON numbers only; text such as "7" or a boolean gives none. Fractions are cut toward
// zero, so 7.9 becomes 7 and -2.5 becomes -2.
std::optional<qint64> integerOf(const json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        // The cast to qint64 is undefined for values outside its range. The limit of 9.0e18 lies a
        // little below 2^63, about 9.22e18, so whatever passes fits.
        const double number = value.get<double>();
        if (std::isfinite(number) && std::abs(number) < 9.0e18)
            return qint64(number);
    }
    return std::nullopt;
}

// A text member, none for null or absent; anything else is no usable answer.
std::optional<QString> textOrNone(const json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        badAnswer(name);
    return QString::fromStdString(it->get<std::string>());
}

// Compact output. By default dump() throws on text that is not valid UTF-8; the replace handler
// writes U+FFFD instead.
QByteArray jsonText(const json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

// m_utf8 is made from m_message, since the argument has been moved from by then. This relies on
// m_message being declared before m_utf8, because members are initialised in declaration order.
SyncException::SyncException(QString message, bool unauthorized)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_unauthorized(unauthorized)
{}

QString SyncApi::normalizeServer(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        throw SyncException(kBlankAddress);
    // The scheme has to be there before QUrl parses the text, or in "host:8080" the part before
    // the colon could be taken for the scheme.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        throw SyncException(kNotAnAddress);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        throw SyncException(kNotAnAddress);
    // The address is stored and shown as it is, so a login inside it would sit there in the
    // clear; the account's token is the sign-in.
    if (!url.userInfo().isEmpty())
        throw SyncException(tr(QString::fromUtf8(kSyncAddressHasLogin)));
    // Request paths start with "/", so a slash left on the base would be doubled in every address.
    static const QRegularExpression trailing(QStringLiteral("/+$"));
    text.remove(trailing);
    return text;
}

SyncApi::SyncApi(const QString &server, std::optional<QString> token, SyncApiOptions options)
    : m_base(normalizeServer(server)),
      m_token(std::move(token)),
      m_options(options),
      m_client(options.client ? options.client : &plainHttp())
{
    // Plain http is accepted for this machine alone, since passwords and the token would otherwise
    // cross the network unencrypted. m_base is already normalized here, so scheme and host are
    // present.
    const QUrl url(m_base);
    if (url.scheme().toLower() == QLatin1String("http") && !isLoopbackHost(url.host()))
        throw SyncException(tr(QString::fromUtf8(kSyncPlainHttp)));
}

// Percent-encodes the UTF-8 bytes of a key so that it stays one path segment: "a/b" becomes
// "a%2Fb" and "é" becomes "%C3%A9".
QByteArray SyncApi::encodeKey(const QString &key)
{
    static const char *const hex = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : key.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || std::strchr("-_.!~*'()", c) != nullptr;
        // strchr also finds the terminating zero of its list, so a zero byte would count as kept
        // without the second test; it is written as %00.
        if (keep && byte != 0) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

// The parameters are taken by value because the coroutine may be suspended in send() after the
// caller's temporaries are gone. It throws for transport failures and for bodies that are not
// JSON, but not for an HTTP error status: judging the status is up to the caller.
QCoro::Task<SyncApi::Answer> SyncApi::call(QByteArray method, QByteArray path, bool auth, QByteArray body, qint64 cap)
{
    HttpRequest request;
    // Text onto text: the base keeps its prefix and the encoded key reaches the server as built.
    request.url = m_base + QString::fromLatin1(path);
    request.method = method;
    request.headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    if (auth && m_token)
        request.headers.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + *m_token);
    request.body = std::move(body);
    request.maxBodyBytes = cap;
    request.firstByteLimit = m_options.answerLimit;
    request.stallLimit = m_options.answerLimit;
    // A redirect comes back as an ordinary answer with its own status, so the token and the body
    // are not sent on to another address.
    request.followRedirects = false;

    std::optional<SyncException> failure;
    HttpResponse response;
    try {
        response = co_await m_client->send(std::move(request));
    } catch (const HttpError &httpError) {
        qCInfo(lcSync).noquote() << method << path << "failed:" << httpError.message();
        failure =
            httpError.kind() == HttpErrorKind::timeout ? SyncException(kNoAnswer) : unreachable(httpError.message());
    } catch (const std::exception &other) {
        qCInfo(lcSync).noquote() << method << path << "failed";
        failure = unreachable(QString::fromUtf8(other.what()));
    }
    if (failure)
        throw *failure;
    qCInfo(lcSync).noquote() << method << path << response.status;

    // The object stays null for an empty body, as with a 204, and for JSON that is not an object,
    // such as a list. Callers must test it before use.
    Answer answer{response.status, nullptr};
    const QByteArray text = utf8Body(response);
    if (text.trimmed().isEmpty())
        co_return answer;
    // With exceptions switched off, a syntax error gives a discarded value, which becomes the
    // sentence for the user below.
    json parsed = json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        throw SyncException(kNotASyncServer);
    if (parsed.is_object())
        answer.object = std::make_shared<const json>(std::move(parsed));
    co_return answer;
}

// Builds the exception for the caller to throw. The server's own "error" text is preferred, with
// the status number as fallback; only a 401 sets the unauthorized flag.
SyncException SyncApi::error(const Answer &answer)
{
    const bool unauthorized = answer.status == 401;
    if (answer.object) {
        const auto it = answer.object->find("error");
        if (it != answer.object->end() && it->is_string())
            return SyncException(QString::fromStdString(it->get<std::string>()), unauthorized);
    }
    return SyncException(QStringLiteral("The server answered with an error (%1).").arg(answer.status), unauthorized);
}

QCoro::Task<QString> SyncApi::health()
{
    QCoro::Task<Answer> calling = call("GET", "/api/health", false, {});
    const Answer answer = co_await std::move(calling);
    if (answer.status != 200 || !answer.object)
        throw SyncException(kNotASyncServer);
    const json &object = *answer.object;
    // Another web server may well answer 200 with some JSON, so "ok" must be the boolean true; 1
    // or "true" is refused.
    const auto ok = object.find("ok");
    if (ok == object.end() || !ok->is_boolean() || !ok->get<bool>())
        throw SyncException(kNotASyncServer);
    if (!object.contains("registration"))
        co_return QStringLiteral("first");
    // The const operator[] needs the key to exist, which the contains() test above makes sure of.
    const json &registration = object["registration"];
    if (!registration.is_string())
        badAnswer("registration");
    co_return QString::fromStdString(registration.get<std::string>());
}

QCoro::Task<QString> SyncApi::signIn(QString email, QString password, bool create, QString device)
{
    // A braced list of pairs that each start with a string becomes a JSON object.
    const json body = {{"email", utf8(email.trimmed())}, {"password", utf8(password)}, {"device", utf8(device)}};
    QCoro::Task<Answer> calling =
        call("POST", create ? QByteArray("/api/register") : QByteArray("/api/login"), false, jsonText(body));
    const Answer answer = co_await std::move(calling);
    // Points into answer.object, so it is valid only as long as answer lives. It stays null for
    // other statuses and for a missing or non-text token, and all of these end in error().
    const json *token = nullptr;
    if ((answer.status == 200 || answer.status == 201) && answer.object) {
        const auto it = answer.object->find("token");
        if (it != answer.object->end() && it->is_string())
            token = &*it;
    }
    if (!token)
        throw error(answer);
    m_token = QString::fromStdString(token->get<std::string>());
    const auto named = answer.object->find("email");
    if (named != answer.object->end() && named->is_string())
        co_return QString::fromStdString(named->get<std::string>());
    co_return email;
}

// Returns the items by key. An empty body, or "items" missing or null, gives an empty map, while
// one malformed item fails the whole fetch.
QCoro::Task<QMap<QString, RemoteItem>> SyncApi::fetch()
{
    QCoro::Task<Answer> calling = call("GET", "/api/data", true, {}, kSyncDataCap);
    const Answer answer = co_await std::move(calling);
    if (answer.status != 200)
        throw error(answer);
    QMap<QString, RemoteItem> items;
    // A fetch starts what this device sees of the server anew.
    m_mark.reset();
    if (!answer.object)
        co_return items;
    noteMark(answer);
    const auto all = answer.object->find("items");
    if (all == answer.object->end() || all->is_null())
        co_return items;
    if (!all->is_object())
        badAnswer("items");
    for (auto it = all->begin(); it != all->end(); ++it) {
        if (!it->is_object())
            badAnswer("item");
        const auto rev = it->find("rev");
        const std::optional<qint64> number = rev == it->end() ? std::nullopt : integerOf(*rev);
        if (!number)
            badAnswer("rev");
        // A null or absent "value" is kept as an item without a value, so its key and revision
        // still reach the caller.
        items.insert(QString::fromStdString(it.key()), RemoteItem{textOrNone(*it, "value"), *number});
    }
    co_return items;
}

// Needs a non-null answer.object. An answer with neither "store" nor "revision" leaves the mark
// alone; one without the other, an empty store name or a negative revision is a bad answer.
void SyncApi::noteMark(const Answer &answer)
{
    const auto store = answer.object->find("store");
    const auto revision = answer.object->find("revision");
    if (store == answer.object->end() && revision == answer.object->end())
        return;
    const std::optional<qint64> number = revision == answer.object->end() ? std::nullopt : integerOf(*revision);
    if (store == answer.object->end() || !store->is_string() || store->get_ref<const std::string &>().empty())
        badAnswer("store");
    if (!number || *number < 0)
        badAnswer("revision");
    // With the mark at revision 12, an answer of 9 from the same store leaves it at 12, so answers
    // arriving out of order can't move it back. The same 9 under another store name replaces the
    // mark.
    const QString name = QString::fromStdString(store->get<std::string>());
    // Since the fetch, the highest revision of the store is what the device saw.
    if (m_mark && m_mark->store == name)
        m_mark->revision = std::max(m_mark->revision, *number);
    else
        m_mark = ServerMark{name, *number};
}

// Writes one item on top of baseRev and returns its new revision. A 409 is returned as a Conflict
// with the server's item rather than thrown, so the caller can resolve it; other statuses throw.
QCoro::Task<std::variant<qint64, Conflict>> SyncApi::put(QString key, std::optional<QString> value, qint64 baseRev)
{
    // No value is sent as an explicit null, which differs from an empty text.
    const json body = {{"value", value ? json(utf8(*value)) : json(nullptr)}, {"base", baseRev}};
    QCoro::Task<Answer> calling = call("PUT", "/api/data/" + encodeKey(key), true, jsonText(body));
    const Answer answer = co_await std::move(calling);
    if (answer.status == 200) {
        std::optional<qint64> number;
        if (answer.object) {
            noteMark(answer);
            const auto rev = answer.object->find("rev");
            if (rev != answer.object->end())
                number = integerOf(*rev);
        }
        if (!number)
            badAnswer("rev");
        co_return *number;
    }
    if (answer.status == 409) {
        Conflict conflict;
        if (answer.object) {
            noteMark(answer);
            conflict.item.value = textOrNone(*answer.object, "value");
            const auto rev = answer.object->find("rev");
            // Unlike in the 200 case, a missing "rev" is tolerated and the conflict's item keeps
            // its initial revision; one that is present must be a number.
            if (rev != answer.object->end()) {
                const std::optional<qint64> number = integerOf(*rev);
                if (!number)
                    badAnswer("rev");
                conflict.item.rev = *number;
            }
        }
        co_return conflict;
    }
    throw error(answer);
}

QCoro::Task<> SyncApi::signOut()
{
    try {
        // The token has to be in place for this call, so it is dropped only afterwards. The status
        // of the answer is not looked at.
        QCoro::Task<Answer> calling = call("POST", "/api/logout", true, "{}");
        co_await std::move(calling);
    } catch (const std::exception &) {
        // The device forgets the sign-in whether or not the server heard of it.
    }
    m_token.reset();
}

QCoro::Task<> SyncApi::deleteAccount(QString password)
{
    const json body = {{"password", utf8(password)}};
    QCoro::Task<Answer> calling = call("DELETE", "/api/account", true, jsonText(body));
    const Answer answer = co_await std::move(calling);
    // Only a 204 counts as deleted; on any other status the token is kept and the account stays
    // signed in here.
    if (answer.status != 204)
        throw error(answer);
    m_token.reset();
}

// The current token stays in use after a successful change.
QCoro::Task<> SyncApi::changePassword(QString oldPassword, QString newPassword)
{
    const json body = {{"old", utf8(oldPassword)}, {"new", utf8(newPassword)}};
    QCoro::Task<Answer> calling = call("POST", "/api/password", true, jsonText(body));
    const Answer answer = co_await std::move(calling);
    if (answer.status != 204)
        throw error(answer);
}

} // namespace brintle
