#pragma once

// Tolerant reading of provider JSON with simdjson On-Demand. Internal to the App library:
// only its .cpp files include this header, so nothing outside depends on simdjson.

#include "services/provider/provider_error.h"

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace brintle::pjson {

namespace od = simdjson::ondemand;

// The text form of one JSON value; none stands for JSON null and for a missing key alike,
// since every reading rule treats the two the same way.
using Field = std::optional<QString>;

// Holds the parser and, when the bytes lack simdjson's padding, a padded copy.
class Reader
{
public:
    // `what` names the body in error messages, e.g. "film list". A shared parser keeps its
    // buffers from one body to the next.
    Reader(const QByteArray &bytes, const char *what, od::parser *shared = nullptr);
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The type of the whole body. A scalar body is checked completely here, trailing
    // content included; an array or object is then read through rootValue().
    [[nodiscard]] od::json_type rootType();
    [[nodiscard]] od::value rootValue();
    // True for an object body; a body of any other shape is checked and skipped.
    [[nodiscard]] bool rootIsObject();
    // Throws unless the whole body was consumed, so trailing garbage is not taken as valid.
    void finish();
    [[noreturn]] void fail(simdjson::error_code code) const;
    [[noreturn]] void failShape(const char *problem) const;
    [[nodiscard]] const char *what() const { return m_what; }

private:
    simdjson::padded_string m_copy;
    od::parser m_ownParser;
    od::parser *m_parser;
    od::document m_doc;
    const char *m_what;
    bool m_scalarRoot = false;
};

// Hands out one shared text per distinct string value, for values that repeat across a
// list (category ids, ratings, extensions): each repeat then costs no allocation. Keys view
// the parser's buffer, so a pool must not outlive the body it was filled from.
class TextPool
{
public:
    [[nodiscard]] QString get(std::string_view text);

private:
    std::unordered_map<std::string_view, QString> m_texts;
};

// Reads any value into its text form: strings unchanged, integers in decimal, reals in
// their shortest form with ".0" for whole values, true/false, arrays and objects as their
// JSON text; none for null. Throws through `reader` on malformed input.
[[nodiscard]] Field readField(Reader &reader, od::value value, TextPool *pool = nullptr);

[[nodiscard]] od::json_type typeOf(Reader &reader, od::value &value);
[[nodiscard]] od::object objectOf(Reader &reader, od::value value);
[[nodiscard]] od::array arrayOf(Reader &reader, od::value value);
// True when the value is JSON null (and checks that the token really is null).
[[nodiscard]] bool isNull(Reader &reader, od::value &value);

// A member's name, read in place unless it holds an escape.
[[nodiscard]] std::string_view keyOf(Reader &reader, od::field &field);

// Calls fn(key, value) for every member of an object, in document order.
template<typename Fn>
void forEachField(Reader &reader, od::object object, Fn &&fn)
{
    for (auto member : object) {
        od::field field;
        if (auto error = std::move(member).get(field))
            reader.fail(error);
        fn(keyOf(reader, field), field.value());
    }
}

// Calls fn(value) for every element of an array.
template<typename Fn>
void forEachElement(Reader &reader, od::array array, Fn &&fn)
{
    for (auto element : array) {
        od::value value;
        if (auto error = std::move(element).get(value))
            reader.fail(error);
        fn(value);
    }
}

// Reads the named members of an object value, the last of repeated keys winning; a value
// of another type is checked and leaves them none.
// `pool`, when given, serves the members whose bit is set in `pooled`.
template<std::size_t N>
void readMembers(Reader &reader, od::value &value, const std::array<std::string_view, N> &keys,
                 std::array<Field, N> &out, TextPool *pool = nullptr, unsigned pooled = 0)
{
    if (typeOf(reader, value) != od::json_type::object) {
        (void)readField(reader, value);
        return;
    }
    forEachField(reader, objectOf(reader, value), [&](std::string_view key, od::value &v) {
        for (std::size_t i = 0; i < N; ++i) {
            if (key == keys[i]) {
                out[i] = readField(reader, v, (pooled >> i) & 1u ? pool : nullptr);
                return;
            }
        }
    });
}

// Hands each member of a top-level object to fn(key, value); a body of any other shape is
// checked and ignored, which is how every small answer treats it.
template<typename Fn>
void readTopObject(Reader &reader, Fn &&fn)
{
    if (reader.rootIsObject())
        forEachField(reader, objectOf(reader, reader.rootValue()), fn);
    reader.finish();
}

// The reading conventions shared by every player API answer.
[[nodiscard]] QString textForm(const Field &field);
// None for null, missing or empty.
[[nodiscard]] std::optional<QString> optionalText(const Field &field);
// The text form read as a decimal integer: an optional sign and digits only.
[[nodiscard]] std::optional<qint64> integerOf(const Field &field);
[[nodiscard]] std::optional<qint64> integerOf(const QString &text);
// Trimmed text form; none when null, missing, empty or exactly "null".
[[nodiscard]] std::optional<QString> cleanText(const Field &field);

// Seconds divided by 60, to the nearest minute with halves away from zero.
[[nodiscard]] qint64 roundedMinutes(qint64 seconds);

} // namespace brintle::pjson
