import QtQuick
import QtTest
import Brintle
import BrintleTest

// The layout picker as a mouse and a remote use it: rows of cards, the selection, the offer
// to go back, and a change of "layout" made elsewhere.
Item {
    id: root
    width: 1000
    height: 900

    Flickable {
        id: page
        anchors.fill: parent
        contentHeight: holder.height

        Item {
            id: holder
            width: page.width
            height: childrenRect.height
        }
    }

    Component {
        id: pickerComponent
        LayoutPicker {
            width: root.width
            settings: settingsFixture.settings
        }
    }

    SettingsFixture { id: settingsFixture }

    TestCase {
        name: "LayoutPicker"
        when: windowShown

        ThemeFixture { id: theme }

        function cleanup() {
            compare(settingsFixture.settings.trySet("layout", "marquee"), "")
            theme.reset()
            theme.useLanguage("en")
        }

        function card(picker, name) {
            const found = findChild(picker, "card_" + name)
            verify(found, name)
            return found
        }

        function test_threeColumnsOfEqualCards() {
            const picker = createTemporaryObject(pickerComponent, holder)
            waitForRendering(picker)
            compare(picker.model.columns, 3)
            const names = ["marquee", "control", "spotlight"]
            const width = card(picker, "marquee").width
            fuzzyCompare(width, (1000 - 32 - 24) / 3, 0.01)
            for (let i = 0; i < 3; ++i) {
                const shown = card(picker, names[i])
                compare(shown.width, width)
                fuzzyCompare(shown.mapToItem(picker, 0, 0).x, 16 + i * (width + 12), 0.01)
            }
            // The wall starts the everyday group's third row; prime starts a new one for liveTv.
            const wall = card(picker, "wall")
            compare(wall.mapToItem(picker, 0, 0).x, 16)
            verify(card(picker, "prime").mapToItem(picker, 0, 0).y > wall.mapToItem(picker, 0, 0).y + wall.height)
            const miniature = findChild(card(picker, "marquee"), "miniature")
            fuzzyCompare(miniature.height, miniature.width * 9 / 16, 1)
            compare(miniature.layout, 0)
            compare(findChild(card(picker, "easy"), "miniature").layout, 19)
        }

        function test_pickingMovesTheSelectionAndOffersTheWayBack() {
            const picker = createTemporaryObject(pickerComponent, holder)
            waitForRendering(picker)
            const marquee = card(picker, "marquee")
            const globe = card(picker, "globe")
            const offer = findChild(picker, "goBack")
            verify(findChild(marquee, "check").visible)
            compare(findChild(marquee, "face").border.color, Theme.accent)
            compare(marquee.label, "Marquee, selected")
            verify(!offer.visible)

            mouseClick(card(picker, "bento"))
            mouseClick(globe)
            compare(settingsFixture.settings.layout, "globe")
            verify(findChild(globe, "check").visible)
            verify(!findChild(marquee, "check").visible)
            compare(findChild(marquee, "face").border.color, Qt.rgba(0, 0, 0, 0))
            compare(globe.label, "Globe, selected")
            compare(marquee.label, "Marquee")
            verify(offer.visible)
            compare(findChild(offer, "offerText").text, "Not for you? Go back to Marquee")
            compare(offer.label, "Go back to Marquee")

            waitForRendering(picker)
            mouseClick(offer)
            compare(settingsFixture.settings.layout, "marquee")
            verify(!offer.visible)
            verify(findChild(marquee, "check").visible)
        }

        function test_nothingTakesTheFocusAndKeysPick() {
            const picker = createTemporaryObject(pickerComponent, holder)
            waitForRendering(picker)
            const control = card(picker, "control")
            for (const name of ["marquee", "control", "spotlight", "wall", "easy"])
                verify(!card(picker, name).activeFocus, name)
            card(picker, "marquee").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            verify(control.activeFocus, "the arrows move between cards")
            keyClick(Qt.Key_Return)
            compare(settingsFixture.settings.layout, "control")
            verify(control.activeFocus, "the picked card keeps the focus")
            verify(findChild(control, "check").visible)
        }

        function test_aChangeElsewhereShowsAtOnce() {
            const picker = createTemporaryObject(pickerComponent, holder)
            mouseClick(card(picker, "lounge"))
            compare(settingsFixture.settings.trySet("layout", "daylight"), "")
            verify(findChild(card(picker, "daylight"), "check").visible)
            verify(!findChild(card(picker, "lounge"), "check").visible)
            verify(findChild(picker, "goBack").visible, "marquee is still remembered")
            compare(settingsFixture.settings.trySet("layout", "marquee"), "")
            verify(!findChild(picker, "goBack").visible)
        }

        function test_spanishTextsWithEnglishNames() {
            const picker = createTemporaryObject(pickerComponent, holder)
            theme.useLanguage("es")
            const globe = card(picker, "globe")
            compare(findChild(globe, "title").text, "Globo")
            compare(globe.label, "Globe")
            compare(card(picker, "marquee").label, "Marquee, selected")
            verify(findChild(card(picker, "marquee"), "description").text.startsWith("Cinematográfico."))
        }
    }
}
