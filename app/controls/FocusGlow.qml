pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Brintle

// The accent glow around a focused surface in TV mode: FocusSurface loads it under its frame.
RectangularGlow {
    id: glow

    readonly property FocusSurfaceItem surface: parent ? parent.parent as FocusSurfaceItem : null
    readonly property bool lit: surface !== null && surface.focused && TvScope.tv

    anchors.fill: parent
    glowRadius: 18
    spread: 0
    cornerRadius: (surface ? surface.radius : 0) + glowRadius
    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
    opacity: lit ? 1 : 0

    Behavior on opacity {
        NumberAnimation { duration: 100 }
    }
}
