#pragma once

#include "server_options.h"

#include <memory>
#include <string>

namespace brintle::syncserver {

class SyncStore;

// The sync server's HTTP API over a store: accounts and device tokens, and one opaque value
// with a revision per key and account. Serves on threads of its own between start() and
// stop().
class SyncServer
{
public:
    SyncServer(ServerOptions options, SyncStore &store);
    ~SyncServer();
    SyncServer(const SyncServer &) = delete;
    SyncServer &operator=(const SyncServer &) = delete;

    // Binds and starts serving; false, with `error` set, when the certificate or the
    // address cannot be used.
    bool start(std::string &error);
    void stop();

    [[nodiscard]] int port() const;
    // The address clients are given, base path included.
    [[nodiscard]] std::string baseAddress() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace brintle::syncserver
