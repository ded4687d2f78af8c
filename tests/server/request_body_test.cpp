// The checks the sync server makes on keys and request bodies.
#include "request_body.h"

#include <gtest/gtest.h>

using namespace brintle::syncserver;

TEST(RequestBodyTest, KeysMustBePrintableUtf8)
{
    struct Case {
        const char *label;
        std::string text;
        bool valid;
        // The stricter check: each printable row is also valid, while control characters are valid
        // UTF-8 but not printable.
        bool printable;
    };
    // The NUL row passes its length, 3, because a string built from the bare literal would end at
    // "a". The C1 row's bytes C2 85 decode to 2 x 64 + 5 = 133, which is U+0085.
    const Case cases[] = {
        {"ASCII with a colon", "favorites:p1", true, true},
        {"two, three and four bytes", "ñ€😀", true, true},
        {"tab", "a\tb", true, false},
        {"NUL", std::string("a\0b", 3), true, false},
        {"DEL", "a\x7f", true, false},
        {"C1 control U+0085", "a\xc2\x85", true, false},
        {"U+00A0 after the C1 block", "a\xc2\xa0", true, true},
        {"lone continuation byte", "a\x80", false, false},
        {"cut short", "\xe2\x82", false, false},
        {"overlong slash", "\xc0\xaf", false, false},
        {"surrogate", "\xed\xa0\x80", false, false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false, false},
        {"invalid lead byte", "\xff", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(isValidUtf8(c.text), c.valid);
        EXPECT_EQ(isPrintableUtf8(c.text), c.printable);
    }
    // Characters are counted, not bytes: the two umlauts take two bytes each, so this word is 10
    // bytes but 8 long.
    EXPECT_EQ(utf8Length("pässwörd"), 8u);
    EXPECT_EQ(utf8Length("😀"), 1u);
}

TEST(RequestBodyTest, OnlyFlatObjectsAreRead)
{
    EXPECT_EQ(parseFlatObject(R"({"value":null,"base":3})"), nlohmann::json({{"value", nullptr}, {"base", 3}}));
    EXPECT_TRUE(parseFlatObject(R"({"value":{"t":"s"}})").has_value()) << "one level of members is read";
    // The last input nests a million arrays, so it must be refused without recursing to that
    // depth.
    for (const std::string &text :
         {std::string("[]"), std::string("\"text\""), std::string("{"), std::string(""),
          std::string(R"({"a":{"b":{"c":1}}})"), std::string(R"({"a":[[1]]})"), std::string(1'000'000, '[')}) {
        // Keeps the trace of the million brackets readable.
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_FALSE(parseFlatObject(text).has_value());
    }
}
