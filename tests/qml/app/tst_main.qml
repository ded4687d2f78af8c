import QtQuick
import QtTest
import Brintle

TestCase {
    name: "Main"

    Main {
        id: main
        width: 400
        height: 300
    }

    function test_rootShowsTheProductName() {
        compare(findChild(main, "productName").text, "Brintle")
    }
}
