import QtQuick
import QtTest
import Brintle
import BrintleTest

// The "uiScale" text size reaches every text through the theme's type roles: at its largest
// a home tile's title and the body text of a screen that reads no setting grow by its factor.
TestCase {
    id: testCase
    name: "TypeScale"
    width: 1000
    height: 760
    when: windowShown

    RootFixture {
        id: fixture
    }

    TileFixture {
        id: tiles
    }

    Component {
        id: mainComponent
        Main {
            anchors.fill: parent
        }
    }

    Component {
        id: tileComponent
        MediaTile {
            width: 160
            height: 240
        }
    }

    Component {
        id: screenComponent
        FreePlaylistsScreen {
            width: 1000
            height: 760
        }
    }

    function cleanup() {
        compare(fixture.set("uiScale", 1.0), "")
    }

    function test_theLargestTextSizeGrowsTilesAndScreensByItsFactor() {
        // The root carries the setting to the theme.
        verify(createTemporaryObject(mainComponent, testCase, { app: fixture.app }))
        const tile = createTemporaryObject(tileComponent, testCase, { item: tiles.item("movie", "2", "A film") })
        const screen = createTemporaryObject(screenComponent, testCase)
        const title = findChild(tile, "name")
        const count = findChild(screen, "count")
        verify(title)
        verify(count)
        compare(Theme.textScale, 1.0)
        const titleSize = title.font.pixelSize
        const countSize = count.font.pixelSize
        compare(titleSize, Theme.caption)
        compare(countSize, Theme.body)

        // "Extra large", the largest the settings offer.
        compare(fixture.set("uiScale", 1.3), "")
        compare(Theme.textScale, 1.3)
        compare(title.font.pixelSize, Math.round(titleSize * 1.3))
        compare(count.font.pixelSize, Math.round(countSize * 1.3))
        verify(title.font.pixelSize > titleSize)
        verify(count.font.pixelSize > countSize)

        compare(fixture.set("uiScale", 1.0), "")
        compare(title.font.pixelSize, titleSize)
        compare(count.font.pixelSize, countSize)
    }
}
