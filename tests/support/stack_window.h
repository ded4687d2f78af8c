#pragma once

// A window standing in for the application root: the page stack over a first page, the popup
// layer and the place for short notices, with a navigator of its own. Header-only.

#include "controls/toast.h"
#include "engine_states.h"
#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "support/eventually.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace brintle::test {

class StackWindow
{
public:
    // `states` are what the pages read; the window's own navigator joins them and routes by them.
    explicit StackWindow(EngineStates states = {})
    {
        if (states.app && states.settings)
            m_navigator.setRoute(RouteEnv::of(states.settings, states.app));
        const QString path = m_dir.filePath(QStringLiteral("Root.qml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport QtQuick.Controls\nimport Brintle\n"
                   "Item {\n"
                   "  PageStack { objectName: \"stack\"; anchors.fill: parent\n"
                   "    initialItem: Item { objectName: \"page\" } }\n"
                   "  PopupLayer { anchors.fill: parent }\n"
                   "  NoticeLayer { anchors.fill: parent }\n"
                   "}\n");
        file.close();
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        states.navigator = &m_navigator;
        provideStates(*m_view.engine(), states);
        followLanguage(*m_view.engine());
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setSource(QUrl::fromLocalFile(path));
        m_view.resize(1280, 720);
        m_view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        // Focus and keys need the active window: without a window manager nothing else makes it so,
        // and a window left by the display's last test may still hold the input focus.
        m_view.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_view));
        EXPECT_NE(m_view.rootObject(), nullptr) << m_view.errors().value(0).toString().toStdString();
    }

    [[nodiscard]] QQuickView &view() { return m_view; }
    // Opens pages on this window's stack.
    [[nodiscard]] Navigator &navigator() { return m_navigator; }
    // The state objects the window's pages read, and that its navigator routes by.
    void provide(AppState *app, SettingsState *settings, Playback *playback = nullptr)
    {
        provideStates(*m_view.engine(),
                      {.app = app, .settings = settings, .navigator = &m_navigator, .playback = playback});
        m_navigator.setRoute(RouteEnv::of(settings, app));
    }
    [[nodiscard]] QQuickItem *stack() const
    {
        return m_view.rootObject()->findChild<QQuickItem *>(QStringLiteral("stack"));
    }
    [[nodiscard]] QQuickItem *page() const
    {
        return m_view.rootObject()->findChild<QQuickItem *>(QStringLiteral("page"));
    }
    [[nodiscard]] int depth() const { return stack()->property("depth").toInt(); }
    [[nodiscard]] QQuickItem *top() const { return stack()->property("currentItem").value<QQuickItem *>(); }
    // What the routing handed to the page on top.
    [[nodiscard]] QVariantMap args() const { return top()->property("args").toMap(); }
    [[nodiscard]] QString topPage() const { return top()->property("page").toString(); }
    // What holds the keyboard focus, as a failure message names it.
    [[nodiscard]] QString focused() const
    {
        const QQuickItem *item = m_view.activeFocusItem();
        if (!item)
            return QStringLiteral("nothing focused");
        const QString name =
            item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
        const QString text = item->property("text").toString();
        return text.isEmpty() ? name : name + QStringLiteral(" \"") + text + QLatin1Char('"');
    }
    // Holds once `item()` exists and has the focus; a failure names what has it instead.
    [[nodiscard]] ::testing::AssertionResult focusReaches(const std::function<QQuickItem *()> &item,
                                                          std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return eventually(
            [&] {
                const QQuickItem *wanted = item();
                return wanted && wanted->hasActiveFocus();
            },
            [this] { return focused(); }, limit);
    }
    // Holds once the page on top is `page`; a failure names the page that is there.
    [[nodiscard]] ::testing::AssertionResult pageReaches(const QString &page,
                                                         std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return eventually([&] { return topPage() == page; }, [this] { return topPage(); }, limit);
    }
    [[nodiscard]] QString notice() const
    {
        const ToastHost *host = ToastHost::of(page());
        return host && host->shown() ? host->text() : QString();
    }

private:
    QTemporaryDir m_dir;
    Navigator m_navigator{RouteEnv{}};
    QQuickView m_view;
};

} // namespace brintle::test
