import QtQuick
import QtTest
import Brintle
import BrintleTest

// Media tiles and network pictures: the offline favourite's layers, the focus look in TV mode
// and on the desktop, arrows and Return, and what a picture that cannot load shows.
// A test case is not drawn: the controls under test go beside it, in the root.
Item {
    id: root
    width: 900
    height: 600

    property int tapped: 0

    Row {
        x: 60
        y: 60
        spacing: 40

        MediaTile {
            id: offlineFavourite
            objectName: "offlineFavourite"
            width: 160
            height: 240
            item: tiles.item("live", "1", "News One")
            favorite: true
            offline: true
            onTap: root.tapped = 1
        }

        MediaTile {
            id: film
            objectName: "film"
            width: 160
            height: 240
            item: tiles.item("movie", "2", "A <b>film</b> name")
            onTap: root.tapped = 2
        }

        MediaTile {
            id: brokenPoster
            objectName: "brokenPoster"
            width: 160
            height: 240
            item: tiles.item("movie", "3", "Broken", "file:///etc/passwd")
            onTap: root.tapped = 3
        }
    }

    Component {
        id: marker
        Rectangle {
            objectName: "marker"
            color: "red"
        }
    }

    NetImage {
        id: withFallback
        x: 60
        y: 400
        width: 100
        height: 100
        url: "ftp://127.0.0.1/nothing.jpg"
        fallback: marker
    }

    NetImage {
        id: withoutFallback
        x: 200
        y: 400
        width: 100
        height: 100
        url: "file:///etc/passwd"
    }

    TestCase {
        id: testCase
        name: "MediaTile"
        when: windowShown

        ThemeFixture { id: theme }
        TileFixture { id: tiles }

        function init() {
            theme.reset()
            root.tapped = 0
            root.forceActiveFocus()
        }

        function cleanupTestCase() {
            theme.reset()
        }

        function test_anOfflineFavouriteShowsTheVeilTheWordAndTheHeart() {
            const veil = findChild(offlineFavourite, "veil")
            const heart = findChild(offlineFavourite, "heart")
            verify(veil.visible)
            compare(veil.color, Qt.rgba(0, 0, 0, 0.55))
            compare(findChild(offlineFavourite, "offlineLabel").text, "OFFLINE")
            verify(heart.visible)
            compare(heart.color, Theme.accent)
            // The heart lies above the veil, 6 in from the top right corner of the content.
            const content = findChild(offlineFavourite, "content")
            const inContent = heart.mapToItem(content, 0, 0)
            compare(inContent.y, 6)
            compare(content.width - (inContent.x + heart.width), 6)
            verify(heart.parent === veil.parent && heart.z >= veil.z)
            const children = veil.parent.children
            let heartAt = -1
            let veilAt = -1
            for (let i = 0; i < children.length; ++i) {
                if (children[i] === heart)
                    heartAt = i
                if (children[i] === veil)
                    veilAt = i
            }
            verify(heartAt > veilAt && veilAt >= 0, "the heart is drawn after the veil")
            // Neither on a tile that is neither.
            verify(!findChild(film, "veil").visible)
            verify(!findChild(film, "heart").visible)
        }

        function test_theNameIsPlainWhiteText() {
            const name = findChild(film, "name")
            compare(name.text, "A <b>film</b> name")
            compare(name.textFormat, Text.PlainText)
            compare(name.color, Qt.color("white"))
            compare(name.maximumLineCount, 2)
        }

        function test_aFocusedTile_data() {
            return [
                { tag: "TV", tv: true, scale: 1.12, frame: 4, glow: true, name: "heading" },
                { tag: "desktop", tv: false, scale: 1.06, frame: 3, glow: false, name: "caption" },
            ]
        }

        function test_aFocusedTile(data) {
            theme.use("marquee", data.tv)
            const frame = findChild(film, "frame")
            compare(frame.border.width, data.frame, "the frame is there unfocused too")
            compare(film.scale, 1)
            film.forceActiveFocus()
            tryCompare(film, "scale", data.scale)
            compare(frame.border.width, data.frame)
            compare(frame.radius, 14 + 3)
            compare(film.glowing, data.glow)
            const glow = findChild(film, "glow")
            compare(glow.active, data.glow)
            if (data.glow)
                tryCompare(glow.item, "opacity", 1)
            compare(findChild(film, "name").font.pixelSize, Theme[data.name], "the title takes its type role")
            // Grown around its centre.
            const centre = film.mapToItem(root, film.width / 2, film.height / 2)
            compare(Math.round(centre.x), 60 + 160 + 40 + 80)
            compare(Math.round(centre.y), 60 + 120)
            offlineFavourite.forceActiveFocus()
            tryCompare(film, "scale", 1)
        }

        function test_arrowsMoveBetweenCardsAndReturnActivates() {
            offlineFavourite.forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(film.activeFocus)
            keyClick(Qt.Key_Right)
            verify(brokenPoster.activeFocus)
            keyClick(Qt.Key_Return)
            compare(root.tapped, 3)
            keyClick(Qt.Key_Left)
            verify(film.activeFocus)
            keyClick(Qt.Key_Return)
            compare(root.tapped, 2)
        }

        function test_theMenuKeysPassOn() {
            film.forceActiveFocus()
            keyClick(Qt.Key_Menu)
            compare(root.tapped, 0)
            verify(film.activeFocus)
        }

        function test_kindIconsWithoutAPicture() {
            compare(offlineFavourite.art.fallbackIcon, "live_tv")
            compare(film.art.fallbackIcon, "local_movies")
            verify(findChild(film, "fallbackIcon").visible)
        }

        function test_aPictureThatCannotLoadShowsTheFallback() {
            tryCompare(withFallback, "status", Image.Error, 10000)
            verify(findChild(withFallback, "marker") !== null)
            tryCompare(withoutFallback, "status", Image.Error, 10000)
            verify(!findChild(withoutFallback, "picture").visible)
            verify(!findChild(withoutFallback, "fallback").active)
            // A tile whose poster fails shows its kind's icon.
            const art = findChild(brokenPoster, "art")
            tryCompare(art, "status", Image.Error, 10000)
            verify(findChild(brokenPoster, "fallbackIcon").visible)
        }
    }
}
