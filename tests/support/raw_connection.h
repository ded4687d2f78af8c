#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace brintle::test {

// A bare TCP connection to 127.0.0.1 for tests that must see exactly what a server sends
// (headers without a body, a reset) where an HTTP client would hide it.
class RawConnection
{
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    [[nodiscard]] bool connected() const { return m_fd >= 0; }
    bool send(const std::string &bytes);
    // A GET with Connection: close.
    bool get(const std::string &target);
    // Reads until the peer closes, an error occurs or `wait` passes; what arrived is kept in
    // received(), a failure's errno in error() (0 when none).
    void readFor(std::chrono::milliseconds wait);
    // Reads until received() holds `text`, the peer closes, an error occurs or `limit` passes;
    // true when `text` arrived.
    bool readUntil(std::string_view text, std::chrono::milliseconds limit);
    void close();

    [[nodiscard]] const std::string &received() const { return m_received; }
    [[nodiscard]] int error() const { return m_error; }
    [[nodiscard]] bool peerClosed() const { return m_peerClosed; }
    // The part of received() before and after the blank line that ends the headers.
    [[nodiscard]] std::string head() const;
    [[nodiscard]] std::string body() const;

private:
    void readWhile(const std::function<bool()> &more, std::chrono::milliseconds limit);

    int m_fd = -1;
    int m_error = 0;
    bool m_peerClosed = false;
    std::string m_received;
};

} // namespace brintle::test
