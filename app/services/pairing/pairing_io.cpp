#include "services/pairing/pairing_io.h"

#include "services/provider/provider_url.h"

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <httplib.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace brintle {

namespace {

// How much of a refused form is read and dropped, so the phone sees the answer rather than a
// reset connection. Dropped bytes take no memory.
constexpr std::size_t kDrainBytes = 1u << 20;
// Threads that answer the phones; a form is small and one phone sends it.
constexpr std::size_t kThreads = 4;

std::string esc(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

constexpr const char *kStyle =
    ":root{color-scheme:dark}"
    "body{margin:0;background:#0b0b12;color:#f2f2f7;font:16px/1.4 system-ui,-apple-system,'Segoe UI',Roboto,sans-serif}"
    "main{max-width:460px;margin:0 auto;padding:24px 20px}"
    "h1{color:#ff3d71;letter-spacing:3px;font-size:22px}"
    "h2{font-size:18px;font-weight:600}"
    "label{display:block;color:#8c8ca1;font-size:13px;margin-top:14px}"
    "input,select{display:block;box-sizing:border-box;width:100%;padding:13px;border:none;border-radius:10px;"
    "background:#1f1f2e;color:#f2f2f7;font-size:16px;margin-top:5px}"
    "button{display:block;box-sizing:border-box;width:100%;padding:14px;border:none;border-radius:24px;"
    "background:#ff3d71;color:#0b0b12;font-size:16px;font-weight:bold;margin-top:22px}"
    ".bad{color:#ff3d71}"
    ".ok{color:#7be495;font-size:18px}"
    ".note{color:#8c8ca1;font-size:12px;margin-top:18px}";

// A whole page; the title is text, the body is HTML.
std::string page(const std::string &title, const std::string &body)
{
    return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>Brintle: "
        + esc(title) + "</title><style>" + kStyle + "</style></head><body><main><h1>BRINTLE</h1><h2>" + esc(title)
        + "</h2>" + body + "</main></body></html>";
}

std::string formPage(const std::string &error = {})
{
    std::string body;
    if (!error.empty())
        body += "<p class=\"bad\">" + esc(error) + "</p>";
    body += "<form method=\"post\" action=\"/add\" autocomplete=\"off\">"
            "<label>PIN shown on your TV<input type=\"text\" name=\"pin\" inputmode=\"numeric\" pattern=\"[0-9]*\" "
            "maxlength=\"4\" required autofocus></label>"
            "<label>Type<select name=\"type\"><option value=\"xtream\">Xtream Codes</option>"
            "<option value=\"m3u\">M3U playlist link</option></select></label>"
            "<label>Name<input type=\"text\" name=\"name\" value=\"My Provider\"></label>"
            "<label>Server or playlist address<input type=\"text\" name=\"url\" inputmode=\"url\" "
            "autocapitalize=\"off\" placeholder=\"http://host:port\" required></label>"
            "<label>Username (Xtream)<input type=\"text\" name=\"user\" autocapitalize=\"off\"></label>"
            "<label>Password (Xtream)<input type=\"password\" name=\"pass\" autocapitalize=\"off\"></label>"
            "<button type=\"submit\">Send to TV</button></form>"
            "<p class=\"note\">This page talks only to your TV over your home network. Nothing goes to the "
            "internet.</p>";
    return page("Add your provider", body);
}

void html(httplib::Response &res, int status, const std::string &text)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(text, "text/html; charset=utf-8");
}

void notFound(httplib::Response &res)
{
    html(res, 404, page("Not found", "<p>Nothing here.</p>"));
}

void tooLarge(httplib::Response &res)
{
    html(res, 413, page("Too large", "<p class=\"bad\">That request is too large.</p>"));
}

void locked(httplib::Response &res)
{
    html(res, 429,
         page("Locked",
              "<p class=\"bad\">Too many wrong PINs. Close the pairing screen on the TV and start again.</p>"));
}

// A request with neither a length nor chunks has no body; the library would read one until the
// client hangs up.
bool bodyFollows(const httplib::Request &req)
{
    return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

// A declared length too long to drain: the library would read and drop all of it.
bool tooLongToDrain(const httplib::Request &req)
{
    if (!req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
        return false;
    const std::string text = req.get_header_value("Content-Length");
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec != std::errc() || end != text.data() + text.size() || value > kDrainBytes;
}

// Reads a body of up to `cap` bytes whole; none when it is longer, after dropping up to
// kDrainBytes of it.
std::optional<std::string> readBody(const httplib::Request &req, const httplib::ContentReader &reader, std::size_t cap)
{
    std::string body;
    if (!bodyFollows(req))
        return body;
    if (tooLongToDrain(req))
        return std::nullopt;
    std::size_t seen = 0;
    const bool complete = reader([&](const char *data, std::size_t size) {
        seen += size;
        if (seen <= cap) {
            body.append(data, size);
            return true;
        }
        body.clear();
        return seen <= kDrainBytes;
    });
    if (seen > cap || !complete)
        return std::nullopt;
    return body;
}

void skipBody(const httplib::Request &req, const httplib::ContentReader &reader)
{
    if (!bodyFollows(req) || tooLongToDrain(req))
        return;
    std::size_t seen = 0;
    reader([&](const char *, std::size_t size) {
        seen += size;
        return seen <= kDrainBytes;
    });
}

// name=value pairs joined by "&", percent-encoded with "+" for a space; the last of a repeated
// name wins.
QHash<QString, QString> parseForm(const std::string &body)
{
    QHash<QString, QString> fields;
    const QByteArray bytes = QByteArray::fromStdString(body);
    for (const QByteArray &pair : bytes.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray part) {
            part.replace('+', ' ');
            // Malformed UTF-8 becomes replacement characters.
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
        };
        fields.insert(decode(eq < 0 ? pair : pair.left(eq)), decode(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
    }
    return fields;
}

struct FormResult {
    std::optional<Source> source;
    std::string error;
};

// The source a form with the right PIN describes, or the sentence that refuses it.
FormResult sourceOf(const QHash<QString, QString> &fields)
{
    const bool playlist = fields.value(QStringLiteral("type")) == QLatin1String("m3u");
    QString url = fields.value(QStringLiteral("url")).trimmed();
    QString user = fields.value(QStringLiteral("user")).trimmed();
    QString pass = fields.value(QStringLiteral("pass"));
    const QString name = fields.value(QStringLiteral("name")).trimmed();
    if (!playlist) {
        if (const std::optional<ProviderLogin> login = parseProviderLink(url)) {
            url = login->base;
            if (user.isEmpty())
                user = login->username;
            if (pass.isEmpty())
                pass = login->password;
        }
    }
    if (!url.isEmpty() && !url.contains(QLatin1String("://")))
        url.prepend(QLatin1String("http://"));
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || parsed.host().isEmpty())
        return {std::nullopt, "That address does not look right. Start with http:// or https://"};
    if (!playlist && (user.isEmpty() || pass.isEmpty()))
        return {std::nullopt, "Xtream needs a username and password (or paste the full get.php link)."};
    Source source;
    source.name = name.isEmpty() ? QStringLiteral("My Provider") : name;
    source.type = playlist ? SourceType::m3u : SourceType::xtream;
    source.url = url;
    if (!playlist) {
        source.user = user;
        source.pass = pass;
    }
    return {std::move(source), {}};
}

} // namespace

std::optional<QString> pairingAddress(const QStringList &addresses)
{
    static const QRegularExpression private172(QStringLiteral("^172\\.(1[6-9]|2\\d|3[01])\\."));
    QStringList usable;
    for (const QString &text : addresses) {
        const QHostAddress address(text);
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() || address.isLinkLocal())
            continue;
        usable.append(address.toString());
    }
    for (const QString &address : usable) {
        if (address.startsWith(QLatin1String("192.168.")) || address.startsWith(QLatin1String("10."))
            || private172.match(address).hasMatch())
            return address;
    }
    if (usable.isEmpty())
        return std::nullopt;
    return usable.front();
}

QStringList deviceAddresses()
{
    QStringList addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            addresses.append(entry.ip().toString());
    }
    return addresses;
}

// What the server's threads share with the session. The PIN count and the closed flag are
// read and changed together under the lock, so forms sent at once cannot try more PINs than
// allowed, and no source is handed over once the session is closed.
struct PairingSession::Server {
    std::mutex lock;
    bool closed = false;
    int wrongPins = 0;
    QString pin;
    PairingSession *session = nullptr;
    httplib::Server http;
    std::thread thread;

    // A form posted to the page; `reader` is null for a request that sent no body.
    void add(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader *reader);
    void setUp();
};

void PairingSession::Server::add(const httplib::Request &req, httplib::Response &res,
                                 const httplib::ContentReader *reader)
{
    {
        const std::lock_guard guard(lock);
        if (wrongPins >= kPairingTries) {
            if (reader)
                skipBody(req, *reader);
            locked(res);
            return;
        }
    }
    const std::optional<std::string> body = reader ? readBody(req, *reader, kPairingBodyBytes) : std::string();
    if (!body) {
        tooLarge(res);
        return;
    }
    const QHash<QString, QString> fields = parseForm(*body);
    const std::lock_guard guard(lock);
    if (closed) {
        html(res, 503,
             page("Closed", "<p class=\"bad\">The pairing screen on the TV has closed. Start again on the TV.</p>"));
        return;
    }
    if (wrongPins >= kPairingTries) {
        locked(res);
        return;
    }
    if (fields.value(QStringLiteral("pin")).trimmed() != pin) {
        ++wrongPins;
        const int left = kPairingTries - wrongPins;
        const std::string error = left > 0
            ? "Wrong PIN. " + std::to_string(left) + (left == 1 ? " try" : " tries") + " left."
            : std::string("Too many wrong PINs.");
        html(res, 403, formPage(error));
        return;
    }
    FormResult result = sourceOf(fields);
    if (!result.source) {
        html(res, 400, formPage(result.error));
        return;
    }
    // Queued to the session's thread; the session takes the lock before it goes, so it is here.
    PairingSession *target = session;
    QMetaObject::invokeMethod(
        target, [target, source = std::move(*result.source)] { target->deliver(source); }, Qt::QueuedConnection);
    html(res, 200, page("Sent", "<p class=\"ok\">Sent to your TV. You can close this page.</p>"));
}

void PairingSession::Server::setUp()
{
    http.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // One answer per connection: an idle phone holds no thread, and a refused body cannot spill
    // into a next request.
    http.set_keep_alive_max_count(1);
    // The library's default also sets SO_REUSEPORT, which would let another program share the
    // port and the phones' forms.
    http.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Handlers below read bodies themselves; a longer declared one the library skips and refuses.
    http.set_payload_max_length(kDrainBytes);

    // Runs before the library reads a body: only the methods that send one go on to the handlers
    // that read it; the rest are answered here.
    http.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        if (req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE")
            return httplib::Server::HandlerResponse::Unhandled;
        if ((req.method == "GET" || req.method == "HEAD") && req.path == "/")
            html(res, 200, formPage());
        else
            notFound(res);
        return httplib::Server::HandlerResponse::Handled;
    });
    const auto withBody = [this](const httplib::Request &req, httplib::Response &res,
                                 const httplib::ContentReader &reader) {
        if (req.method == "POST" && req.path == "/add") {
            add(req, res, &reader);
            return;
        }
        skipBody(req, reader);
        notFound(res);
    };
    // Every path, also one with a line feed decoded into it (which "." would not match).
    const std::string any = "[\\s\\S]*";
    http.Post(any, withBody);
    http.Put(any, withBody);
    http.Patch(any, withBody);
    http.Delete(any, withBody);
    // Bodies of these methods without a length or chunks reach the plain handlers.
    const auto plain = [this](const httplib::Request &req, httplib::Response &res) {
        if (req.method == "POST" && req.path == "/add") {
            add(req, res, nullptr);
            return;
        }
        notFound(res);
    };
    http.Post(any, plain);
    http.Put(any, plain);
    http.Patch(any, plain);
    http.Delete(any, plain);

    // Answers the library makes itself (a request it cannot read, a declared body over the limit).
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413)
            tooLarge(res);
        else if (res.status == 404)
            notFound(res);
        else
            html(res, res.status, page("Bad request", "<p class=\"bad\">That request could not be read.</p>"));
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Nothing of the request, the form or the failure reaches a log or the answer.
    http.set_exception_handler([](const httplib::Request &, httplib::Response &res, const std::exception_ptr &) {
        html(res, 500, page("Error", "<p class=\"bad\">The TV could not take that. Try again.</p>"));
    });
}

