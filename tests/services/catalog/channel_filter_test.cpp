/*
 * Checks how a channel filter is counted, compared, applied and sorted, and how channels are
 * tallied per country. fixture() builds nine live channels and gives them ids in table order; the
 * favourites and guide sets refer to those ids. run() hands the filter three lookups into this
 * data, and apply() reduces the kept channels to names. The expected lists therefore depend on the
 * channel table, the category names and both id sets together, so a change to one of them shifts
 * results in several tests.
 */
#include "services/catalog/channel_filter.h"

#include <gtest/gtest.h>

using namespace brintle;
using namespace Qt::StringLiterals;

namespace {

struct Fixture {
    MediaListPtr channels;
    // Maps a category id to its name. Three names carry a country in different notations; "Sports"
    // carries none, so a channel in it can get a country only from its own name.
    QHash<QString, QString> categories{{"1", "UK | Entertainment"},
                                       {"2", "Sports"},
                                       {"3", "FR| Cinéma"},
                                       {"4", "PL: Polskie"}};
    QSet<QString> favourites;
    QSet<QString> withGuide;

    [[nodiscard]] QStringList apply(const ChannelFilter &filter) const
    {
        QStringList names;
        const MediaListPtr kept = run(filter);
        for (const MediaItemPtr &channel : *kept)
            names.append(channel->name);
        return names;
    }

    [[nodiscard]] MediaListPtr run(const ChannelFilter &filter) const
    {
        // The callbacks answer, in this order, the category name, whether guide data exists, and
        // whether the channel is a favourite. The last two have the same shape, so swapping them
        // would still compile. An unknown category id yields an empty name.
        return applyChannelFilter(
            channels, filter, [this](const MediaItemPtr &c) { return categories.value(c->cat); },
            [this](const MediaItemPtr &c) { return withGuide.contains(c->id); },
            [this](const MediaItemPtr &c) { return favourites.contains(c->id); });
    }
};

Fixture fixture()
{
    const std::pair<const char *, const char *> named[] = {
        {"BBC One HD", "1"}, {"ITV SD", "1"},  {"Sky Sports 4K", "2"}, {"US: ESPN FHD", "2"}, {"TF1", "3"},
        {"Arte HD", "3"},    {"Nowhere", "2"}, {"Élan TV HD", "2"},    {"TVP 1 FHD", "4"},
    };
    MediaList channels;
    int id = 0;
    // The id is raised before use, so "BBC One HD" gets "1" and "TVP 1 FHD" gets "9". A row
    // inserted in the middle shifts the ids that the two sets below rely on.
    for (const auto &[name, cat] : named)
        channels.push_back(makeItem({.id = QString::number(++id),
                                     .name = QString::fromUtf8(name),
                                     .kind = MediaKind::live,
                                     .cat = QString::fromLatin1(cat)}));
    Fixture f;
    f.channels = makeList(std::move(channels));
    // Favourites are BBC One HD, Sky Sports 4K and TF1. Guide data exists for BBC One HD, ITV SD,
    // TF1 and Arte HD, so the two sets overlap in ids 1 and 5.
    f.favourites = {"1", "3", "5"};
    f.withGuide = {"1", "2", "5", "6"};
    return f;
}

} // namespace

TEST(ChannelFilter, CountActiveAndEquality)
{
    const ChannelFilter &none = ChannelFilter::empty();
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.active());
    // Blank text is no criterion, whereas "--" counts as one even though it holds no letters or
    // digits.
    EXPECT_EQ(none.copyWith({.text = "   "}).count(), 0);
    const ChannelFilter punctuation = none.copyWith({.text = "--"});
    EXPECT_EQ(punctuation.count(), 1);
    EXPECT_TRUE(punctuation.active());
    // Sorting is not counted as a criterion but still makes the filter active, so a count of 0
    // does not mean that the list stays as it is.
    EXPECT_EQ(none.copyWith({.sort = ChannelSort::name}).count(), 0);
    EXPECT_TRUE(none.copyWith({.sort = ChannelSort::name}).active());
    EXPECT_EQ(none.copyWith({.text = "x",
                             .quality = QualityFilter::hd,
                             .countries = QSet<QString>{"GB"},
                             .languages = QSet<QString>{"en"},
                             .favoritesOnly = true,
                             .guideOnly = true})
                  .count(),
              6);

    // Both sets end up holding US and GB but with different histories, so their iteration order
    // may differ. Equality and hashing must not depend on that order, or equal filters would miss
    // each other as keys.
    QSet<QString> usFirst;
    usFirst.insert("US");
    usFirst.insert("GB");
    QSet<QString> gbFirst;
    for (int i = 0; i < 64; ++i) // a set that grew and shrank has another layout
        gbFirst.insert(QString::number(i));
    gbFirst.insert("GB");
    gbFirst.insert("US");
    for (int i = 0; i < 64; ++i)
        gbFirst.remove(QString::number(i));
    const ChannelFilter a = none.copyWith({.countries = usFirst, .languages = QSet<QString>{"en", "fr"}});
    const ChannelFilter b = none.copyWith({.countries = gbFirst, .languages = QSet<QString>{"fr", "en"}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<ChannelFilter>{}(a), std::hash<ChannelFilter>{}(b));
    EXPECT_EQ(a.copyWith(), a);
    EXPECT_EQ(qHash(a.copyWith()), qHash(a));
    EXPECT_NE(a, a.copyWith({.guideOnly = true}));
    EXPECT_NE(a, a.copyWith({.sort = ChannelSort::quality}));
    EXPECT_EQ(toString(QualityFilter::fhd), u"QualityFilter.fhd");
    EXPECT_EQ(toString(ChannelSort::provider), u"ChannelSort.provider");
}

