/*
 * Runs the sync server for tests, either as the real program in a child process or as an object
 * inside the test, and supplies what is needed to talk to it and watch it. Both ways use a free
 * loopback port unless the process is told otherwise, so the address is known only after a
 * successful start. Client calls all pass through one send function, which turns transport
 * failures and unreadable bodies into a plain Reply. The log collector and the gate are reached
 * from server threads as well as from the test, so a mutex guards their shared state.
 */
#include "sync_server_harness.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace brintle::test {

// Adds a free loopback port and a database path only where the caller gave none. Unless real
// hashing is asked for, it also sets the cost to one operation and 8 KiB, so that sign-ins are
// quick. A caller with its own --hash-limits passes realHashing as true.
SyncServerProcess::SyncServerProcess(QStringList arguments, bool realHashing) : m_arguments(std::move(arguments))
{
    if (!m_arguments.contains(QStringLiteral("--listen")))
        m_arguments << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    if (!m_arguments.contains(QStringLiteral("--db")))
        m_arguments << QStringLiteral("--db") << databasePath();
    if (!realHashing)
        m_arguments << QStringLiteral("--hash-limits") << QStringLiteral("1:8");
}

SyncServerProcess::~SyncServerProcess()
{
    stop();
}

QString SyncServerProcess::programPath()
{
    return QStringLiteral(BRINTLE_BINARY_DIR "/bin/brintle-sync-server");
}

// Succeeds once the server has printed its address as the first line of its standard output. The
// time limit applies first to launching the program and then afresh to waiting for that line.
bool SyncServerProcess::start(int timeoutMs)
{
    // The log goes to a file that tests read; appending keeps the lines of every start.
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    m_process.start(programPath(), m_arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(programPath(), m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // Output may arrive in pieces, so the loop goes on until a whole line is there.
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()
            || !m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            // The wait can fail although the line has just come in, for example when the server
            // printed it and exited. The buffer is looked at once more before giving up.
            if (m_process.canReadLine())
                break;
            m_error = QStringLiteral("the sync server did not announce its address (exit code %1): %2")
                          .arg(m_process.exitCode())
                          .arg(QString::fromStdString(log()));
            // A server that runs but stays silent must not be left behind by the failed start.
            stop();
            return false;
        }
    }
    m_baseUrl = QString::fromUtf8(m_process.readLine()).trimmed().toStdString();
    return true;
}

// Returns the program's exit code after a normal end, or -1 if it crashed or had to be killed. A
// process that was never started counts as a normal end with code 0.
int SyncServerProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    // SIGTERM gives the server the chance to shut down by itself. Only when the time runs out, or
    // it ends abnormally, does the kill below follow.
    if (m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit)
        return m_process.exitCode();
    m_process.kill();
    m_process.waitForFinished(timeoutMs);
    return -1;
}

int SyncServerProcess::port() const
{
    // QUrl gives -1 for a URL without a port, which includes the empty one before a successful
    // start.
    return QUrl(QString::fromStdString(m_baseUrl)).port();
}

