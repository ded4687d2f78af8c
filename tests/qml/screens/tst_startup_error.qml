import QtQuick
import QtTest
import Brintle
import BrintleTest

TestCase {
    id: testCase
    name: "StartupErrorApp"
    width: 900
    height: 700
    when: windowShown

    Component {
        id: fixtureComponent
        StartupErrorFixture {}
    }

    Component {
        id: screenComponent
        StartupErrorApp {
            width: testCase.width
            height: testCase.height
        }
    }

    function open(details) {
        const fixture = createTemporaryObject(fixtureComponent, testCase)
        const screen = createTemporaryObject(screenComponent, testCase, { error: fixture.make(details) })
        verify(screen)
        return { fixture: fixture, screen: screen }
    }

    function test_texts() {
        const s = open("boom")
        compare(findChild(s.screen, "title").text, "Brintle couldn't start")
        compare(findChild(s.screen, "retry").text, "Try again")
        compare(findChild(s.screen, "copy").text, "Copy details")
        compare(findChild(s.screen, "clear").text, "Clear saved data and try again")
    }

    function test_detailsAreRedacted_data() {
        return [
            { tag: "password in the query", details: "GET http://tv.example:8080/get.php?username=anna&password=s3cret failed",
              secret: "s3cret" },
            { tag: "user info in an address", details: "cannot open http://anna:s3cret@tv.example/list.m3u",
              secret: "s3cret" },
            { tag: "stream path credentials", details: "at http://tv.example:8080/live/anna/s3cret/123.ts\n  trace line",
              secret: "s3cret" },
        ]
    }

    function test_detailsAreRedacted(data) {
        const s = open(data.details)
        const shown = findChild(s.screen, "details").text
        verify(shown.indexOf(data.secret) < 0, shown)
        verify(shown.indexOf("tv.example") >= 0, "the host stays readable: " + shown)
        findChild(s.screen, "copy").clicked()
        compare(s.fixture.clipboardText(), shown)
    }

    function test_tryAgainKeepsSavedData() {
        const s = open("boom")
        findChild(s.screen, "retry").clicked()
        compare(s.fixture.retries, 1)
        compare(s.fixture.keysAtRetry, 4)
        verify(s.fixture.savedOnDisk("layout"))
    }

    function test_clearSavedDataThenRetry() {
        const s = open("boom")
        compare(s.fixture.storedKeys().length, 4)
        findChild(s.screen, "clear").clicked()
        compare(s.fixture.retries, 1)
        compare(s.fixture.keysAtRetry, 0, "the store is empty before boot runs again")
        compare(s.fixture.storedKeys(), [])
        verify(!s.fixture.savedOnDisk("layout"))
        verify(!s.fixture.savedOnDisk("sources"))
        verify(s.fixture.otherFileKept(), "stored files are not preferences")
    }
}
