pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The spotlight layout's home: its view over the personal sections, with the resume flag on.
SpotlightView {
    id: root

    property HomeModel home

    sections: home ? home.sections : []
    resume: true
    appState: home ? home.app : null
    settings: home ? home.settings : null
}
