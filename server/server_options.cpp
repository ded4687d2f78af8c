/*
 * Turns the command line into ServerOptions and builds the address text that clients are given.
 * parseArguments walks name and value pairs, hands each value to a small parser that writes its
 * result only when the whole value is good, and returns either complete options, a help flag or an
 * error text. Checks that involve two options wait until the loop is over, so the order of
 * arguments does not matter to them.
 */
#include "server_options.h"

#include <arpa/inet.h>

#include <charconv>

namespace brintle::syncserver {

namespace {

// Accepts plain decimal digits only, with no sign, space or suffix, and `out` keeps its old value
// on failure. Both bounds are inclusive.
bool readNumber(std::string_view text, unsigned long long low, unsigned long long high, unsigned long long &out)
{
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

// HOST, HOST:PORT, [V6] or [V6]:PORT; a port left out keeps the default.
bool parseListen(std::string_view text, ServerOptions &options)
{
    std::string_view host = text;
    std::optional<std::string_view> port;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return false;
        // For "[::1]:9000" the bracket closes at index 4, so the host is the three characters
        // "::1", the rest is ":9000" and the port "9000".
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':'))
                return false;
            port = rest.substr(1);
        }
    } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        // A bare IPv6 address would be ambiguous with a port.
        if (text.find(':', colon + 1) != std::string_view::npos)
            return false;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    // Starting from the current port is what keeps it when the text names none. A colon with
    // nothing after it is different: the port is then present but empty, and readNumber refuses
    // it.
    auto value = static_cast<unsigned long long>(options.port);
    if (host.empty() || (port && !readNumber(*port, 0, 65535, value)))
        return false;
    // Host and port are stored together, after both have passed, so a refused value changes
    // neither.
    options.host = std::string(host);
    options.port = static_cast<int>(value);
    return true;
}

bool parseBasePath(std::string_view text, std::string &out)
{
    if (!text.starts_with('/'))
        return false;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test against
        // 0x20; as unsigned values they pass.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '?' || c == '#' || c == '%' || c == '\\')
            return false;
    }
    // "/sync/" becomes "/sync", and "/" alone becomes empty, which means no prefix. baseAddress
    // appends the result as it is.
    while (text.ends_with('/'))
        text.remove_suffix(1);
    out = std::string(text);
    return true;
}

bool parseHashLimits(std::string_view text, HashLimits &out)
{
    const auto colon = text.find(':');
    unsigned long long ops = 0;
    unsigned long long kib = 0;
    // The test for a missing colon must come first, because npos + 1 wraps to 0 and would read the
    // whole text as the second number.
    if (colon == std::string_view::npos || !readNumber(text.substr(0, colon), 1, 1000, ops)
        || !readNumber(text.substr(colon + 1), 1, 4ull << 20, kib))
        return false;
    // The memory cost is given in KiB: "2:65536" becomes 2 operations and 67108864 bytes. The
    // ranges above are only coarse; valid() applies libsodium's own limits.
    const HashLimits limits{ops, static_cast<std::size_t>(kib) * 1024};
    if (!limits.valid())
        return false;
    out = limits;
    return true;
}

} // namespace

// Names match exactly, in lower case; anything else gives none, which parseArguments reports as a
// bad value.
std::optional<Registration> registrationFrom(std::string_view name)
{
    if (name == "open")
        return Registration::open;
    if (name == "first")
        return Registration::first;
    if (name == "closed")
        return Registration::closed;
    return std::nullopt;
}

std::string_view registrationName(Registration registration)
{
    switch (registration) {
    case Registration::open:
        return "open";
    case Registration::first:
        return "first";
    case Registration::closed:
        return "closed";
    }
    // Reached only for a value outside the enum; it gets the name of the most restrictive mode.
    return "closed";
}

std::string usage()
{
    return "usage: brintle-sync-server [--listen HOST[:PORT]] [--base-path /PREFIX] [--db FILE]\n"
           "                           [--registration open|first|closed]\n"
           "                           [--tls-cert FILE --tls-key FILE]\n"
           "  --listen        address and port to serve on (default 127.0.0.1:8080; port 0: any free port)\n"
           "  --base-path     serve under this prefix, e.g. /sync behind a proxy (default: none)\n"
           "  --db            the database file (default brintle-sync.db; created readable by its owner only)\n"
           "  --registration  who may create an account: anyone, only the first (the owner, default), nobody\n"
           "  --tls-cert, --tls-key  serve https with this certificate chain and private key (PEM)\n"
           "  --hash-limits OPS:KIB  argon2id cost of password hashes; lower than the default only for tests\n"
           "The first line on standard output is the address to give to clients.\n";
}

ParsedArguments parseArguments(const std::vector<std::string> &arguments)
{
    ServerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &name = arguments[i];
        // Help ends the parse at once and drops the options read so far, but a mistake earlier on
        // the line is reported first. Right after an option that takes a value, "--help" is read
        // as that value.
        if (name == "--help" || name == "-h")
            return {std::nullopt, true, {}};
        // Past this check a next argument exists, so the increment below stays in range. Repeating
        // an option overwrites its earlier value.
        if (i + 1 >= arguments.size())
            return {std::nullopt, false, name.starts_with("--") ? name + " needs a value" : "unknown option " + name};
        const std::string &value = arguments[++i];
        bool ok = true;
        if (name == "--listen") {
            ok = parseListen(value, options);
        } else if (name == "--base-path") {
            ok = parseBasePath(value, options.basePath);
        } else if (name == "--db") {
            ok = !value.empty();
            options.database = value;
        } else if (name == "--registration") {
            const auto mode = registrationFrom(value);
            ok = mode.has_value();
            if (ok)
                options.registration = *mode;
        } else if (name == "--tls-cert") {
            ok = !value.empty();
            options.tlsCertificate = value;
        } else if (name == "--tls-key") {
            ok = !value.empty();
            options.tlsKey = value;
        } else if (name == "--hash-limits") {
            ok = parseHashLimits(value, options.hashLimits);
        } else {
            return {std::nullopt, false, "unknown option " + name};
        }
        if (!ok)
            return {std::nullopt, false, "bad value for " + name + ": " + value};
    }
    // True when exactly one of the two is set. tls() looks at the certificate alone, so this check
    // is what guarantees a key beside it.
    if (options.tlsCertificate.empty() != options.tlsKey.empty())
        return {std::nullopt, false, "--tls-cert and --tls-key go together"};
    return {std::move(options), false, {}};
}

// Names are not resolved: apart from the exact word "localhost", only numeric addresses can be
// loopback here.
bool isLoopbackHost(std::string_view host)
{
    if (host == "localhost")
        return true;
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::string baseAddress(const ServerOptions &options, int port)
{
    const bool v6 = options.host.find(':') != std::string::npos;
    std::string out = options.tls() ? "https://" : "http://";
    out += v6 ? "[" + options.host + "]" : options.host;
    out += ":" + std::to_string(port) + options.basePath;
    return out;
}

} // namespace brintle::syncserver
