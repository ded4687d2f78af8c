/*
 * Pins down what a key means to the controls, in two stages. The table gives each key its role and
 * says whether it opens a text field, whatever the event was; pressRole then takes a whole key
 * event and lets the role through only for a first press.
 */
#include "controls/key_table.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

TEST(KeyTable, RolesOfTheKeys)
{
    struct Case {
        Qt::Key key;
        KeyRole role;
        bool opensField;
    };
    // Space sets the two answers apart: it activates like Return but opens no field, so
    // opensTextField cannot be replaced by a check for the activate role. F2, Red and A stand for
    // keys without a role.
    const Case cases[] = {
        {Qt::Key_Select, KeyRole::activate, true}, {Qt::Key_Return, KeyRole::activate, true},
        {Qt::Key_Enter, KeyRole::activate, true},  {Qt::Key_Space, KeyRole::activate, false},
        {Qt::Key_Back, KeyRole::back, false},      {Qt::Key_Escape, KeyRole::back, false},
        {Qt::Key_Menu, KeyRole::menu, false},      {Qt::Key_Info, KeyRole::menu, false},
        {Qt::Key_Yellow, KeyRole::menu, false},    {Qt::Key_F2, KeyRole::none, false},
        {Qt::Key_Red, KeyRole::none, false},       {Qt::Key_Up, KeyRole::up, false},
        {Qt::Key_Down, KeyRole::down, false},      {Qt::Key_Left, KeyRole::left, false},
        {Qt::Key_Right, KeyRole::right, false},    {Qt::Key_A, KeyRole::none, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        EXPECT_EQ(keyRole(c.key), c.role);
        EXPECT_EQ(opensTextField(c.key), c.opensField);
    }
}

TEST(KeyTable, OnlyAKeyDownHasARoleForPresses)
{
    const QKeyEvent down(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    // The last argument marks the event as an auto-repeat. The key is the same in all three
    // events, so a held Menu key gives its role once and then none.
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier, QString(), true);
    const QKeyEvent up(QEvent::KeyRelease, Qt::Key_Menu, Qt::NoModifier);
    EXPECT_EQ(pressRole(down), KeyRole::menu);
    EXPECT_EQ(pressRole(repeat), KeyRole::none);
    EXPECT_EQ(pressRole(up), KeyRole::none);
}

} // namespace
