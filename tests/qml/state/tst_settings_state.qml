pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Brintle
import BrintleTest

TestCase {
    id: testCase
    name: "SettingsState"

    Component {
        id: fixtureComponent
        SettingsFixture {}
    }

    // A view as the settings screens will have one: handed the settings, binding their properties.
    Component {
        id: readerComponent
        QtObject {
            required property QtObject settings
            readonly property int bufferSecs: settings.bufferSecs
            readonly property double uiScale: settings.uiScale
            readonly property string layout: settings.layout
            readonly property color accent: settings.accent
            readonly property bool subBackground: settings.subBackground
        }
    }

    function reader() {
        const fixture = createTemporaryObject(fixtureComponent, testCase)
        const view = createTemporaryObject(readerComponent, testCase, { settings: fixture.settings })
        verify(view)
        return view
    }

    function test_propertiesReadTheDefaults() {
        const view = reader()
        compare(view.bufferSecs, 20)
        compare(view.uiScale, 1.0)
        compare(view.layout, "marquee")
        verify(view.subBackground)
        compare(view.settings.guideView, "compact")
        compare(view.settings.subColor, 4294967295)
        verify(!view.settings.isTv)
    }

    function test_bindingsFollowEveryWrite() {
        const view = reader()
        compare(view.settings.trySet("bufferSecs", 7.6), "")
        compare(view.bufferSecs, 8)
        compare(view.settings.trySet("uiScale", 1.15), "")
        compare(view.uiScale, 1.15)
        compare(view.settings.trySet("layout", "deck"), "")
        compare(view.layout, "deck")
        compare(view.settings.trySet("accentColor", 0x80FF4010), "")
        compare(String(view.accent), "#80ff4010")
        compare(view.settings.trySet("subBg", false), "")
        verify(!view.subBackground)
    }

    function test_derivedProperties() {
        const view = reader()
        compare(view.settings.trySet("layout", "no-such-layout"), "")
        compare(view.layout, "marquee")
        compare(view.settings.trySet("tvMode", "on"), "")
        verify(view.settings.isTv)
        compare(view.settings.screensaverMinutes, 10)
        compare(view.settings.trySet("posterSize", 1.25), "")
        compare(view.settings.posterScale, 1.25)
    }

    function test_aWriteThatDoesNotFitChangesNothing() {
        const view = reader()
        compare(view.settings.trySet("bufferSecs", "60"), "Bad setting bufferSecs=60")
        compare(view.settings.trySet("nope", 1), "Bad setting nope=1")
        compare(view.bufferSecs, 20)
    }
}
