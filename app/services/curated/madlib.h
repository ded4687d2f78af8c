#pragma once

#include "models/media.h"
#include "services/catalog/languages.h"
#include "services/catalog/vod_filter.h"

#include <QRegularExpression>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace brintle {

// The madlib home's sentence has four words: a kind, a mood, a rating and an era (Era, from
// the film filter). Each word list behaves like an enumeration that knows its texts; the
// labels are English and the home translates them.

class MadKind
{
public:
    enum Value : std::uint8_t { movie, series, live, any };
    static constexpr int count = 4;

    constexpr MadKind(Value value = any) : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return m_value; }     // NOLINT(google-explicit-constructor)

    [[nodiscard]] static const std::array<MadKind, count> &values();
    [[nodiscard]] QString label() const; // "live channel"

private:
    Value m_value;
};

class MadMood
{
public:
    enum Value : std::uint8_t { any, funny, exciting, scary, moving, mindBending, familyFriendly, true_ };
    static constexpr int count = 8;

    constexpr MadMood(Value value = any) : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return m_value; }     // NOLINT(google-explicit-constructor)

    [[nodiscard]] static const std::array<MadMood, count> &values();
    [[nodiscard]] QString label() const; // "mind-bending"
    // Empty for any, which tests nothing.
    [[nodiscard]] QString pattern() const;
    // The pattern compiled once, case-insensitive, found anywhere in a text, \b being the ASCII
    // word boundary; none for any.
    [[nodiscard]] const QRegularExpression *regex() const;

private:
    Value m_value;
};

class MadRating
{
public:
    enum Value : std::uint8_t { any, good, great };
    static constexpr int count = 3;

    constexpr MadRating(Value value = any) : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return m_value; }       // NOLINT(google-explicit-constructor)

    [[nodiscard]] static const std::array<MadRating, count> &values();
    [[nodiscard]] QString label() const; // "well rated"
    // The lowest rating, 0 to 10, that the word keeps; 0 for any, which tests nothing.
    [[nodiscard]] double minimum() const;

private:
    Value m_value;
};

// The four words the user picked. An immutable value: change it with copyWith.
class MadSentence
{
public:
    struct Changes {
        std::optional<Era> era;
        std::optional<MadKind> kind;
        std::optional<MadMood> mood;
        std::optional<MadRating> rating;
    };

    MadSentence() = default;
    MadSentence(MadKind kind, MadMood mood, MadRating rating, Era era)
        : m_kind(kind), m_mood(mood), m_rating(rating), m_era(era)
    {}

    [[nodiscard]] MadSentence copyWith(const Changes &changes = {}) const;

    [[nodiscard]] MadKind kind() const { return m_kind; }
    [[nodiscard]] MadMood mood() const { return m_mood; }
    [[nodiscard]] MadRating rating() const { return m_rating; }
    [[nodiscard]] Era era() const { return m_era; }

    bool operator==(const MadSentence &other) const
    {
        return m_kind == other.m_kind && m_mood == other.m_mood && m_rating == other.m_rating && m_era == other.m_era;
    }

private:
    MadKind m_kind;
    MadMood m_mood;
    MadRating m_rating;
    Era m_era = Era::any;
};

// What the matcher keeps of a catalog's lists between calls: each item's facts (the moods it
// matches, its year and rating) packed and ordered by rating, so a call is one pass of
// comparisons. The facts are those of the category names a list (or, on the interface's thread,
// an item) was first matched with: a catalog's items and its categories come together. A memo
// belongs to one thread; the home runs a call away from the interface's thread with a memo of
// its own.
class MadlibMemo
{
public:
    MadlibMemo();
    ~MadlibMemo();
    MadlibMemo(const MadlibMemo &) = delete;
    MadlibMemo &operator=(const MadlibMemo &) = delete;

    // madlibMatches and madlibCount, reading and filling this memo; any thread.
    [[nodiscard]] MediaList matches(const MadSentence &sentence, const Catalog &catalog,
                                    const CategoryNameOf &categoryNameOf);
    [[nodiscard]] std::size_t count(const MadSentence &sentence, const Catalog &catalog,
                                    const CategoryNameOf &categoryNameOf);

private:
    friend MediaList madlibMatches(const MadSentence &sentence, const Catalog &catalog,
                                   const CategoryNameOf &categoryNameOf);
    friend std::size_t madlibCount(const MadSentence &sentence, const Catalog &catalog,
                                   const CategoryNameOf &categoryNameOf);
    // On the interface's thread an item's facts are also kept for the item's life, with its
    // year and rating from metaOf, so new lists of the same items (a rebuilt view) cost a look-up
    // per item.
    explicit MadlibMemo(bool interfaceThread);
    static MadlibMemo &interfaceMemo();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The titles the sentence describes, best rated first (equal ratings in pool order: films,
// series, then live channels, each in catalog order). A rating word keeps no live channel, an
// era only titles with a year in it, a mood those whose category name (`categoryNameOf`, asked
// once per category), name or plot it is found in. Interface thread only.
[[nodiscard]] MediaList madlibMatches(const MadSentence &sentence, const Catalog &catalog,
                                      const CategoryNameOf &categoryNameOf);

// How many titles madlibMatches would answer, without the list: a home showing what each
// offered word would give needs only this, one pass over the facts. Interface thread only.
[[nodiscard]] std::size_t madlibCount(const MadSentence &sentence, const Catalog &catalog,
                                      const CategoryNameOf &categoryNameOf);

} // namespace brintle
