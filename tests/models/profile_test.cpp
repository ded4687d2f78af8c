/*
 * Checks that a profile survives JSON, that its flags default to false, and that copyWith changes
 * only the arguments it is given. Malformed maps must end in a RecordError.
 */
#include "models/profile.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace brintle;

TEST(ProfileTest, JsonFormAndRoundTrip)
{
    const Profile profile{.id = QStringLiteral("p-42"),
                          .name = QStringLiteral("Zoë 👧"),
                          .kids = true,
                          .locked = false,
                          .ownSettings = true};
    // The member for ownSettings is called "own" in JSON, and false flags are written out instead
    // of being left out.
    EXPECT_EQ(profile.toJson().dump(), R"({"id":"p-42","name":"Zoë 👧","kids":true,"locked":false,"own":true})");
    const Profile back = Profile::fromJson(Json::parse(profile.toJson().dump()));
    EXPECT_EQ(back.id, profile.id);
    EXPECT_EQ(back.name, profile.name);
    EXPECT_EQ(back.kids, profile.kids);
    EXPECT_EQ(back.locked, profile.locked);
    EXPECT_EQ(back.ownSettings, profile.ownSettings);
}

TEST(ProfileTest, MissingOrNullFlagsAreFalse)
{
    for (const char *json :
         {R"({"id":"main","name":"Ich"})", R"({"id":"main","name":"Ich","kids":null,"locked":null,"own":null})"}) {
        SCOPED_TRACE(json);
        const Profile p = Profile::fromJson(Json::parse(json));
        // Ties the literal "main" in the JSON to the constant, so changing kDefaultProfileId fails
        // here.
        EXPECT_EQ(p.id, QLatin1String(kDefaultProfileId));
        EXPECT_EQ(p.name, QStringLiteral("Ich"));
        EXPECT_FALSE(p.kids || p.locked || p.ownSettings);
    }
}

TEST(ProfileTest, CopyWithReplacesOnlyWhatIsGiven)
{
    const Profile p{
        .id = QStringLiteral("a"), .name = QStringLiteral("Anna"), .kids = false, .locked = true, .ownSettings = true};
    // nullopt means "keep", which is why false can be passed as a real value below. The arguments
    // start with name and kids; the id is carried over in both calls.
    const Profile kids = p.copyWith(std::nullopt, true);
    EXPECT_EQ(kids.id, p.id);
    EXPECT_EQ(kids.name, p.name);
    EXPECT_TRUE(kids.kids);
    EXPECT_TRUE(kids.locked);
    EXPECT_TRUE(kids.ownSettings);

    const Profile renamed = p.copyWith(QStringLiteral("Änne"), std::nullopt, false, false);
    EXPECT_EQ(renamed.id, QStringLiteral("a"));
    EXPECT_EQ(renamed.name, QStringLiteral("Änne"));
    EXPECT_FALSE(renamed.kids || renamed.locked || renamed.ownSettings);
}

TEST(ProfileTest, MalformedMapsAreRefused)
{
    const struct {
        const char *label;
        const char *json;
    } cases[] = {
        {"not a map", R"(["main"])"},
        {"missing id", R"({"name":"X"})"},
        {"number id", R"({"id":1,"name":"X"})"},
        {"missing name", R"({"id":"main"})"},
        {"text flag", R"({"id":"main","name":"X","kids":"yes"})"},
        {"number flag", R"({"id":"main","name":"X","locked":1})"},
        {"object flag", R"({"id":"main","name":"Ärger","own":{}})"},
    };
    // Flags are stricter than they may look: absent and null read as false, but 1, "yes" and {}
    // are refused instead of being converted.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW((void)Profile::fromJson(Json::parse(c.json)), RecordError);
    }
}