std::string SyncServerProcess::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("server.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Host, port and hashing cost are overwritten whatever the caller set; the other options are kept.
// A failure does not throw: m_started is set only by a successful start, and m_error has the
// reason.
InProcessSyncServer::InProcessSyncServer(syncserver::ServerOptions options)
{
    options.host = "127.0.0.1";
    options.port = 0;
    options.hashLimits = syncserver::HashLimits::minimum();
    if (!options.log)
        options.log = [](const std::string &) {};
    // Tests here write thousands of rows; waiting for the disk on each would take minutes.
    m_store = syncserver::SyncStore::open(m_dir.filePath(QStringLiteral("sync.db")).toStdString(),
                                          {.syncEveryCommit = false}, m_error);
    if (!m_store)
        return;
    // The server works on the same store that tests reach directly, so rows written through the
    // store are visible over HTTP.
    m_server = std::make_unique<syncserver::SyncServer>(std::move(options), *m_store);
    m_started = m_server->start(m_error);
}

std::string Reply::error() const
{
    // The checks run in this order because reading a missing key or a value of another type is an
    // error in the JSON library. A reply with a null body simply gives an empty text.
    return body.is_object() && body.contains("error") && body["error"].is_string() ? body["error"].get<std::string>()
                                                                                   : std::string();
}

SyncClient::SyncClient(const std::string &baseUrl, const std::string &caCertificate)
{
    // "scheme://host:port" for the library, the rest as a prefix of every path.
    const auto hostStart = baseUrl.find("://");
    if (hostStart == std::string::npos)
        throw std::invalid_argument("not a server address: " + baseUrl);
    const auto pathStart = baseUrl.find('/', hostStart + 3);
    m_client = std::make_unique<httplib::Client>(baseUrl.substr(0, pathStart));
    m_prefix = pathStart == std::string::npos ? std::string() : baseUrl.substr(pathStart);
    m_client->set_connection_timeout(std::chrono::seconds(5));
    m_client->set_read_timeout(std::chrono::seconds(30));
    m_client->set_write_timeout(std::chrono::seconds(30));
    if (!caCertificate.empty()) {
        m_client->set_ca_cert_path(caCertificate.c_str());
        m_client->enable_server_certificate_verification(true);
    }
}

// A null body sends none, and an empty token leaves out the Authorization header. When no answer
// arrives, the Reply comes back as it was constructed.
Reply SyncClient::send(const std::string &method, const std::string &path, const nlohmann::json *body,
                       const std::string &token)
{
    httplib::Request req;
    req.method = method;
    req.path = m_prefix + path;
    if (!token.empty())
        req.headers.emplace("Authorization", "Bearer " + token);
    if (body) {
        req.headers.emplace("Content-Type", "application/json");
        req.body = body->dump();
    }
    Reply reply;
    const auto result = m_client->send(req);
    if (!result)
        return reply;
    reply.status = result->status;
    reply.headers = result->headers;
    // Parsing is told not to throw, so a body that is not JSON comes back as discarded. It is
    // turned into null, which tests can compare like any other value.
    reply.body = nlohmann::json::parse(result->body, nullptr, false);
    if (reply.body.is_discarded())
        reply.body = nullptr;
    return reply;
}

Reply SyncClient::get(const std::string &path, const std::string &token)
{
    return send("GET", path, nullptr, token);
}

Reply SyncClient::post(const std::string &path, const nlohmann::json &body, const std::string &token)
{
    return send("POST", path, &body, token);
}

Reply SyncClient::put(const std::string &path, const nlohmann::json &body, const std::string &token)
{
    return send("PUT", path, &body, token);
}

Reply SyncClient::del(const std::string &path, const nlohmann::json &body, const std::string &token)
{
    return send("DELETE", path, &body, token);
}

// The key goes into the path as it is, so the caller percent-encodes it: "one more" is passed as
// "one%20more". A null value deletes the key. The base is 0 for a new key and 1 for one written
// once.
Reply SyncClient::putValue(const std::string &encodedKey, const nlohmann::json &value, std::int64_t base,
                           const std::string &token)
{
    return put("/api/data/" + encodedKey, {{"value", value}, {"base", base}}, token);
}

std::string SyncClient::registerAccount(const std::string &email, const std::string &password,
                                        const std::string &device)
{
    const Reply reply = post("/api/register", {{"email", email}, {"password", password}, {"device", device}});
    // Registering answers 201, unlike the 200 of a login. Any other status, or a body without a
    // token, gives an empty string.
    return reply.status == 201 && reply.body.contains("token") ? reply.body["token"].get<std::string>() : std::string();
}

std::string SyncClient::login(const std::string &email, const std::string &password, const std::string &device)
{
    const Reply reply = post("/api/login", {{"email", email}, {"password", password}, {"device", device}});
    return reply.status == 200 && reply.body.contains("token") ? reply.body["token"].get<std::string>() : std::string();
}

// Linux reports the peak resident memory on the VmHWM line in KiB. The text after the six
// characters of the label is parsed, skipping the blanks and stopping at the unit. Gives -1 if the
// process is gone or the line is absent.
long peakResidentKiB(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return -1;
}

// The sink keeps a pointer to this object, so the log must outlive the server that writes to it.
syncserver::LogSink ServerLog::sink()
{
    return [this](const std::string &line) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
    };
}

