import QtQuick
import QtTest
import Brintle

TestCase {
    id: testCase
    name: "Main"
    width: 400
    height: 300
    when: windowShown

    Main {
        id: main
        anchors.fill: parent
    }

    function test_rootShowsTheProductName() {
        compare(findChild(main, "productName").text, "Brintle")
    }

    function test_theRootHasTheCanvasAndTheLayers() {
        verify(findChild(main, "popups"))
        verify(findChild(main, "notices"))
        compare(TvScope.tv, false)
        main.tvMode = true
        compare(TvScope.tv, true, "the root sets TV mode for every control")
        main.tvMode = false
        compare(TvScope.tv, false)
    }
}
