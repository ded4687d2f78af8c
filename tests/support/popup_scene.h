#pragma once

// A window for tests of dialogs opened from C++ (header-only, over App's QML module): a
// root item carrying the popup layer, offscreen or on the test display, and a lookup of
// items by object name through the window's whole tree, popups included.

#include "l10n/l10n.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace brintle::test {

inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

class PopupScene
{
public:
    PopupScene()
    {
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        followLanguage(*m_view.engine());
        QQmlComponent component(m_view.engine());
        component.setData("import QtQuick\nimport Brintle\n"
                          "Rectangle { color: Theme.bg\n"
                          "  Item { objectName: \"caller\"; anchors.fill: parent\n"
                          "    Item { objectName: \"screen\"; anchors.fill: parent } }\n"
                          "  PopupLayer { anchors.fill: parent } }\n",
                          QUrl());
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        EXPECT_TRUE(m_root) << component.errorString().toStdString();
        m_view.resize(1000, 760);
        if (m_root) {
            m_root->setParentItem(m_view.contentItem());
            m_root->setSize(QSizeF(1000, 760));
        }
        m_view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    [[nodiscard]] QQuickView &view() { return m_view; }
    // The item a screen's code would pass as the dialog's context.
    [[nodiscard]] QQuickItem *caller() { return findItem(m_root.get(), QStringLiteral("caller")); }
    // A screen inside the caller, for a test to take away.
    [[nodiscard]] QQuickItem *screen() { return findItem(m_root.get(), QStringLiteral("screen")); }
    [[nodiscard]] QQuickItem *find(const QString &name) { return findItem(m_view.contentItem(), name); }
    // The named item once it is shown, or null after five seconds.
    QQuickItem *waitFor(const QString &name)
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                item = find(name);
                return item && item->isVisible() && item->window();
            },
            5000);
        return item;
    }
    void type(const QString &keys)
    {
        for (const QChar key : keys)
            QTest::keyClick(&m_view, key.toLatin1());
    }
    void key(Qt::Key key) { QTest::keyClick(&m_view, key); }

private:
    QQuickView m_view;
    std::unique_ptr<QQuickItem> m_root;
};

} // namespace brintle::test
