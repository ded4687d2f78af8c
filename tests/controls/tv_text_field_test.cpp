/*
 * Checks the text rules of the TV text field: what counts as one character, how obscured text is
 * drawn from that count, and when typed text is accepted. The limit applies to what is typed, not
 * to what the program sets.
 */
#include "controls/tv_text_field.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

TEST(TvTextField, CountsCharactersAsReadersDo)
{
    EXPECT_EQ(characterCount(QString()), 0);
    EXPECT_EQ(characterCount(QStringLiteral("abc")), 3);
    // Four UTF-16 units make three characters here; the emoji and its skin tone below take four
    // units but count as one.
    EXPECT_EQ(characterCount(QStringLiteral("e\u0301t\u00e9")), 3) << "a combining accent belongs to its letter";
    EXPECT_EQ(characterCount(QStringLiteral("\U0001F44D\U0001F3FD!")), 2) << "an emoji with its skin tone";
    EXPECT_EQ(characterCount(QStringLiteral("\U0001F1EE\U0001F1F9")), 1) << "a flag";
}

TEST(TvTextField, ObscuredTextShowsOneDotPerCharacter)
{
    TvTextFieldItem field;
    field.setText(QStringLiteral("pa\u0301ss\U0001F511"));
    EXPECT_EQ(field.displayText(), field.text());
    QSignalSpy shown(&field, &TvTextFieldItem::displayTextChanged);
    field.setObscureText(true);
    // Seven UTF-16 units but five characters (p, á, s, s, key), hence five dots.
    EXPECT_EQ(field.displayText(), QStringLiteral("•••••"));
    EXPECT_EQ(shown.count(), 1);
}

TEST(TvTextField, MaxLengthLimitsTypingOnly)
{
    TvTextFieldItem field;
    field.setMaxLength(30);
    EXPECT_TRUE(field.allowsTyped(QString(30, QLatin1Char('a'))));
    EXPECT_FALSE(field.allowsTyped(QString(31, QLatin1Char('a'))));

    // A longer text given to the field stays; typing cannot make it longer still.
    field.setText(QString(40, QLatin1Char('b')));
    EXPECT_EQ(field.text().size(), 40);
    EXPECT_TRUE(field.allowsTyped(QString(40, QLatin1Char('c'))));
    EXPECT_FALSE(field.allowsTyped(QString(41, QLatin1Char('c'))));
    // With 40 characters in the field the bound is 40, not 30. 35 is still over the limit but
    // passes, so a text that is too long can be shortened step by step.
    EXPECT_TRUE(field.allowsTyped(QString(35, QLatin1Char('c'))));

    field.setMaxLength(0);
    EXPECT_TRUE(field.allowsTyped(QString(500, QLatin1Char('c')))) << "no limit";
}

} // namespace
