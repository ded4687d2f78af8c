pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brintle

// The application root. Outside in: the TV canvas, TV mode for every control, the text scale,
// the idle screensaver's place, then the stack of the route, the refresh line, the reminder
// banner's place, the sync host and the mini player's place. Sheets, dialogs and short notices
// lie over all of it. The root is a focus scope: the window gives it the keys when shown, and it
// passes them on to whatever the screens focused.
FocusScope {
    id: root

    required property BrintleApp app

    // The first screens by the name the application root gives.
    readonly property var firstScreens: ({
        onboarding: onboardingRoute,
        profilePicker: profilePickerRoute,
        setup: setupRoute,
        shell: shellRoute
    })

    Component {
        id: onboardingRoute
        OnboardingRoute {}
    }
    Component {
        id: profilePickerRoute
        ProfilePickerRoute {}
    }
    Component {
        id: setupRoute
        SetupRoute {}
    }
    Component {
        id: shellRoute
        ShellRoute {}
    }
    Component {
        id: errorPanel
        ErrorPanel {}
    }

    Binding {
        target: TvScope
        property: "tv"
        value: root.app.tv
    }

    Binding {
        target: Theme
        property: "textScale"
        value: root.app.uiScale
    }

    TvCanvas {
        objectName: "canvas"
        anchors.fill: parent
        active: root.app.tv
        canvasWidth: root.app.tvWidth

        Item {
            // The idle screensaver lays its view over this (and over sheets and notices) after
            // screensaverMinutes idle minutes, counting in 10 s ticks while Screensaver.busy is 0.
            id: screensaverSlot
            objectName: "screensaverSlot"
            anchors.fill: parent

            readonly property IdleController idle: IdleController {
                timeoutMinutes: root.app.screensaverMinutes
                tickSeconds: 10
                host: screensaverSlot
            }

            PageStack {
                id: stack
                objectName: "route"
                anchors.fill: parent
                focus: true
                initialItem: homeRoute
            }

            // The first screen is no navigation step: it follows the state objects. Made here,
            // not by the stack, so that it builds the first screens in this file's context.
            ScreenPart {
                id: homeRoute
                objectName: "homeRoute"
                focus: true
                component: root.firstScreens[root.app.firstScreen] ?? null
                properties: root.app.routeProperties
                errorPanel: errorPanel
            }

            Rectangle {
                objectName: "refreshLine"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                height: 2
                visible: root.app.refreshing
                color: Theme.accent
            }

            ReminderBanner {
                objectName: "bannerSlot"
                anchors.fill: parent
                onFocusLeft: stack.forceActiveFocus()
            }

            SyncHost {
                objectName: "syncHost"
                sync: SyncState
            }

            MiniPlayerOverlay {
                objectName: "miniPlayerSlot"
                anchors.fill: parent
            }
        }

        PopupLayer {
            objectName: "popups"
            anchors.fill: parent
        }

        NoticeLayer {
            objectName: "notices"
            anchors.fill: parent
        }

        // Made when it shows and dropped when it hides, with its animation.
        Repeater {
            objectName: "screensaver"
            model: screensaverSlot.idle.showing ? 1 : 0
            ScreensaverView {
                id: saver
                anchors.fill: parent
                posters: root.app.screensaverPictures()
                // Asked at every frame of the animation, so it follows the time of day.
                clockText: saver.t >= 0 ? root.app.clock() : ""
                onWake: screensaverSlot.idle.wake()
            }
        }
    }
}
