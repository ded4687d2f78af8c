#pragma once

// Opening the update dialog in a PopupScene as the About page would, and reaching its controller.
// Header-only over App's update dialog: the test that includes it links App.

#include "support/popup_scene.h"
#include "widgets/update_dialog.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace brintle::test {

// The update dialog shown in a scene: its popup, the item that draws it, its controller, and
// whether it has closed.
struct ShownUpdateDialog {
    QPointer<QObject> dialog;
    QPointer<QQuickItem> item;
    QPointer<UpdateController> controller;
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);
};

// Opens the dialog over the scene's caller with the running version 1.4.2 and waits until it is
// shown; `dialog` stays null when it did not open.
inline ShownUpdateDialog openUpdateDialog(PopupScene &scene, UpdateInfo info, UpdateSetup setup)
{
    ShownUpdateDialog shown;
    auto run = [](std::shared_ptr<bool> closed, QQuickItem *context, UpdateInfo info,
                  UpdateSetup setup) -> QCoro::Task<> {
        auto showing = showUpdateDialog(context, std::move(info), QStringLiteral("1.4.2"), std::move(setup));
        co_await std::move(showing);
        *closed = true;
    };
    (void)run(shown.closed, scene.caller(), std::move(info), std::move(setup));
    QQuickItem *content = scene.waitFor(QStringLiteral("content"));
    // The popup's own item, which Qt Quick places on the window's overlay.
    QQuickItem *item = content;
    while (item && item->parentItem() && !item->parentItem()->inherits("QQuickOverlay"))
        item = item->parentItem();
    shown.item = item;
    QObject *popup = content;
    while (popup && !popup->property("controller").isValid())
        popup = popup->parent();
    if (popup) {
        shown.dialog = popup;
        shown.controller = qobject_cast<UpdateController *>(popup->property("controller").value<QObject *>());
    }
    return shown;
}

} // namespace brintle::test
