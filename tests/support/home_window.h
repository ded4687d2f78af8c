#pragma once

// A window standing in for the shell around a layout's Home tab (header-only, over App's QML
// module): the ShellNav a shell keeps, the layout home, and the popup and notice layers. Pages
// open on the navigator it is given, usually a StackWindow's.

#include "engine_states.h"
#include "l10n/l10n.h"
#include "layouts/shell_nav.h"
#include "support/popup_scene.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace brintle::test {

class HomeWindow
{
public:
    HomeWindow(const QString &layout, EngineStates states, QSize size = {1280, 720})
    {
        const QString path = m_dir.filePath(QStringLiteral("Home.qml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("import QtQuick\nimport Brintle\n"
                                  "FocusScope {\n"
                                  "  focus: true\n"
                                  "  readonly property ShellNav nav: ShellNav {}\n"
                                  "  Rectangle { anchors.fill: parent; color: Theme.bg }\n"
                                  "  LayoutHome { objectName: 'layoutHome'; anchors.fill: parent; focus: true;\n"
                                  "    layout: '%1'; appState: AppState; settings: SettingsState }\n"
                                  "  PopupLayer { anchors.fill: parent }\n"
                                  "  NoticeLayer { anchors.fill: parent }\n"
                                  "}\n")
                       .arg(layout)
                       .toUtf8());
        file.close();
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        provideStates(*m_view.engine(), states);
        followLanguage(*m_view.engine());
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setSource(QUrl::fromLocalFile(path));
        EXPECT_NE(m_view.rootObject(), nullptr) << m_view.errors().value(0).toString().toStdString();
        m_view.resize(size);
        m_view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        m_view.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_view));
    }

    [[nodiscard]] QQuickView &view() { return m_view; }
    [[nodiscard]] ShellNav *nav() const { return m_view.rootObject()->property("nav").value<ShellNav *>(); }
    // The layout's own home, the item LayoutHome loaded.
    [[nodiscard]] QQuickItem *home() const
    {
        auto *layoutHome = m_view.rootObject()->findChild<QQuickItem *>(QStringLiteral("layoutHome"));
        return layoutHome ? layoutHome->property("view").value<QQuickItem *>() : nullptr;
    }
    // A part by object name, popups included.
    [[nodiscard]] QQuickItem *part(const QString &name) { return findItem(m_view.contentItem(), name); }

private:
    QTemporaryDir m_dir;
    QQuickView m_view;
};

} // namespace brintle::test