TEST(ChannelFilter, InactiveFilterAnswersTheSameList)
{
    const Fixture f = fixture();
    // Compares the list handles, not their contents: an inactive filter hands back the list it was
    // given. A filter that merely sorts gives a new list of the same size.
    EXPECT_EQ(f.run(ChannelFilter::empty()), f.channels);
    EXPECT_EQ(f.run(ChannelFilter().copyWith({.text = "  "})), f.channels);
    const MediaListPtr sorted = f.run(ChannelFilter::empty().copyWith({.sort = ChannelSort::name}));
    EXPECT_NE(sorted, f.channels);
    EXPECT_EQ(sorted->size(), f.channels->size());
}

TEST(ChannelFilter, CriteriaKeepChannelsInInputOrder)
{
    const Fixture f = fixture();
    const ChannelFilter none;
    const struct {
        const char *label;
        ChannelFilter filter;
        QStringList expected;
    } cases[] = {
        {"hd or better; SD and unmarked dropped",
         none.copyWith({.quality = QualityFilter::hd}),
         {"BBC One HD", "Sky Sports 4K", "US: ESPN FHD", "Arte HD", "Élan TV HD", "TVP 1 FHD"}},
        {"uhd only", none.copyWith({.quality = QualityFilter::uhd}), {"Sky Sports 4K"}},
        {"country from the category, else from the name",
         none.copyWith({.countries = QSet<QString>{"GB", "US"}}),
         {"BBC One HD", "ITV SD", "US: ESPN FHD"}},
        {"country of a first segment", none.copyWith({.countries = QSet<QString>{"FR"}}), {"TF1", "Arte HD"}},
        {"language from the category or the country table",
         none.copyWith({.languages = QSet<QString>{"fr", "pl"}}),
         {"TF1", "Arte HD", "TVP 1 FHD"}},
        {"favourites", none.copyWith({.favoritesOnly = true}), {"BBC One HD", "Sky Sports 4K", "TF1"}},
        {"guide data", none.copyWith({.guideOnly = true}), {"BBC One HD", "ITV SD", "TF1", "Arte HD"}},
        {"favourites with guide data",
         none.copyWith({.favoritesOnly = true, .guideOnly = true}),
         {"BBC One HD", "TF1"}},
        {"term in the category name", none.copyWith({.text = "entertain"}), {"BBC One HD", "ITV SD"}},
        {"accented category matched by plain letters", none.copyWith({.text = "CINEMA"}), {"TF1", "Arte HD"}},
        {"every term must occur", none.copyWith({.text = "sports sky"}), {"Sky Sports 4K"}},
        {"accented name", none.copyWith({.text = "elan"}), {"Élan TV HD"}},
        {"punctuation only removes nothing",
         none.copyWith({.text = "!!"}),
         {"BBC One HD", "ITV SD", "Sky Sports 4K", "US: ESPN FHD", "TF1", "Arte HD", "Nowhere", "Élan TV HD",
          "TVP 1 FHD"}},
        {"country, language and quality together",
         none.copyWith(
             {.quality = QualityFilter::hd, .countries = QSet<QString>{"GB", "FR"}, .languages = QSet<QString>{"en"}}),
         {"BBC One HD"}},
    };
    // The label is printed on a mismatch, since the cases share this one check.
    for (const auto &c : cases)
        EXPECT_EQ(f.apply(c.filter), c.expected) << c.label;
}

TEST(ChannelFilter, SortsByNameOrQuality)
{
    const Fixture f = fixture();
    const ChannelFilter none;
    // É sorts like a plain E, between BBC and Sky. Ordering by raw code units would put it after
    // the ASCII names.
    EXPECT_EQ(f.apply(none.copyWith({.quality = QualityFilter::hd, .sort = ChannelSort::name})),
              (QStringList{"Arte HD", "BBC One HD", "Élan TV HD", "Sky Sports 4K", "TVP 1 FHD", "US: ESPN FHD"}));
    // Equal qualities keep their filtered order; unmarked names rank above SD.
    EXPECT_EQ(f.apply(none.copyWith({.sort = ChannelSort::quality})),
              (QStringList{"Sky Sports 4K", "US: ESPN FHD", "TVP 1 FHD", "BBC One HD", "Arte HD", "Élan TV HD", "TF1",
                           "Nowhere", "ITV SD"}));
}

TEST(ChannelFilter, CountriesInCountsChannelsPerCountry)
{
    const Fixture f = fixture();
    // GB and FR have two channels each, PL and US one each. Sky Sports 4K, Nowhere and Élan TV HD
    // name no country in category or name and are left out of the tally.
    const auto counts = countriesIn(*f.channels, [&](const MediaItemPtr &c) { return f.categories.value(c->cat); });
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[0].second, 2);
    EXPECT_EQ(counts[1].second, 2);
    // Larger counts come first, but the order among equal counts is not pinned down; the codes are
    // sorted before comparing.
    QStringList top{counts[0].first->code, counts[1].first->code};
    top.sort();
    EXPECT_EQ(top, (QStringList{"FR", "GB"}));
    QStringList rest{counts[2].first->code, counts[3].first->code};
    rest.sort();
    EXPECT_EQ(rest, (QStringList{"PL", "US"}));
}
