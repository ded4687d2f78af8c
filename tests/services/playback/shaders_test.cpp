#include "services/playback/shaders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

std::vector<ShaderDef> defsWithIds(const QStringList &ids)
{
    std::vector<ShaderDef> defs;
    for (const QString &id : ids)
        defs.push_back({id, id, "", "src", false});
    return defs;
}

TEST(ShadersTest, BuiltInsAreHookShadersInTheirFixedOrder)
{
    const auto &builtIns = builtInShaders();
    ASSERT_EQ(builtIns.size(), 4u);
    const QStringList ids = {"sharpen", "vibrance", "warm", "grain"};
    const QStringList descLines = {"//!DESC Brintle Sharpen", "//!DESC Brintle Vibrance", "//!DESC Brintle Night warm",
                                   "//!DESC Brintle Film grain"};
    for (size_t i = 0; i < builtIns.size(); ++i) {
        const ShaderDef &def = builtIns[i];
        EXPECT_EQ(def.id, ids[int(i)]);
        EXPECT_TRUE(def.builtIn);
        const QStringList lines = def.src.split('\n');
        EXPECT_EQ(lines.value(0), descLines[int(i)]);
        EXPECT_EQ(lines.value(1), i == 0 ? "//!HOOK LUMA" : "//!HOOK OUTPUT");
        EXPECT_EQ(lines.value(2), "//!BIND HOOKED");
        EXPECT_TRUE(def.src.contains("vec4 hook()")) << def.id.toStdString();
    }
}

TEST(ShadersTest, JsonFormDropsTheBuiltInFlag)
{
    const ShaderDef &sharpen = builtInShaders().front();
    const Json json = sharpen.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "desc", "src"}));

    ShaderDef expected = sharpen;
    expected.builtIn = false;
    EXPECT_EQ(ShaderDef::fromJson(json), expected);
}

TEST(ShadersTest, ReadingJsonNeedsIdNameAndSource)
{
    EXPECT_EQ(ShaderDef::fromJson(Json::parse(R"({"id":"c","name":"C","src":"s","desc":null})")).desc, "");
    EXPECT_EQ(ShaderDef::fromJson(Json::parse(R"({"id":"c","name":"C","src":"s"})")).desc, "");
    const char *bad[] = {
        R"({"name":"C","src":"s"})", R"({"id":"c","name":5,"src":"s"})",
        R"({"id":"c","name":"C"})",  R"({"id":"c","name":"C","src":"s","desc":3})",
        R"(["c","C","s"])",
    };
    for (const char *text : bad)
        EXPECT_THROW((void)ShaderDef::fromJson(Json::parse(text)), RecordError) << text;
}

TEST(ShadersTest, ReconcileOrderKeepsSavedIdsThenAppendsTheRest)
{
    struct Case {
        const char *label;
        QStringList saved;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing saved", {}, {"a", "b", "c", "d"}},
        {"partial order", {"d", "a"}, {"d", "a", "b", "c"}},
        {"deleted id dropped", {"c", "gone", "a"}, {"c", "a", "b", "d"}},
        {"repeated id once", {"b", "b", "a"}, {"b", "a", "c", "d"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reconcileOrder(c.saved, defsWithIds({"a", "b", "c", "d"})), c.expected) << c.label;
}

} // namespace
