import QtQuick
import QtTest
import Brintle
import BrintleTest

// The details kit's pieces offscreen: the hero's two forms by width and in TV mode, its picture
// layers, titles cut after two lines, and the facts, people and progress pieces.
Item {
    id: root
    width: 1200
    height: 900

    // The states the pieces read (the shelf follows the library), with no source.
    ShellFixture {}

    DetailsHero {
        id: hero
        width: 699
        title: "The Long Road"
    }

    FactsTable {
        id: facts
        y: 360
        width: 500
    }

    PeopleWrap {
        id: people
        y: 500
        width: 600
    }

    ProgressStripe {
        id: stripe
        y: 700
        width: 300
        height: 3
    }

    TitleShelf {
        id: shelf
        y: 720
        width: 1000
    }

    TestCase {
        name: "DetailsKit"
        when: windowShown

        function child(parent, name) {
            for (let i = 0; i < parent.children.length; ++i) {
                const c = parent.children[i]
                if (c.objectName === name)
                    return c
                const found = child(c, name)
                if (found)
                    return found
            }
            return null
        }

        function cleanup() {
            TvScope.tv = false
            hero.width = 699
            hero.title = "The Long Road"
            hero.backdrop = ""
            hero.poster = ""
        }

        function test_formByWidthAndTv() {
            const title = child(hero, "heroTitle")
            compare(hero.height, 240)
            // The display role, and two fifths larger on the large form.
            const large = Math.trunc(Theme.display * 1.4)
            compare(title.font.pixelSize, Theme.display)
            hero.width = 700
            compare(hero.height, 340)
            compare(title.font.pixelSize, large)
            hero.width = 320
            TvScope.tv = true
            compare(hero.height, 340, "TV mode is large at any width")
            compare(title.font.pixelSize, large)
        }

        function test_titleCutAfterTwoLines() {
            const title = child(hero, "heroTitle")
            hero.title = "A title long enough to need three lines or more at this width, and then some more words to be sure it wraps"
            compare(title.lineCount, 2)
            verify(title.truncated)
            compare(title.textFormat, Text.PlainText)
        }

        function test_pictureLayers() {
            const backdrop = child(hero, "heroBackdrop")
            const blurred = child(hero, "heroBlurred")
            verify(!backdrop.visible, "neither picture: no backdrop")
            verify(!blurred.active, "neither picture: no blur")
            verify(child(hero, "heroFill").visible)
            verify(child(hero, "heroGradient").visible)
            hero.poster = "http://127.0.0.1:9/poster.jpg"
            verify(blurred.active, "only a poster: blurred")
            hero.backdrop = "http://127.0.0.1:9/wide.jpg"
            verify(backdrop.visible)
            verify(!blurred.active, "a backdrop wins")
        }

        function test_factsAndPeople() {
            facts.rows = [["Director", null], ["Runtime", "  "]]
            verify(child(facts, "nothingKnown").visible)
            facts.rows = [["Director", " a b "], ["Runtime", null]]
            verify(!child(facts, "nothingKnown").visible)
            compare(child(facts, "factValue").text, " a b ")
            people.people = [{ name: "Ana María López", role: "Role 1", photo: "" }]
            compare(child(people, "initials").text, "AL")
        }

        function test_progress() {
            stripe.fraction = 0
            verify(!child(stripe, "filled").visible, "only the track")
            stripe.fraction = 1
            compare(child(stripe, "filled").width, 300)
        }

        function test_shelfColumns() {
            compare(shelf.columns, 7)
        }
    }
}
