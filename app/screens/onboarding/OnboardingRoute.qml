pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The first-run wizard as the root's first screen; finishing it marks this device onboarded, and
// the root's first-screen rule moves on by itself.
OnboardingScreen {
    required property BrintleApp brintle

    objectName: "onboardingRoute"
    focus: true
    settings: SettingsState
    onFinished: brintle.finishOnboarding()
}