std::vector<std::string> ServerLog::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

// Counts lines that contain the text, so a line with two matches counts once.
int ServerLog::count(const std::string &part) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(
        m_lines.begin(), m_lines.end(), [&](const std::string &line) { return line.find(part) != std::string::npos; }));
}

std::string ServerLog::text() const
{
    std::lock_guard lock(m_mutex);
    std::string all;
    for (const std::string &line : m_lines)
        all += line + '\n';
    return all;
}

void ServerLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

SyncGate::SyncGate(std::string serverUrl) : m_server(std::move(serverUrl))
{
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { handle(req, res); };
    m_http.Get(".*", handler);
    m_http.Post(".*", handler);
    m_http.Put(".*", handler);
    m_http.Delete(".*", handler);
    // Binding before the thread starts makes the port known here, and a failure throws while there
    // is no thread to join yet.
    const int port = m_http.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        throw std::runtime_error("the sync gate cannot listen");
    m_url = "http://127.0.0.1:" + std::to_string(port);
    m_thread = std::thread([this] { m_http.listen_after_bind(); });
}

// Held calls are woken before the server is stopped and its thread joined. Otherwise a handler
// still waiting at the gate would keep the join from returning.
SyncGate::~SyncGate()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    m_http.stop();
    if (m_thread.joinable())
        m_thread.join();
}

void SyncGate::setMode(Mode mode)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    // Cleared so that a new stall really holds calls; a leftover release would let them straight
    // through.
    m_released = false;
}

int SyncGate::held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

// Lets the held calls go on to the server and switches to passing, so later calls are not held
// either.
void SyncGate::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_mode = Mode::pass;
    }
    m_wake.notify_all();
}

std::vector<std::string> SyncGate::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

// Each call is recorded first, even one that is then failed or held. Only paths under /api/data
// are affected by the mode, so sign-in calls still reach the server during a stall.
void SyncGate::handle(const httplib::Request &req, httplib::Response &res)
{
    {
        std::unique_lock lock(m_mutex);
        m_calls.push_back(req.method + " " + req.path);
        const bool data = req.path.starts_with("/api/data");
        if (data && m_mode == Mode::fail) {
            res.status = 500;
            res.set_content(R"({"error":"The sync server failed to handle the request. Try again later."})",
                            "application/json");
            return;
        }
        if (data && m_mode == Mode::stall) {
            ++m_held;
            // Waiting gives up the lock, so the test can still read held() and calls() or release
            // the gate. When the gate is closing, the call ends without being forwarded.
            m_wake.wait(lock, [this] { return m_released || m_closing; });
            --m_held;
            if (m_closing)
                return;
        }
    }
    // Forwarding happens after the lock is released, so a slow server does not block other calls
    // or the test. Each call has a client of its own because handlers run on several threads.
    httplib::Client client(m_server);
    client.set_read_timeout(30, 0);
    httplib::Request forward;
    forward.method = req.method;
    forward.path = req.path;
    for (const char *name : {"Authorization", "Content-Type"})
        if (req.has_header(name))
            forward.headers.emplace(name, req.get_header_value(name));
    forward.body = req.body;
    const auto answer = client.send(forward);
    if (!answer) {
        // No answer from the server behind the gate becomes a 502, so the caller still gets an
        // HTTP reply.
        res.status = 502;
        return;
    }
    res.status = answer->status;
    res.set_content(answer->body, answer->get_header_value("Content-Type"));
}

} // namespace brintle::test
