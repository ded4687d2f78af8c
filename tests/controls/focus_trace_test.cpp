// What the focus trace writes of a focused item: the names on its way down (a page by its page
// name) and its label, never what was typed.
#include "controls/focus_trace.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

using namespace brintle;

// The items form one chain, page > DetailScreen > form > leaf, and the expected strings are that
// chain joined by slashes, with a label following in square brackets.
TEST(FocusTraceTest, NamesThePathAndTheLabelButNoTypedText)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The second item has no objectName, so the DetailScreen segment can only come from its page
    // property. The editor holds "secret", which must not turn up in any expected string.
    component.setData(R"(
        import QtQuick
        import QtQuick.Templates as T
        Item {
            objectName: "page"
            Item {
                property string page: "DetailScreen"
                Item {
                    objectName: "form"
                    TextInput { objectName: "editor"; text: "secret" }
                    T.Button { objectName: "connect"; text: "Connect" }
                    Item { objectName: "tile"; property string label: "UK: News" }
                    Item { property string label: "" }
                }
            }
        })",
                      QUrl());
    // create() gives null when the QML does not load, and the component then holds the reason. The
    // pointer owns the root, and the items below it go with it.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const auto *form = root->findChild<QQuickItem *>(QStringLiteral("form"));
    ASSERT_TRUE(form);

    const struct {
        const char *name;
        QString expected;
    } cases[] = {
        {"editor", QStringLiteral("page/DetailScreen/form/editor")},
        {"connect", QStringLiteral("page/DetailScreen/form/connect [Connect]")},
        {"tile", QStringLiteral("page/DetailScreen/form/tile [UK: News]")},
    };
    for (const auto &c : cases) {
        const auto *item = root->findChild<QQuickItem *>(QString::fromLatin1(c.name));
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(FocusTrace::describe(item), c.expected) << c.name;
    }
    // The last child declared has neither a name nor a label text, so what is left is its parent's
    // path. A new item in the form has to go above it, or constLast() picks the wrong one.
    EXPECT_EQ(FocusTrace::describe(form->childItems().constLast()), QStringLiteral("page/DetailScreen/form"))
        << "an empty label adds nothing";
    EXPECT_EQ(FocusTrace::describe(nullptr), QString());
}
