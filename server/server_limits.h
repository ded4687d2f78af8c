#pragma once

#include <cstddef>

namespace brintle::syncserver {

// What one account may send and keep. Over any of these the server answers 413.
struct Limits {
    std::size_t keyBytes = 512;
    std::size_t valueBytes = 4u << 20;
    // Register, login, logout, password and delete bodies.
    std::size_t accountBodyBytes = 16u << 10;
    std::size_t keysPerAccount = 20000;
    // Keys and values together.
    std::size_t bytesPerAccount = 16u << 20;

    // A value travels as a JSON string, where quotes and backslashes take two bytes and
    // other escapes up to six; three times the value's size leaves room for an envelope
    // full of quotes without reading an unbounded body.
    [[nodiscard]] std::size_t putBodyBytes() const { return valueBytes * 3 + 4096; }

    // How much of a refused body is read and dropped, so the client gets the answer rather
    // than a connection reset under its feet. Dropped bytes take no memory.
    std::size_t drainBytes = 64u << 20;
};

} // namespace brintle::syncserver
