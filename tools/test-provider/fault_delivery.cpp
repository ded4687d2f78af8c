/*
 * Puts misbehaviour on the wire for a test server. The faulty method swaps the prepared Reply for
 * faults that change what is said, serve installs content providers for those that change timing,
 * size or length, and rawAnswer and resetConnection go beneath the HTTP library to the socket
 * connectionFd finds. Replies that need no special delivery end in serveBody. The waiting loops
 * check the stopping flag about every 20 ms, so a held request does not keep the server from
 * shutting down.
 */
#include "provider_server_impl.h"

#include <zlib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace brintle::testprovider {

namespace {

// Converts the port from network byte order. Families other than IPv4 and IPv6 give -1, which no
// real port equals, so such sockets do not match a request.
int portOf(const sockaddr_storage &ss)
{
    if (ss.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(ss).sin_port);
    if (ss.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(ss).sin6_port);
    return -1;
}

// One shared block, built on first use and then read by concurrent requests; C++ makes that first
// initialisation thread-safe. It is cut to exactly kChunk bytes, in the middle of a record if need
// be, because the huge bodies repeat it by offset.
const std::string &fillerBlock()
{
    static const std::string block = [] {
        std::string s = "[";
        while (s.size() < kChunk)
            s += R"({"num":1,"name":"Filler channel","stream_type":"live","stream_id":1,"category_id":"1"},)";
        s.resize(kChunk);
        return s;
    }();
    return block;
}

std::string makeGzipBomb(std::int64_t inflated)
{
    z_stream zs{};
    // Adding 16 to the window bits of 15 asks zlib for a gzip wrapper instead of its own, to match
    // the Content-Encoding header that serve sends.
    deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string spaces(1 << 20, ' ');
    std::string out;
    char buf[1 << 16];
    std::int64_t left = inflated;
    int flush = Z_NO_FLUSH;
    do {
        const auto n = static_cast<uInt>(std::min<std::int64_t>(left, static_cast<std::int64_t>(spaces.size())));
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // The zlib field is not const by default, but deflate does not write to its input, so the
        // same block can be fed again.
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(spaces.data()));
        zs.avail_in = n;
        // A full output buffer may mean more is pending, so deflate runs again until it leaves
        // room. Only then is this input used up, or the stream ended under Z_FINISH.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buf);
            zs.avail_out = sizeof buf;
            deflate(&zs, flush);
            out.append(buf, sizeof buf - zs.avail_out);
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return out;
}

} // namespace

