// brintle-update: puts a staged version of Brintle in place once the running one has ended.
//
//   brintle-update <process id> <start time> <app folder> <staging folder> <settle ms>
//
// The staging folder holds the new tree as "brintle/", on the app folder's file system. The
// helper waits for the process to end, exchanges the two folders in one step, starts the new
// bin/brintle and watches it for <settle ms>. When the exchange fails, or the new program ends
// with a failure in that time, the old folder is put back and the old program started again.
// The old version then stays beside the app folder as "<app folder>.previous".

#include <sys/poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string &text)
{
    std::fprintf(stderr, "brintle-update: %s\n", text.c_str());
}

std::string reason()
{
    return std::strerror(errno);
}

int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since boot. Tells the
// process apart from a later one that was given the same id.
std::optional<unsigned long long> startTimeOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses; the fields follow its last ")".
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field))
            return std::nullopt;
    }
    try {
        return std::stoull(field);
    } catch (...) {
        return std::nullopt;
    }
}

void waitForEnd(pid_t pid, unsigned long long startTime)
{
    const int fd = pidfdOpen(pid);
    if (fd < 0 && errno == ENOSYS) {
        // A kernel without pidfd: look every 100 ms whether that same process is still there.
        while (startTimeOf(pid) == startTime)
            ::usleep(100000);
        return;
    }
    if (fd < 0)
        return; // already gone
    // Opened first, checked second: the descriptor pins the process the check looked at.
    const auto started = startTimeOf(pid);
    if (!started || *started != startTime) {
        ::close(fd);
        return;
    }
    pollfd waiting{fd, POLLIN, 0};
    while (::poll(&waiting, 1, -1) < 0 && errno == EINTR) {}
    ::close(fd);
}

// Swaps the two folders. Where the file system cannot exchange in one step, the app folder is
// moved aside first and put back when the second rename fails.
bool exchange(const std::string &a, const std::string &b)
{
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        say("cannot exchange " + a + " and " + b + ": " + reason());
        return false;
    }
    const std::string aside = b + ".exchanging";
    if (::rename(b.c_str(), aside.c_str()) != 0) {
        say("cannot move " + b + " aside: " + reason());
        return false;
    }
    if (::rename(a.c_str(), b.c_str()) != 0) {
        say("cannot move " + a + " to " + b + ": " + reason());
        ::rename(aside.c_str(), b.c_str());
        return false;
    }
    if (::rename(aside.c_str(), a.c_str()) != 0)
        say("cannot move " + aside + " to " + a + ": " + reason());
    return true;
}

// Starts `program` in a session of its own, so it outlives this helper; returns its id.
pid_t start(const std::string &program)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    if (child < 0)
        say("cannot start " + program + ": " + reason());
    return child;
}

// Whether `child` is still running, or ended well, after `settleMs`.
bool settles(pid_t child, int settleMs)
{
    int status = 0;
    const int fd = pidfdOpen(child);
    if (fd >= 0) {
        pollfd waiting{fd, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&waiting, 1, settleMs)) < 0 && errno == EINTR) {}
        ::close(fd);
        if (ready == 0)
            return true;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    } else {
        // A kernel without pidfd: look every 50 ms.
        for (int waited = 0;; waited += 50) {
            const pid_t ended = ::waitpid(child, &status, WNOHANG);
            if (ended == child)
                break;
            if (ended < 0 && errno != EINTR)
                return false;
            if (waited >= settleMs)
                return true;
            ::usleep(50000);
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void removeTree(const std::string &path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error)
        say("cannot remove " + path + ": " + error.message());
}

bool parseNumber(const char *text, unsigned long long &out)
{
    char *end = nullptr;
    errno = 0;
    out = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

} // namespace

int main(int argc, char *argv[])
{
    unsigned long long pid = 0, startTime = 0, settleMs = 0;
    if (argc != 6 || !parseNumber(argv[1], pid) || !parseNumber(argv[2], startTime) || !parseNumber(argv[5], settleMs)
        || pid == 0 || pid > 0x7fffffffULL || settleMs > 600000) {
        say("usage: brintle-update <process id> <start time> <app folder> <staging folder> <settle ms>");
        return 2;
    }
    const std::string app = argv[3];
    const std::string staging = argv[4];
    const std::string staged = staging + "/brintle";
    const std::string program = "/bin/brintle";
    // A program started later must not inherit a terminal that has gone away.
    std::signal(SIGHUP, SIG_IGN);

    waitForEnd(pid_t(pid), startTime);

    if (!exchange(staged, app)) {
        removeTree(staging);
        start(app + program);
        return 1;
    }
    const pid_t fresh = start(app + program);
    if (fresh > 0 && settles(fresh, int(settleMs))) {
        const std::string previous = app + ".previous";
        removeTree(previous);
        if (::rename(staged.c_str(), previous.c_str()) != 0)
            say("cannot keep the old version as " + previous + ": " + reason());
        removeTree(staging);
        return 0;
    }
    say("the new version did not start; putting the old one back");
    if (!exchange(staged, app)) {
        // The new version stays: the old one is in the staging folder for whoever looks.
        return 1;
    }
    removeTree(staging);
    start(app + program);
    return 1;
}
