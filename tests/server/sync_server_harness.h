#pragma once

// Starting the sync server for a test (as the brintle-sync-server program, or on threads of
// the test itself when the test needs to set its clock or its store), and a small client.

#include "server_options.h"
#include "sync_server.h"
#include "sync_store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brintle::test {

// The program with a database in a folder of its own. Unless told otherwise it listens on a
// free loopback port and hashes passwords at the cheapest cost, so tests stay fast.
class SyncServerProcess
{
public:
    explicit SyncServerProcess(QStringList arguments = {}, bool realHashing = false);
    ~SyncServerProcess();
    SyncServerProcess(const SyncServerProcess &) = delete;
    SyncServerProcess &operator=(const SyncServerProcess &) = delete;

    // Starts the program and reads the address from its first line; false, with error(),
    // when it does not announce one.
    bool start(int timeoutMs = 30000);
    // SIGTERM and wait; the exit code, or -1 when it had to be killed.
    int stop(int timeoutMs = 10000);

    [[nodiscard]] std::string baseUrl() const { return m_baseUrl; }
    [[nodiscard]] int port() const;
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString databasePath() const { return m_dir.filePath(QStringLiteral("sync.db")); }
    // Everything the program wrote to standard error so far.
    [[nodiscard]] std::string log() const;

    [[nodiscard]] static QString programPath();

private:
    QTemporaryDir m_dir;
    QStringList m_arguments;
    QProcess m_process;
    std::string m_baseUrl;
    QString m_error;
};

// The server on threads of the test process, over a store the test can fill directly; it
// hashes at the cheapest cost and keeps its log to itself unless the options take it.
class InProcessSyncServer
{
public:
    explicit InProcessSyncServer(syncserver::ServerOptions options = {});

    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] std::string baseUrl() const { return m_server ? m_server->baseAddress() : std::string(); }
    [[nodiscard]] syncserver::SyncStore &store() { return *m_store; }
    [[nodiscard]] QString error() const { return QString::fromStdString(m_error); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<syncserver::SyncStore> m_store;
    std::unique_ptr<syncserver::SyncServer> m_server;
    std::string m_error;
    bool m_started = false;
};

// NOLINTNEXTLINE(bugprone-exception-escape): the implicit moves of json and the header map throw nothing
struct Reply {
    int status = 0;      // 0: no answer
    nlohmann::json body; // null when the body is empty or not JSON
    httplib::Headers headers;

    [[nodiscard]] std::string error() const;
};

// The calls as a client makes them, with JSON bodies and an optional bearer token.
class SyncClient
{
public:
    // `baseUrl` as the server prints it (a path prefix included); `caCertificate` makes an
    // https client trust that certificate and check the server against it.
    explicit SyncClient(const std::string &baseUrl, const std::string &caCertificate = {});

    Reply get(const std::string &path, const std::string &token = {});
    Reply post(const std::string &path, const nlohmann::json &body, const std::string &token = {});
    Reply put(const std::string &path, const nlohmann::json &body, const std::string &token = {});
    Reply del(const std::string &path, const nlohmann::json &body, const std::string &token = {});

    // PUT /api/data/<encodedKey> {"value", "base"}.
    Reply putValue(const std::string &encodedKey, const nlohmann::json &value, std::int64_t base,
                   const std::string &token);
    // The token of a new account (empty when registering failed).
    std::string registerAccount(const std::string &email, const std::string &password,
                                const std::string &device = "test device");
    std::string login(const std::string &email, const std::string &password, const std::string &device = "test device");

private:
    Reply send(const std::string &method, const std::string &path, const nlohmann::json *body,
               const std::string &token);

    std::unique_ptr<httplib::Client> m_client;
    std::string m_prefix;
};

// The lines a server writes to its log, collected from its threads.
class ServerLog
{
public:
    [[nodiscard]] syncserver::LogSink sink();
    [[nodiscard]] std::vector<std::string> lines() const;
    // Lines that hold `part`, such as "GET /api/data 200".
    [[nodiscard]] int count(const std::string &part) const;
    [[nodiscard]] std::string text() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A door in front of a sync server: passes every call on, answers the data calls with a
// server error, or holds them without an answer until told to go on (or until it goes).
class SyncGate
{
public:
    enum class Mode { pass, fail, stall };

    explicit SyncGate(std::string serverUrl);
    ~SyncGate();
    SyncGate(const SyncGate &) = delete;
    SyncGate &operator=(const SyncGate &) = delete;

    // "http://127.0.0.1:<port>" without a slash at the end.
    [[nodiscard]] std::string url() const { return m_url; }
    void setMode(Mode mode);
    // Calls held now.
    [[nodiscard]] int held() const;
    // Lets every held call go on to the server.
    void release();
    // "METHOD path" of every call that reached the gate.
    [[nodiscard]] std::vector<std::string> calls() const;

private:
    void handle(const httplib::Request &req, httplib::Response &res);

    std::string m_server;
    std::string m_url;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Mode m_mode = Mode::pass;
    int m_held = 0;
    bool m_released = false;
    bool m_closing = false;
    std::vector<std::string> m_calls;
    httplib::Server m_http;
    std::thread m_thread;
};

// Peak resident memory of a process in KiB (VmHWM), or -1.
[[nodiscard]] long peakResidentKiB(qint64 pid);

} // namespace brintle::test
