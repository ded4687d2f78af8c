import QtQuick
import Brintle

// The first screens as the application root shows them, for tests on the display: onboarding,
// or the profile picker, on the TV canvas with the popup layer over them.
Item {
    id: root

    required property SettingsState settings
    required property ProfilesState profiles
    property bool picker: false
    readonly property Item screen: loader.item

    Binding {
        target: TvScope
        property: "tv"
        value: root.settings.isTv
    }

    TvCanvas {
        anchors.fill: parent
        active: root.settings.isTv
        canvasWidth: root.settings.tvWidth

        Loader {
            id: loader
            anchors.fill: parent
            focus: true
            sourceComponent: root.picker ? pickerComponent : onboardingComponent
        }

        PopupLayer {
            anchors.fill: parent
        }
    }

    Component {
        id: onboardingComponent
        OnboardingScreen {
            settings: root.settings
        }
    }
    Component {
        id: pickerComponent
        ProfilePickerScreen {
            profiles: root.profiles
        }
    }
}