PairingSession::PairingSession() = default;

PairingSession::~PairingSession()
{
    close();
}

void PairingSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_expiry)
        m_expiry->stop();
    if (m_server) {
        {
            const std::lock_guard guard(m_server->lock);
            m_server->closed = true;
            m_server->session = nullptr;
        }
        // The listening socket closes now. A request in progress ends on its own thread (each read
        // waits at most the library's read limit), so nobody waits for it here.
        m_server->http.stop();
        QThreadPool::globalInstance()->start([server = std::move(m_server)] {
            if (server->thread.joinable())
                server->thread.join();
        });
    }
    Q_EMIT closed();
}

void PairingSession::deliver(const Source &source)
{
    if (!m_closed)
        Q_EMIT sourceReceived(source);
}

QCoro::Task<std::unique_ptr<PairingSession>> startPairing(PairingOptions options)
{
    std::optional<QString> host = options.host;
    if (!host) {
        host = pairingAddress(options.addresses ? options.addresses() : deviceAddresses());
        if (!host)
            co_return std::unique_ptr<PairingSession>();
    }
    std::unique_ptr<PairingSession> session(new PairingSession());
    auto server = std::make_shared<PairingSession::Server>();
    server->pin = QString::number(QRandomGenerator::system()->bounded(1000, 10000));
    server->session = session.get();
    server->setUp();
    // A phone that hangs up must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Only the address offered: every other network the device is on never sees the form.
    const int port = server->http.bind_to_any_port(host->toStdString());
    if (port <= 0)
        throw std::runtime_error("The pairing page could not listen on this device's address.");
    server->thread = std::thread([raw = server.get()] { raw->http.listen_after_bind(); });
    // Stopping works only once the server runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server->http.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    session->m_server = server;
    if (!server->http.is_running()) {
        session->close();
        throw std::runtime_error("The pairing page did not start.");
    }
    session->m_port = port;
    session->m_pin = server->pin;
    session->m_url = QStringLiteral("http://") + *host + QLatin1Char(':') + QString::number(port);
    session->m_expiry = new QTimer(session.get());
    session->m_expiry->setSingleShot(true);
    QObject::connect(session->m_expiry, &QTimer::timeout, session.get(), &PairingSession::close);
    session->m_expiry->start(options.lifetime);
    co_return session;
}

} // namespace brintle
