/*
 * Turns provider JSON into text fields with simdjson's on-demand parser, which walks the body
 * forward, so each value has to be read while the walk stands on it. A Reader opens the body,
 * tells its root type and hands out the root value; the helpers read members and elements from
 * there, and finish() comes last to reject leftover content. Parser errors go through
 * Reader::fail, which throws a ProviderError. The functions at the end work on text already read
 * and do not throw for unusable values.
 */
#include "services/provider/provider_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace brintle::pjson {

namespace {

// Joins the parts so that "film list" and "is not valid JSON" give "The provider's film list is
// not valid JSON."
std::string sentence(const char *what, const char *problem)
{
    return std::string("The provider's ") + what + ' ' + problem + '.';
}

// Shortest decimal form that reads back the same; whole values keep ".0"; very large and
// very small magnitudes use an exponent, as the provider's own JSON tools print them.
QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Without a precision, to_chars writes the fewest digits that read back to the same double, at
    // most 24 characters, so the buffer always has room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // "-d.ddde+XX": split into sign, significant digits and the decimal exponent.
    const bool negative = scientific.starts_with('-');
    const auto e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over by hand.
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(),
                    exponent);
    std::string text = negative ? "-" : "";
    const double magnitude = std::fabs(value);
    if (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) {
        // The number of digits that stand before the decimal point. With digits "125", exponent 2
        // gives point 3 and "125.0", exponent 1 gives "12.5", and exponent -3 gives point -2 and
        // "0.00125".
        const int point = exponent + 1;
        const int count = static_cast<int>(digits.size());
        if (point <= 0)
            text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        else if (point >= count)
            text += digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
        else
            text += digits.substr(0, static_cast<std::size_t>(point)) + '.'
                + digits.substr(static_cast<std::size_t>(point));
    } else {
        // The exponent is written anew from its number, which drops the padding zero: "1e-07"
        // becomes "1e-7".
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += '.' + digits.substr(1);
        text += exponent < 0 ? "e-" : "e+";
        text += std::to_string(std::abs(exponent));
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The JSON grammar of a number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view raw)
{
    std::size_t i = 0;
    const std::size_t n = raw.size();
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < n && raw[i] >= '0' && raw[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < n && raw[i] == '-')
        ++i;
    // Nothing but a fraction or exponent may follow a leading zero: for "01" the scan stops at the
    // 1 and the final length test refuses it.
    if (i < n && raw[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && raw[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (raw[i] == 'e' || raw[i] == 'E')) {
        ++i;
        if (i < n && (raw[i] == '+' || raw[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

QString viewText(std::string_view view)
{
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

Reader::Reader(const QByteArray &bytes, const char *what, od::parser *shared)
    : m_parser(shared ? shared : &m_ownParser), m_what(what)
{
    // simdjson may read some bytes past the end of its input. When the array has enough spare
    // capacity the body is parsed in place, so the bytes must outlive the Reader; otherwise a
    // padded copy is made. The larger of capacity and size is taken because an array over foreign
    // data can report a capacity of 0, and the unsigned subtraction below would then wrap around.
    const auto size = static_cast<std::size_t>(bytes.size());
    const auto capacity = static_cast<std::size_t>(std::max(bytes.capacity(), bytes.size()));
    simdjson::error_code error;
    if (capacity - size >= simdjson::SIMDJSON_PADDING) {
        error = m_parser->iterate(bytes.constData(), size, capacity).get(m_doc);
    } else {
        m_copy = simdjson::padded_string(bytes.constData(), size);
        error = m_parser->iterate(m_copy).get(m_doc);
    }
    if (error)
        fail(error);
}

od::json_type Reader::rootType()
{
    od::json_type type;
    if (auto error = m_doc.type().get(type))
        fail(error);
    // type() judges by the first character only, so a scalar is read here in full to prove that it
    // is well formed.
    simdjson::error_code error = simdjson::SUCCESS;
    switch (type) {
    case od::json_type::string:
        error = m_doc.get_string().error();
        break;
    case od::json_type::number:
        error = m_doc.get_double().error();
        break;
    case od::json_type::boolean:
        error = m_doc.get_bool().error();
        break;
    case od::json_type::null: {
        // Any token that begins with "n" is typed as null; one that turns out to be something else
        // is made an error here.
        bool null = false;
        error = m_doc.is_null().get(null);
        if (!error && !null)
            error = simdjson::N_ATOM_ERROR;
        break;
    }
    case od::json_type::array:
    case od::json_type::object:
        break;
    }
    if (error)
        fail(error);
    // Tells finish() that the body has already been checked to its end.
    m_scalarRoot = type != od::json_type::array && type != od::json_type::object;
    return type;
}

od::value Reader::rootValue()
{
    od::value value;
    if (auto error = m_doc.get_value().get(value))
        fail(error);
    return value;
}

bool Reader::rootIsObject()
{
    // Scalars are consumed by rootType(), and an array is skipped here, so that finish() finds
    // nothing left. An object stays unread for rootValue().
    const od::json_type type = rootType();
    if (type == od::json_type::array) {
        std::string_view skipped;
        if (auto error = m_doc.raw_json().get(skipped))
            fail(error);
    }
    return type == od::json_type::object;
}

// Call this only after the root has been read through: an array or object left half read still has
// tokens ahead and would be reported as invalid JSON.
void Reader::finish()
{
    // Past the last token the location is out of bounds; anything else is trailing content.
    const char *location = nullptr;
    if (!m_scalarRoot && m_doc.current_location().get(location) != simdjson::OUT_OF_BOUNDS)
        failShape("is not valid JSON");
}

void Reader::fail(simdjson::error_code code) const
{
    if (code == simdjson::UTF8_ERROR)
        throw ProviderError(sentence(m_what, "is not valid UTF-8 text"));
    throw ProviderError(sentence(m_what, "is not valid JSON"));
}

void Reader::failShape(const char *problem) const
{
    throw ProviderError(sentence(m_what, problem));
}

std::string_view keyOf(Reader &reader, od::field &field)
{
    // The input is padded and every string was checked to be closed, so the scan stops.
    const char *start = field.key().raw();
    const char *end = start;
    while (*end != '"' && *end != '\\')
        ++end;
    if (*end == '"')
        return {start, static_cast<std::size_t>(end - start)};
    // A backslash means that the spelling differs from the name, so the parser decodes the key
    // into its own buffer. Either way the result is a view, not a copy.
    std::string_view key;
    if (auto error = field.unescaped_key().get(key))
        reader.fail(error);
    return key;
}

// Looks at the type without consuming the value, which can still be read afterwards.
od::json_type typeOf(Reader &reader, od::value &value)
{
    od::json_type type;
    if (auto error = value.type().get(type))
        reader.fail(error);
    return type;
}

od::object objectOf(Reader &reader, od::value value)
{
    od::object object;
    if (auto error = value.get_object().get(object))
        reader.fail(error);
    return object;
}

od::array arrayOf(Reader &reader, od::value value)
{
    od::array array;
    if (auto error = value.get_array().get(array))
        reader.fail(error);
    return array;
}

// Consumes the value only when it is null; a value of another type is left untouched for the
// caller to read.
bool isNull(Reader &reader, od::value &value)
{
    if (typeOf(reader, value) != od::json_type::null)
        return false;
    bool null = false;
    if (auto error = value.is_null().get(null))
        reader.fail(error);
    if (!null)
        reader.fail(simdjson::TAPE_ERROR);
    return true;
}

QString TextPool::get(std::string_view text)
{
    // Looks the text up before decoding it, so a repeat costs only a hash and a comparison. The
    // map's key is the view itself, not the stored QString.
    auto it = m_texts.find(text);
    if (it == m_texts.end())
        it = m_texts.emplace(text, viewText(text)).first;
    return it->second;
}

Field readField(Reader &reader, od::value value, TextPool *pool)
{
    switch (typeOf(reader, value)) {
    case od::json_type::string: {
        // Most provider strings have no escapes: read those straight from the input (already
        // checked as UTF-8) and leave unescaping, a second copy, to the rest.
        std::string_view text = simdjson::trim(value.raw_json_token());
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"'
            && text.find('\\') == std::string_view::npos) {
            text = text.substr(1, text.size() - 2);
        } else if (auto error = value.get_string().get(text)) {
            reader.fail(error);
        }
        return pool ? pool->get(text) : viewText(text);
    }
    case od::json_type::number: {
        // Taken before the conversion, since the branches below need the spelling when get_number
        // fails. The trim removes blanks that the raw token can carry behind it.
        const std::string_view raw = simdjson::trim(value.raw_json_token());
        od::number number;
        if (auto error = value.get_number().get(number)) {
            // An integer beyond 64 bits reads as the nearest real number.
            const std::string_view digits = raw.substr(raw.starts_with('-') ? 1 : 0);
            // The largest unsigned 64-bit value has 20 digits, so 18446744073709551616 fails as an
            // integer and comes out as "18446744073709552000.0". The token is copied to a string
            // because strtod needs a terminator.
            const bool bigInteger = digits.size() > 19 && digits.front() != '0'
                && digits.find_first_not_of("0123456789") == std::string_view::npos;
            if (bigInteger)
                return realText(std::strtod(std::string(raw).c_str(), nullptr));
            // A well-formed number beyond a double's range (1e400) is out of range like any
            // other, so it reads as none instead of spoiling the whole answer.
            if (isJsonNumber(raw))
                return std::nullopt;
            reader.fail(error);
        }
        switch (number.get_number_type()) {
        case od::number_type::signed_integer:
            return QString::number(number.get_int64());
        case od::number_type::unsigned_integer:
            return QString::number(number.get_uint64());
        case od::number_type::floating_point_number:
            return realText(number.get_double());
        }
        return std::nullopt;
    }
    case od::json_type::boolean: {
        bool flag = false;
        if (auto error = value.get_bool().get(flag))
            reader.fail(error);
        return flag ? QStringLiteral("true") : QStringLiteral("false");
    }
    case od::json_type::null:
        (void)isNull(reader, value);
        return std::nullopt;
    case od::json_type::array:
    case od::json_type::object: {
        // Consumes the whole container and keeps its text as it is written in the body.
        std::string_view raw;
        if (auto error = simdjson::to_json_string(value).get(raw))
            reader.fail(error);
        return viewText(raw);
    }
    }
    reader.fail(simdjson::TAPE_ERROR);
}

QString textForm(const Field &field)
{
    return field ? *field : QStringLiteral("null");
}

// Unlike cleanText(), this neither trims nor drops the word "null".
std::optional<QString> optionalText(const Field &field)
{
    if (!field || field->isEmpty())
        return std::nullopt;
    return field;
}

// Accepts no fraction, so the text "12.0" that a JSON real yields reads as none. Blanks, an empty
// text and a lone sign give none too.
std::optional<qint64> integerOf(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        return std::nullopt;
    // Accumulate negatively so that the most negative 64-bit value still reads.
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests for overflow before it can happen. With value at -922337203685477580, a digit 8
        // passes and reaches the 64-bit minimum exactly, while a digit 9 moves the limit to
        // -922337203685477579 and is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus is out
        // of range.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<qint64> integerOf(const Field &field)
{
    // A missing field becomes "null", which holds no digits and so gives none.
    return integerOf(textForm(field));
}

std::optional<QString> cleanText(const Field &field)
{
    if (!field)
        return std::nullopt;
    QString text = field->trimmed();
    if (text.isEmpty() || text == QLatin1String("null"))
        return std::nullopt;
    return text;
}

qint64 roundedMinutes(qint64 seconds)
{
    // The magnitude is unsigned because negating the most negative value would overflow a signed
    // integer. Adding 30 before dividing rounds: 89 seconds give 1 minute, 90 give 2 and -90 give
    // -2.
    const quint64 magnitude = seconds < 0 ? 0 - static_cast<quint64>(seconds) : static_cast<quint64>(seconds);
    const auto minutes = static_cast<qint64>((magnitude + 30) / 60);
    return seconds < 0 ? -minutes : minutes;
}

} // namespace brintle::pjson
