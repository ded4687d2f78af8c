import QtQuick
import QtTest
import Brintle
import BrintleTest

// "Cast to TV" through its rows: searching, none found, a failed search, the devices, connecting,
// a failed cast, casting (which closes the sheet), and the casting row when it opens again.
Item {
    id: root
    width: 900
    height: 900

    PopupLayer {
        id: layer
        anchors.fill: parent
    }

    TestCase {
        name: "CastSheet"
        when: windowShown

        CastSheetFixture { id: fixture }
        CastSheetFixture { id: trusting }
        ProfilesFixture { id: finder }

        function part(name) {
            return finder.find(root, name)
        }
        function shown(name) {
            const item = part(name)
            return item !== null && item.visible
        }
        function tap(name) {
            const item = part(name)
            verify(item !== null, name)
            // Rows move as others show or hide: click where the column has put them.
            tryVerify(() => !isPolishScheduled(item.parent))
            mouseClick(item)
        }

        function test_rowsFollowTheSearchAndTheCast() {
            fixture.open(layer)
            tryVerify(() => part("searchAgain") !== null, 5000)
            compare(part("title").text, "Cast to TV")
            compare(part("badge").text, "EXPERIMENTAL")
            verify(part("help").text.startsWith("Works with Chromecast"))
            // Searching.
            verify(shown("busyRow"))
            compare(part("busyText").text, "Looking for devices...")
            verify(!shown("noneFound"), "not while searching")
            verify(!shown("castingRow"))

            // None found.
            fixture.finishSearch(0)
            tryVerify(() => !shown("busyRow"))
            verify(shown("noneFound"))
            compare(part("noneFound").title, "No devices found")
            compare(part("noneFound").detail, "Put this device and the TV on the same Wi-Fi, then search again.")

            // Search again, which fails: the error instead of "none found".
            tap("searchAgain")
            tryVerify(() => shown("busyRow"))
            tap("searchAgain") // does nothing while a search runs
            fixture.failSearch("the network is down")
            tryVerify(() => shown("error"))
            compare(part("error").text, "Could not search the network: the network is down")
            verify(!shown("noneFound"))

            // The devices with their hosts.
            tap("searchAgain")
            tryVerify(() => !shown("error"), 5000, "a new search clears the error")
            fixture.finishSearch(2)
            tryVerify(() => part("device1") !== null)
            compare(part("device0").title, "Chromecast - Living Room")
            compare(part("device0").detail, "127.0.0.1")
            compare(part("device1").title, "Bedroom TV")
            compare(part("device1").detail, "192.0.2.7")
            verify(!shown("noneFound"))

            // A receiver that never reports its player: connecting, then the error.
            fixture.withholdStatus(true)
            tap("device0")
            tryVerify(() => shown("busyRow"))
            compare(part("busyText").text, "Connecting...")
            tap("device1") // rows do not react while connecting
            tryVerify(() => shown("error"), 10000)
            compare(part("error").text, "Could not cast to Chromecast - Living Room. Is it on the same Wi-Fi?")
            verify(!fixture.started)
            compare(fixture.received("LOAD"), 0)

            // Casting: the started action closes the sheet.
            fixture.withholdStatus(false)
            tap("device0")
            tryVerify(() => fixture.started, 5000)
            tryVerify(() => fixture.closed, 5000)
            tryVerify(() => fixture.received("LOAD") === 1)

            // Opened again, it shows the cast and controls it.
            fixture.open(layer)
            tryVerify(() => shown("castingRow"), 5000)
            fixture.finishSearch(2)
            compare(part("castingTo").text, "Casting to Chromecast - Living Room")
            compare(part("castTitle").text, "The Long Test Film")
            tryVerify(() => part("device0") !== null && part("device0").selected)
            verify(!part("device1").selected)
            compare(part("pauseButton").label, "Pause")
            tryVerify(() => fixture.sessionKnown(), 10000, "the receiver's first status came")
            tap("pauseButton")
            tryCompare(part("pauseButton"), "label", "Resume")
            compare(part("pauseButton").icon, "play_arrow")
            tap("stopButton")
            tryVerify(() => !shown("castingRow"))
            tryVerify(() => fixture.received("CLOSE") > 0)
            keyClick(Qt.Key_Escape)
            tryVerify(() => fixture.closed)
        }
    
        // The address holds the provider login: the first cast to a device asks, naming it.
        function test_theFirstCastWithALoginAsks() {
            trusting.keepTrust()
            trusting.open(layer)
            tryVerify(() => part("searchAgain") !== null, 5000)
            trusting.finishSearch(2)
            tryVerify(() => part("device0") !== null)
            verify(!shown("consent"))

            tap("device0")
            tryVerify(() => shown("consent"))
            compare(part("consentQuestion").text,
                    "Send this stream to Chromecast - Living Room? Its address holds your provider login, which the device can read.")
            tryVerify(() => part("allowDevice").activeFocus, 5000, "Cast has the focus")
            tap("refuseDevice")
            tryVerify(() => !shown("consent"))
            wait(300)
            compare(trusting.received("LOAD"), 0)
            compare(trusting.received("CONNECT"), 0, "nothing reached the device")

            tap("device0")
            tryVerify(() => shown("consent"), 5000, "asked again after a refusal")
            tap("allowDevice")
            tryVerify(() => trusting.started, 10000)
            tryVerify(() => trusting.received("LOAD") === 1)

            // Asked once: the next cast to that device goes at once.
            trusting.open(layer)
            tryVerify(() => part("searchAgain") !== null, 5000)
            trusting.finishSearch(2)
            tryVerify(() => part("device0") !== null)
            tap("device0")
            tryVerify(() => trusting.received("LOAD") === 2, 10000)
            verify(!shown("consent"))
        }
    }
}
