#pragma once

#include "login_throttle.h"
#include "password_hasher.h"
#include "server_limits.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brintle::syncserver {

// Who may create an account: anyone, only the first comer (the owner), or nobody.
enum class Registration { open, first, closed };

[[nodiscard]] std::optional<Registration> registrationFrom(std::string_view name);
[[nodiscard]] std::string_view registrationName(Registration registration);

// One finished line for the server's log, without its line end.
using LogSink = std::function<void(const std::string &line)>;

struct ServerOptions {
    // From the command line.
    std::string host = "127.0.0.1";
    int port = 8080;      // 0: any free port
    std::string basePath; // "" or a prefix such as "/sync", without a slash at the end
    std::string database = "brintle-sync.db";
    Registration registration = Registration::first;
    std::string tlsCertificate;
    std::string tlsKey;
    HashLimits hashLimits = HashLimits::interactive();

    // Set by tests and by nothing else.
    Limits limits;
    ThrottleRules throttle;
    Clock clock; // steady time for the sign-in throttle; empty: the real clock
    LogSink log; // empty: standard error
    int threads = 8;
    int timeoutSeconds = 30; // reading or writing one piece of a request or answer

    [[nodiscard]] bool tls() const { return !tlsCertificate.empty(); }
};

struct ParsedArguments {
    std::optional<ServerOptions> options; // none: see `error`, or `help`
    bool help = false;
    std::string error;
};

[[nodiscard]] ParsedArguments parseArguments(const std::vector<std::string> &arguments);
[[nodiscard]] std::string usage();

// True for addresses only this computer reaches: 127.0.0.0/8, ::1 and localhost.
[[nodiscard]] bool isLoopbackHost(std::string_view host);
// "http://127.0.0.1:8080/sync": the address clients are given.
[[nodiscard]] std::string baseAddress(const ServerOptions &options, int port);

} // namespace brintle::syncserver