// The server's socket for this request: the library does not hand it out, so look for the
// open socket whose two ends match the request's ports.
int connectionFd(const httplib::Request &req)
{
    // Linux lists the open descriptors of the process here, named by number. Failure gives -1,
    // which the callers treat as having no socket to work on.
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (const dirent *e = readdir(dir)) {
        const auto fd = number(e->d_name);
        if (!fd)
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t len = sizeof local;
        // Files and pipes fail this call and are skipped. The local port is not enough to decide,
        // since the listening socket and other clients' connections share it; the peer's port
        // tells them apart.
        if (getsockname(static_cast<int>(*fd), reinterpret_cast<sockaddr *>(&local), &len) != 0
            || portOf(local) != req.local_port)
            continue;
        // The previous call overwrote len with the size of the address it returned, so it has to
        // be set back to the full buffer.
        len = sizeof peer;
        if (getpeername(static_cast<int>(*fd), reinterpret_cast<sockaddr *>(&peer), &len) == 0
            && portOf(peer) == req.remote_port) {
            found = static_cast<int>(*fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

void ProviderServer::Impl::sleepFor(std::chrono::milliseconds span) const
{
    const auto until = Clock::now() + span;
    // Sleeps in steps of at most 20 ms to notice stopping. The cast drops fractions, so one is
    // added: with 7.4 ms left it sleeps 8 ms, and with less than 1 ms left it sleeps 1 ms instead
    // of spinning on zero.
    while (!stopping && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(
            20, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count() + 1)));
}

// Holds the answer until the client hangs up, the server stops or the stall limit passes.
void ProviderServer::Impl::stall(int fd) const
{
    const auto until = Clock::now() + opt.stallLimit;
    while (!stopping && Clock::now() < until) {
        // Without a socket a hang-up cannot be seen, so only the limit or a server stop ends the
        // wait.
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // The poll timeout doubles as the pause of the loop. POLLRDHUP has to be asked for and
        // reports that the peer closed its sending side; the other flags tested below are reported
        // unasked.
        pollfd p{fd, POLLRDHUP, 0};
        if (poll(&p, 1, 20) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            return;
    }
}

// Waits like stall but looks the route's fault up again each round, so switching the fault off
// releases the request within about 20 ms. The caller is not told which condition ended the wait.
void ProviderServer::Impl::hold(const std::string &route, int fd) const
{
    const auto until = Clock::now() + opt.stallLimit;
    while (!stopping && Clock::now() < until && faultFor(route).kind == FaultKind::Hold) {
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        pollfd p{fd, POLLRDHUP, 0};
        if (poll(&p, 1, 20) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            return;
    }
}

Bytes ProviderServer::Impl::gzipBomb(std::int64_t inflated)
{
    // The key contains the inflated size, so bombs of different sizes do not share an entry.
    return cached("bomb:" + std::to_string(inflated), [&] { return makeGzipBomb(inflated); });
}

void ProviderServer::Impl::serveBody(const httplib::Request &req, httplib::Response &res, const Reply &r)
{
    const Bytes body = r.body ? r.body : bytesOf({});
    const auto size = body->size();
    if (!r.location.empty())
        res.set_header("Location", r.location);
    // These replies are set in one piece. An empty body belongs here too, as it has no bytes for a
    // provider to hand out.
    if (r.status != 200 || size == 0 || r.whole) {
        res.status = r.status;
        res.set_content(*body, r.type.c_str());
        return;
    }
    for (const auto &[first, last] : req.ranges) {
        // A negative first means a suffix range, whose last is the count of final bytes, so a
        // count of 0 asks for nothing. For a body of 100 bytes a first of 99 passes and 100 is
        // refused. One bad range refuses the whole request.
        const bool unsatisfiable = first >= 0 ? static_cast<std::size_t>(first) >= size : last == 0;
        if (unsatisfiable) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
    }
    // The provider runs after this method has returned, once per piece. It therefore holds its own
    // Bytes handle, while req is a reference and has to stay alive until the answer is sent.
    res.set_content_provider(size, r.type.c_str(),
                             [this, &req, body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                 // A range past the end of a short body asks for more than there is.
                                 if (offset >= body->size())
                                     return false;
                                 length = std::min(length, body->size() - offset);
                                 const std::size_t n = std::min(length, kChunk);
                                 // This piece completes what was asked for. The notice goes out
                                 // before the write, while the client still lacks the last bytes.
                                 if (n == length)
                                     endingNow(req, 200);
                                 return sink.write(body->data() + offset, n);
                             });
}

void ProviderServer::Impl::serve(const httplib::Request &req, httplib::Response &res, const Reply &r,
                                 const Fault &fault)
{
    const Bytes body = r.body ? r.body : bytesOf({});
    switch (fault.kind) {
    case FaultKind::HeadThenStall:
    case FaultKind::StallMidway: {
        // The socket is looked up while the handler runs, so that stall can later see the client
        // leave.
        const int fd = connectionFd(req);
        const bool midway = fault.kind == FaultKind::StallMidway;
        res.status = r.status;
        // A length of at least 2 is announced so that half of it is at least 1 byte and some is
        // still owed when the stall begins.
        res.set_content_provider(std::max<std::size_t>(body->size(), 2), r.type.c_str(),
                                 [this, fd, body, midway](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                     const std::size_t half = std::max<std::size_t>(body->size(), 2) / 2;
                                     // For a 101-byte body half is 50: bytes 0 to 49 go out, and
                                     // the next call, at offset 50, stalls. An empty body sends a
                                     // single space as its half.
                                     if (midway && offset < half) {
                                         const std::string head =
                                             body->size() >= half ? body->substr(0, half) : std::string(half, ' ');
                                         return sink.write(head.data() + offset, half - offset);
                                     }
                                     stall(fd);
                                     return false;
                                 });
        return;
    }
    case FaultKind::Trickle: {
        const std::size_t size = body->size();
        // Later steps divide by the size, so an empty body leaves the switch and goes to
        // serveBody.
        if (size == 0)
            break;
        // About a hundred pieces, each sent when its share of the time has passed.
        const std::size_t piece = std::max<std::size_t>(size / 100, 1);
        const auto begun = Clock::now();
        const std::int64_t span = fault.millis;
        res.status = r.status;
        res.set_content_provider(
            size, r.type.c_str(),
            [this, &req, body, size, piece, begun, span](std::size_t offset, std::size_t length,
                                                         httplib::DataSink &sink) {
                // The due time is counted from the start, so a late piece does not delay those
                // after it. For 1,000 bytes over 40,000 ms a piece is 10 bytes: the first goes at
                // once, the one at offset 500 after 20,000 ms and the last after 39,600 ms.
                const auto due = begun + std::chrono::milliseconds(span * std::int64_t(offset) / std::int64_t(size));
                if (due > Clock::now())
                    sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()));
                if (stopping)
                    return false;
                const std::size_t n = std::min({piece, length, kChunk});
                if (offset + n == size)
                    endingNow(req, 200);
                return sink.write(body->data() + offset, n);
            });
        return;
    }
    case FaultKind::CutBody: {
        // A 100-byte body announces 100 and sends 50; an empty one announces 2 and sends one
        // space. The second call finds the offset at the end of the head and gives up.
        const std::size_t size = std::max<std::size_t>(body->size(), 2);
        res.status = r.status;
        res.set_content_provider(
            size, r.type.c_str(), [body, size](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                const std::string head =
                    body->size() >= size / 2 ? body->substr(0, size / 2) : std::string(size / 2, ' ');
                // Answering false closes the connection short of the length.
                return offset < head.size() && sink.write(head.data() + offset, head.size() - offset);
            });
        return;
    }
    case FaultKind::GzipBomb: {
        const Bytes bomb = gzipBomb(fault.bytes);
        res.set_header("Content-Encoding", "gzip");
        // The announced length is that of the compressed bytes, so a client learns the real size
        // only by inflating.
        res.set_content_provider(bomb->size(), r.type.c_str(),
                                 [bomb](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                     return sink.write(bomb->data() + offset, std::min(length, kChunk));
                                 });
        return;
    }
    case FaultKind::HugeBody:
    case FaultKind::HugeChunked: {
        const auto total = static_cast<std::size_t>(fault.bytes);
        const auto write = [this, total](std::size_t offset, httplib::DataSink &sink) {
            if (stopping)
                return false;
            const std::string &block = fillerBlock();
            // Maps the body offset onto the repeating block. With a block of 100 bytes, offset 250
            // starts at byte 50 and sends at most 50, and the total cuts the last piece short.
            const std::size_t at = offset % block.size();
            const std::size_t n = std::min(block.size() - at, total - offset);
            return sink.write(block.data() + at, n);
        };
        if (fault.kind == FaultKind::HugeBody) {
            res.set_content_provider(
                total, r.type.c_str(),
                [write](std::size_t offset, std::size_t, httplib::DataSink &sink) { return write(offset, sink); });
        } else {
            res.set_chunked_content_provider(r.type.c_str(),
                                             [write, total](std::size_t offset, httplib::DataSink &sink) {
                                                 // Without a length the library cannot tell where the
                                                 // body ends, so the provider has to say so itself.
                                                 if (offset >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return write(offset, sink);
                                             });
        }
        return;
    }
    default:
        break;
    }
    serveBody(req, res, r);
}

// Takes the reply by value and returns either a replacement or the same reply. Faults of delivery
// pass through unchanged, as serve deals with them.
Reply ProviderServer::Impl::faulty(const Fault &fault, Reply r) const
{
    switch (fault.kind) {
    case FaultKind::AuthZero:
        return r.playerApi ? Reply{200, std::string(kJson), bytesOf(R"({"user_info":{"auth":0}})"), true}
                           : reply(401, "Unauthorized");
    case FaultKind::Status401:
        return reply(401, "Unauthorized");
    case FaultKind::Status404:
        return notFound();
    case FaultKind::Status500:
        return reply(500, "Internal Server Error");
    case FaultKind::NotJson:
        // The type of the normal reply is kept, so the page still goes out under the content type
        // the client expected.
        r.status = 200;
        r.body = bytesOf("<html><head><title>503</title></head><body><h1>Service temporarily unavailable"
                         "</h1></body></html>");
        return r;
    case FaultKind::JsonArray:
        return Reply{200, std::string(kJson), bytesOf("[]"), r.playerApi};
    case FaultKind::JsonObject:
        return Reply{200, std::string(kJson), bytesOf("{}"), r.playerApi};
    default:
        return r;
    }
}

void ProviderServer::Impl::rawAnswer(const httplib::Request &req, httplib::Response &res, std::string_view bytes)
{
    if (const int fd = connectionFd(req); fd >= 0) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // One send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed connection into an error instead of a signal that would end the process.
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        // Nothing the library writes after this reaches the client.
        ::shutdown(fd, SHUT_WR);
    }
    // The library still writes an answer, which the client sees only if no socket was found. The
    // header makes it drop the connection instead of waiting for another request.
    res.status = 500;
    res.set_header("Connection", "close");
}

void ProviderServer::Impl::resetConnection(const httplib::Request &req, httplib::Response &res)
{
    if (const int fd = connectionFd(req); fd >= 0) {
        // Disconnecting a TCP socket sends a reset; the library then closes the descriptor.
        sockaddr unspec{};
        unspec.sa_family = AF_UNSPEC;
        (void)::connect(fd, &unspec, sizeof unspec);
    }
    res.status = 500;
    res.set_header("Connection", "close");
}

} // namespace brintle::testprovider
