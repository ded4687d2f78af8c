pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The first-run steps opened again from the settings: "Done" on the last step, "Skip setup",
// Back or Escape close the page; every choice made on the way was written at once.
OnboardingScreen {
    id: root
    objectName: "setupAgainPage"

    // What the routing handed over (nothing for this page).
    property var args: ({})

    function close() {
        if (StackView.view)
            StackView.view.pop()
    }

    settings: SettingsState
    revisit: true
    focus: true
    onFinished: root.close()
    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()
}
