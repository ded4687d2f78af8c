/*
 * Checks which recently played titles are offered for continuing, and with which position and
 * duration. The recent list supplies the titles and their order, while positions, durations and
 * watched marks are looked up by a title's key. A title is kept when it has an address, is not
 * live or marked watched, and its position lies above zero and below its duration. The last test
 * covers the sink that publishes nothing.
 */
#include "services/metadata/watch_next.h"

#include "support/await_task.h"
#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::idsOf;

namespace {

// The defaults give a title that qualifies. An unset address and an empty one are separate cases,
// hence the optional. Equal arguments give equal keys, so a test can build a title again just to
// reach its map entry.
MediaItemPtr title(const QString &id, MediaKind kind = MediaKind::movie,
                   std::optional<QString> url = "http://127.0.0.1/v")
{
    return makeItem({.id = id, .name = "Title " + id, .kind = kind, .url = std::move(url)});
}

} // namespace

TEST(ContinueEntriesTest, StartedAndUnfinishedTitlesInRecentOrder)
{
    const MediaList recent{
        title("live", MediaKind::live), // live channels never continue
        title("ok"),                    // qualifies
        title("nourl", MediaKind::movie, std::nullopt),
        title("emptyurl", MediaKind::movie, QString()),
        title("watched"),                   // marked watched, still has a position
        title("noduration"),                // position but no stored duration
        title("nopos"),                     // duration but no position
        title("atend"),                     // position equal to the duration
        title("zero"),                      // position 0
        title("zerodur"),                   // duration 0
        title("negative"),                  // negative position
        title("series", MediaKind::series), // a series with a position qualifies like a film
        title("epabc"),                     // an episode played as a film
    };
    QHash<QString, qint64> positions;
    QHash<QString, qint64> durations;
    // Each title first gets 1000 of 5000, a valid state. The changes below then spoil one value
    // per title, so a title that slips through points to a single rule.
    for (const MediaItemPtr &item : recent) {
        positions.insert(item->key(), 1000);
        durations.insert(item->key(), 5000);
    }
    positions.remove(title("nopos")->key());
    durations.remove(title("noduration")->key());
    positions[title("atend")->key()] = 5000;
    positions[title("zero")->key()] = 0;
    durations[title("zerodur")->key()] = 0;
    positions[title("negative")->key()] = -5;

    // The watched title keeps its valid 1000 of 5000, so only the mark can exclude it.
    const ContinueList entries = continueEntries(recent, positions, durations, {title("watched")->key()});
    EXPECT_EQ(idsOf(entries), (QStringList{"ok", "series", "epabc"}));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].item, recent[1]); // the very item, not a copy
    EXPECT_EQ(entries[0].position, 1000);
    EXPECT_EQ(entries[0].duration, 5000);
}

TEST(ContinueEntriesTest, AtMostTheFirstTen)
{
    MediaList recent;
    QHash<QString, qint64> positions;
    QHash<QString, qint64> durations;
    QStringList expected;
    // Positions run from 10 to 21 of 100, so all twelve titles qualify and only the limit can drop
    // the last two.
    for (int i = 0; i < 12; ++i) {
        recent.push_back(title(QString::number(i)));
        positions.insert(recent.back()->key(), 10 + i);
        durations.insert(recent.back()->key(), 100);
        if (i < 10)
            expected.append(QString::number(i));
    }
    EXPECT_EQ(idsOf(continueEntries(recent, positions, durations, {})), expected);
    // The maps still hold entries here; without recent titles they produce nothing.
    EXPECT_TRUE(continueEntries({}, positions, durations, {}).empty());
}

TEST(NoopWatchNextTest, HasNoRowAndPublishesNothing)
{
    NoopWatchNext sink;
    EXPECT_FALSE(sink.available());
    // A non-empty list is passed, and the wait returns only if the task completes.
    test::awaitTask(sink.publish({ContinueEntry{title("a"), 1, 2}}));
}
