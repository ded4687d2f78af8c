pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The base of every sheet, dialog and menu. It is drawn at the scale of the TV canvas it opens
// on, keeps the focus inside while open and gives it back to the control that opened it; Back
// and Escape close it (see PopupGuard). Sizes are in canvas units; `area` is the canvas in the
// parent's coordinates, for placing the popup.
T.Dialog {
    id: root

    // What openPopup hands back to C++ once the popup closed.
    property var answer
    property alias keepsFocus: guard.keepsFocus
    property alias closesOnBack: guard.closesOnBack
    readonly property rect area: guard.area

    modal: true
    focus: true
    scale: guard.scale
    transformOrigin: T.Popup.TopLeft
    closePolicy: T.Popup.CloseOnPressOutside
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.5)
    }

    PopupGuard {
        id: guard
        popup: root
    }
}
