#include "models/media.h"
#include "models/profile.h"

#include <gtest/gtest.h>

using namespace brintle;

TEST(MediaItemTest, KeyCarriesTheSourceTagWhenSet)
{
    MediaItem item{.id = "7", .name = "One", .kind = MediaKind::live};
    EXPECT_EQ(item.key(), "live:7");
    item.src = QStringLiteral("A");
    EXPECT_EQ(item.key(), "live:A:7");
}
