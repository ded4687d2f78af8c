/*
 * Checks how copies of one channel are recognised by name and folded into a single entry. The
 * first two tests cover the quality rank and the group key that a name yields. The merge tests
 * then show channels with equal keys collapsing into the best ranked copy, with the others stored
 * in alternates under the key of the kept one. The last test shows that group numbers worked out
 * for a whole list can be reused for a part of it.
 */
#include "services/catalog/channel_merge.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::channel;
using brintle::test::namesOf;

TEST(ChannelQualityTest, RanksTheBestQualityWordOfTheName)
{
    // An unmarked name ranks 1, above SD at 0, and the highest word wins, so "Sky SD HD" gives 2.
    // A quality word must stand alone: "HDTV" and "HD1" do not count, while an underscore, a dot
    // or "ß" before the word does not hide it.
    const struct {
        const char *name;
        int rank;
    } cases[] = {
        {"Channel One UHD", 4}, {"Sky 4K", 4},    {"X 8K", 4},
        {"Film 2160p", 4},      {"Film 2160", 4}, {"Channel One FHD", 3},
        {"News (1080i)", 3},    {"News 1080", 3}, {"News 1080P", 3},
        {"BBC HD", 2},          {"BBC 720p", 2},  {"Old SD", 0},
        {"Old 576p", 0},        {"Old 480", 0},   {"Plain", 1},
        {"HDTV Channel", 1},    {"Sky 4K HD", 4}, {"Sky SD HD", 2},
        {"Ch.HD", 2},           {"Télé_FHD", 3},  {"ßHD", 2},
        {"Sky HD1", 1},         {"", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(channelQuality(QString::fromUtf8(c.name)), c.rank) << c.name;
}

TEST(ChannelGroupKeyTest, DropsQualityCodecAndBackupWords)
{
    // Case, accents and punctuation do not separate copies. "HDR" and "2650" stay, because they
    // merely resemble dropped words. A name made up of quality words keeps them, so its key does
    // not become empty.
    const struct {
        const char *name;
        const char *key;
    } cases[] = {
        {"Channel One FHD", "channel one"},
        {"channel one (fhd)", "channel one"},
        {"CHANNEL-ONE FHD", "channel one"},
        {"Sky Sports 1 H.265 50 FPS backup", "sky sports 1"},
        {"Sky Sports 1 HEVC 60fps alt", "sky sports 1"},
        {"Sky h264 raw", "sky"},
        {"Sky HDR", "sky hdr"},
        {"Sky H 2650", "sky h 2650"},
        {"Canal+ 720p", "canal"},
        {"Télé HD", "tele"},
        {"ßhd", "ß"},
        {"HD", "hd"},
        {"HD FHD", "hd fhd"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(channelGroupKey(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;
}

TEST(MergeDuplicateChannelsTest, KeepsTheBestCopyAndRanksTheOthers)
{
    // Channels 1, 3 and 4 share the key "channel one" with ranks 1, 2 and 3; channels 2 and 5
    // share "news" with equal rank.
    const MediaList channels{channel("1", "Channel One"), channel("2", "News"), channel("3", "Channel One HD"),
                             channel("4", "Channel One FHD backup"), channel("5", "news")};
    const MergedChannels merged = mergeDuplicateChannels(channels, {});
    // One entry per group, in the order each group first appeared.
    EXPECT_EQ(namesOf(merged.channels), QStringList({"Channel One FHD backup", "News"}));
    ASSERT_EQ(merged.alternates.size(), 2);
    // Alternates run from best to worst and are looked up by the kept channel's key, here
    // "live:4", not by that of the first copy.
    EXPECT_EQ(namesOf(merged.alternates.value("live:4")), QStringList({"Channel One HD", "Channel One"}));
    // Equal quality: the copy listed first wins.
    EXPECT_EQ(merged.channels[1], channels[1]);
    EXPECT_EQ(merged.alternates.value("live:2"), MediaList{channels[4]});
}

TEST(MergeDuplicateChannelsTest, DeadCopiesRankLast)
{
    const MediaList channels{channel("1", "Movies 4K"), channel("2", "Movies SD"), channel("3", "Movies HD")};
    // The 4K and HD copies are dead, so the SD copy is kept despite its lowest rank. Among
    // themselves the dead copies are still ordered by quality, 4K before HD.
    const MergedChannels merged = mergeDuplicateChannels(channels, {"live:1", "live:3"});
    ASSERT_EQ(merged.channels.size(), 1u);
    EXPECT_EQ(merged.channels[0], channels[1]);
    EXPECT_EQ(merged.alternates.value("live:2"), (MediaList{channels[0], channels[2]}));
}

TEST(MergeDuplicateChannelsTest, NamesOfOnlyQualityWordsGroupByTheirOwnName)
{
    // "HD" and "hd" share a key, but "4K" has another. If such names were stripped to nothing, all
    // three would fall into one group.
    const MediaList channels{channel("1", "HD"), channel("2", "Channel One"), channel("3", "hd"), channel("4", "4K")};
    const MergedChannels merged = mergeDuplicateChannels(channels, {});
    EXPECT_EQ(namesOf(merged.channels), QStringList({"HD", "Channel One", "4K"}));
    EXPECT_EQ(merged.alternates.value("live:1"), MediaList{channels[2]});
}

TEST(MergeDuplicateChannelsTest, KeptCopyBorrowsTheLogoAndGuideIdOfTheBestCopyWithOne)
{
    const MediaList channels{
        makeItem({.id = "1", .name = "Sport", .kind = MediaKind::live, .poster = "plain.png", .epg = "sport.plain"}),
        makeItem({.id = "2", .name = "Sport HD", .kind = MediaKind::live, .poster = "hd.png"}),
        channel("3", "Sport FHD"),
        makeItem({.id = "4", .name = "Sport 4K", .kind = MediaKind::live, .epg = QString()})};
    // The 4K copy wins but has no logo. The FHD copy has none either, so the logo comes from the
    // HD copy, ahead of the plain one.
    const MergedChannels merged = mergeDuplicateChannels(channels, {});
    ASSERT_EQ(merged.channels.size(), 1u);
    const MediaItemPtr &kept = merged.channels[0];
    EXPECT_NE(kept, channels[3]); // a copy: the loaded item is never changed
    EXPECT_EQ(kept->key(), "live:4");
    EXPECT_EQ(kept->name, "Sport 4K");
    EXPECT_EQ(kept->poster, "hd.png");
    EXPECT_EQ(kept->epg, QString()); // an empty guide id counts as present
    EXPECT_FALSE(channels[3]->poster.has_value());
    // The alternates are the channels as given.
    EXPECT_EQ(merged.alternates.value("live:4"), (MediaList{channels[2], channels[1], channels[0]}));
}

TEST(MergeDuplicateChannelsTest, CopyIsMadeOnlyWhenSomethingIsBorrowed)
{
    const MediaList channels{makeItem({.id = "1", .name = "Sport", .kind = MediaKind::live, .poster = "a.png"}),
                             makeItem({.id = "2", .name = "Sport HD", .kind = MediaKind::live, .poster = "b.png"})};
    // The HD copy wins and has its own logo, and neither copy offers a guide id, so the very item
    // that was passed in is returned.
    const MergedChannels merged = mergeDuplicateChannels(channels, {});
    EXPECT_EQ(merged.channels, MediaList{channels[1]});
}

TEST(MergeDuplicateChannelsTest, EmptyListGivesNothing)
{
    const MergedChannels merged = mergeDuplicateChannels({}, {});
    EXPECT_TRUE(merged.channels.empty());
    EXPECT_TRUE(merged.alternates.isEmpty());
}

TEST(MergeDuplicateChannelsTest, KnownGroupNumbersOfALargerListGiveTheSameResult)
{
    const MediaList all{channel("1", "A"), channel("2", "B HD"), channel("3", "A HD"), channel("4", "B"),
                        channel("5", "C")};
    // Groups are numbered from 0 in order of first appearance, so "A HD" takes the 0 of "A".
    const std::vector<quint32> ids = channelGroupIds(all);
    EXPECT_EQ(ids, (std::vector<quint32>{0, 1, 0, 1, 2}));
    // A part of the list, as the library view passes it after filtering.
    const MediaList part{all[4], all[2], all[3], all[1]};
    // The numbers must be reordered along with the channels, one per position. They arrive here as
    // 2, 0, 1, 1, so they need neither start at 0 nor ascend. "B HD" takes the place of "B", which
    // comes first in the part.
    const MergedChannels merged = mergeGroupedChannels(part, {ids[4], ids[2], ids[3], ids[1]}, {});
    const MergedChannels direct = mergeDuplicateChannels(part, {});
    EXPECT_EQ(merged.channels, direct.channels);
    EXPECT_EQ(merged.alternates, direct.alternates);
    EXPECT_EQ(namesOf(merged.channels), QStringList({"C", "A HD", "B HD"}));
}
