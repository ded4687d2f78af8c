// brintle-sync-server: keeps each account's settings, lists and positions for the Brintle
// apps on all of a user's devices. Prints the address to give to clients as its first line,
// then serves until SIGTERM or SIGINT.
#include "server_options.h"
#include "sync_server.h"
#include "sync_store.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>

using namespace brintle::syncserver;

int main(int argc, char **argv)
{
    const ParsedArguments parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "brintle-sync-server: %s\n%s", parsed.error.c_str(), usage().c_str());
        return 2;
    }
    const ServerOptions &options = *parsed.options;

    // Block the stop signals before any thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    auto store = SyncStore::open(options.database, {}, error);
    if (!store) {
        std::fprintf(stderr, "brintle-sync-server: cannot open the database %s: %s\n", options.database.c_str(),
                     error.c_str());
        return 1;
    }
    struct stat info{};
    if (::stat(options.database.c_str(), &info) == 0 && (info.st_mode & 077) != 0)
        std::fprintf(stderr,
                     "brintle-sync-server: warning: other users may read %s (mode %03o); it holds password "
                     "hashes: chmod 600 it\n",
                     options.database.c_str(), static_cast<unsigned>(info.st_mode & 0777));

    SyncServer server(options, *store);
    if (!server.start(error)) {
        std::fprintf(stderr, "brintle-sync-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", server.baseAddress().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "brintle-sync-server: serving %s with the database %s, registration %s\n",
                 server.baseAddress().c_str(), options.database.c_str(),
                 std::string(registrationName(options.registration)).c_str());
    if (!options.tls() && !isLoopbackHost(options.host))
        std::fprintf(stderr,
                     "brintle-sync-server: plain http on %s: Brintle refuses plain http to another computer, so "
                     "put a TLS proxy in front of this server or start it with --tls-cert and --tls-key\n",
                     options.host.c_str());

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
