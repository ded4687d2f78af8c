pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Brintle

// The accent glow around a focused card in TV mode: FocusCard loads it under its frame.
RectangularGlow {
    // The card (Loader, then card); untyped: Qt 6.4's compiler mistranslates a cast to it here.
    readonly property var card: parent ? parent.parent : null
    readonly property bool lit: !!card && card.glowing === true

    anchors.fill: parent
    anchors.margins: -2 // the shadow's spread
    glowRadius: 24
    spread: 0
    cornerRadius: (card ? card.radius + 3 : 0) + glowRadius
    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55)
    opacity: lit ? 1 : 0

    Behavior on opacity {
        NumberAnimation { duration: 120 }
    }
}
