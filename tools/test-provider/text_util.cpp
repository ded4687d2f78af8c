/*
 * Turns values into the text and bytes of a response: JSON and XML escaping, base64, gzip, numbers
 * and dates, plus seeded random numbers and a text hash. The append functions add to the caller's
 * string and leave what it holds. Both date functions split the time with civil(), which gets the
 * date from civilFromDays(). Rng advances one 64-bit state through splitmix(), so the order of
 * draws decides which numbers come out.
 */
#include "text_util.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <stdexcept>

namespace brintle::testprovider {

namespace {

// Steps the state by an odd constant, so it passes through all 2^64 values before repeating, and
// scrambles only a copy. Unsigned wrap-around is part of the arithmetic.
std::uint64_t splitmix(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t z, int &y, unsigned &m, unsigned &d)
{
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last and does not
    // shift the other months. Example: 1970-01-01 becomes 719468, which gives era 4, day of era
    // 135080, year of era 369, day of year 306 and month index 10, hence January 1, with the year
    // raised from 1969 to 1970.
    z += 719468;
    // Rounds down for negative days too, so the day of era stays within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months from March on repeat a pattern of 153 days per five months; mp is 0 for March and 11
    // for February.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

// Fills from the right, pads with zeros and drops higher digits: with width 2, 7 gives "07" and
// 123 gives "23". The width must not exceed the 8 bytes of buf.
void appendDigits(std::string &out, unsigned value, int width)
{
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<std::size_t>(width));
}

struct Civil {
    int year;
    unsigned month, day, hour, minute, second;
};

Civil civil(std::int64_t t)
{
    // Rounds down before 1970 as well: -1 gives day -1 and 86399 seconds, which is 23:59:59 on the
    // day before.
    std::int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const auto secs = static_cast<unsigned>(t - days * 86400);
    Civil c{};
    civilFromDays(days, c.year, c.month, c.day);
    c.hour = secs / 3600;
    c.minute = secs / 60 % 60;
    c.second = secs % 60;
    return c;
}

} // namespace

void appendJsonString(std::string &out, std::string_view text)
{
    out.push_back('"');
    // Start of the stretch not copied yet, so plain text between two escapes goes out in a single
    // append.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up count as plain and UTF-8 sequences pass through
        // unchanged.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/')
            continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\r':
            out.append("\\r");
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

// Apostrophes pass through unchanged, so attribute values have to stand in double quotes.
void appendXmlText(std::string &out, std::string_view text)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char *rep = nullptr;
        switch (c) {
        case '&':
            rep = "&amp;";
            break;
        case '<':
            rep = "&lt;";
            break;
        case '>':
            rep = "&gt;";
            break;
        case '"':
            rep = "&quot;";
            break;
        default:
            // Continues the for loop, not the switch, leaving the character in the current run.
            continue;
        }
        out.append(text.data() + run, i - run);
        out.append(rep);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

void appendInt(std::string &out, std::int64_t value)
{
    // The longest value, the minimum with its sign, takes 20 characters, so to_chars always fits.
    // It writes no terminator; res.ptr marks the end.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

std::string base64(std::string_view bytes)
{
    static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 5 bytes need 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8
            | static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(table[n >> 18]);
        out.push_back(table[(n >> 12) & 63]);
        out.push_back(table[(n >> 6) & 63]);
        out.push_back(table[n & 63]);
    }
    // One or two bytes are left over. The missing low bits count as zero and "=" fills the group:
    // "M" gives "TQ==".
    if (i < bytes.size()) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out.push_back(table[n >> 18]);
        out.push_back(table[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string gzipBytes(std::string_view bytes, int level)
{
    z_stream zs{};
    // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer in place of
    // its own.
    if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    // Room for the worst case, because the single deflate() call below must finish the whole
    // stream.
    out.resize(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    // Freed before the result is checked, so the throw does not leak zlib's state.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("gzip compression failed");
    return out;
}

std::string gunzipBytes(std::string_view bytes)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    std::array<char, 1 << 16> buf;
    int rc = Z_OK;
    // Each round hands on up to 64 KiB. Input that ends early makes inflate() return Z_BUF_ERROR,
    // which leaves the loop and is reported below like damaged data.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buf.data());
        zs.avail_out = static_cast<uInt>(buf.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf.data(), buf.size() - zs.avail_out);
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("gzip data is damaged or cut short");
    return out;
}

std::string isoDateTime(std::int64_t epochSeconds)
{
    const Civil c = civil(epochSeconds);
    std::string out;
    appendDigits(out, static_cast<unsigned>(c.year), 4);
    out.push_back('-');
    appendDigits(out, c.month, 2);
    out.push_back('-');
    appendDigits(out, c.day, 2);
    out.push_back(' ');
    appendDigits(out, c.hour, 2);
    out.push_back(':');
    appendDigits(out, c.minute, 2);
    out.push_back(':');
    appendDigits(out, c.second, 2);
    return out;
}

void appendCompactDateTime(std::string &out, std::int64_t epochSeconds)
{
    const Civil c = civil(epochSeconds);
    appendDigits(out, static_cast<unsigned>(c.year), 4);
    appendDigits(out, c.month, 2);
    appendDigits(out, c.day, 2);
    appendDigits(out, c.hour, 2);
    appendDigits(out, c.minute, 2);
    appendDigits(out, c.second, 2);
}

// Seed and salt are multiplied before the XOR, while the index goes in as it is. The first number
// is drawn and dropped. Changing any of this changes what every seed produces.
Rng::Rng(std::uint64_t seed, std::uint64_t salt, std::uint64_t index)
    : m_state(seed * 0x2545F4914F6CDD1DULL ^ salt * 0x9E3779B97F4A7C15ULL ^ index)
{
    splitmix(m_state);
}

std::uint64_t Rng::next()
{
    return splitmix(m_state);
}

std::uint32_t Rng::below(std::uint32_t bound)
{
    // Scales the upper 32 bits by the bound and keeps the high half of the 64-bit product:
    // 0x80000000 with bound 100 gives 50. A bound of 0 gives 0.
    return static_cast<std::uint32_t>((next() >> 32) * bound >> 32);
}

bool Rng::percent(std::uint32_t chance)
{
    // Draws one number whatever the chance, so changing a chance does not shift later draws. 0 is
    // never true, 100 and above always.
    return below(100) < chance;
}

std::uint64_t hashText(std::string_view text)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (const char c : text) {
        // XOR before the multiplication makes byte order count. The unsigned cast gives the same
        // hash whether char is signed or not.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

} // namespace brintle::testprovider
