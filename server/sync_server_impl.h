#pragma once

#include "login_throttle.h"
#include "password_hasher.h"
#include "request_body.h"
#include "server_options.h"
#include "sync_server.h"
#include "sync_store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace brintle::syncserver {

// The calls a path names, after the base path.
enum class Route { health, registerAccount, login, logout, password, account, data, dataKey, unknown };

struct Caller {
    AccountRecord account;
    std::string digest; // of the token this request came with
};

struct SyncServer::Impl {
    Impl(ServerOptions options, SyncStore &store);

    void setUp();
    void dispatch(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader *reader);
    [[nodiscard]] Route routeOf(const std::string &path, std::string &key) const;
    void log(const std::string &line) const;

    // Account calls (account_routes.cpp).
    void health(httplib::Response &res);
    void registerAccount(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void login(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void logout(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void changePassword(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void deleteAccount(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    [[nodiscard]] std::string registrationState();

    // Data calls (data_routes.cpp).
    void fetch(const httplib::Request &req, httplib::Response &res);
    void put(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader,
             const std::string &key);

    // The signed-in caller, or none after answering 401.
    [[nodiscard]] std::optional<Caller> authenticate(const httplib::Request &req, httplib::Response &res);
    // Reads and drops the body of a request answered without it.
    void discardBody(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    // The body as a flat JSON object, or none after answering 413 or 400.
    [[nodiscard]] std::optional<nlohmann::json> readObject(const httplib::Request &req, httplib::Response &res,
                                                           const httplib::ContentReader &reader, std::size_t cap);

    ServerOptions opt;
    SyncStore &store;
    PasswordHasher hasher;
    LoginThrottle throttle;
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    int port = 0;
};

// Answers with {"error": sentence}.
void sendError(httplib::Response &res, int status, const std::string &sentence);
void sendJson(httplib::Response &res, int status, const nlohmann::json &body);
// Stops reading the connection after a refused body; the answer still goes out.
void refuseRest(const httplib::Request &req, httplib::Response &res);

} // namespace brintle::syncserver
