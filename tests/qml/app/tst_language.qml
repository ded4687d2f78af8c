import QtQuick
import QtTest
import Brintle
import BrintleTest

// A language change translates in place what is already on screen: the shell's bars, an open
// sheet and an open film page keep their items and change their words.
Item {
    id: root
    width: 1280
    height: 800

    // Provides the state objects to this engine, as the boot does.
    RootFixture {
        id: fixture
    }

    TileFixture {
        id: tiles
    }

    Component {
        id: shellComponent
        Shell {
            width: root.width
            height: root.height
            settings: SettingsState
            app: AppState
        }
    }

    Component {
        id: filmComponent
        DetailScreen {
            width: root.width
            height: root.height
        }
    }

    Component {
        id: sheetComponent
        DiscoverAboutSheet {
            heading: "A film"
        }
    }

    TestCase {
        id: testCase
        name: "Language"
        when: windowShown

        function cleanup() {
            compare(fixture.set("language", "en"), "")
        }

        function test_aLanguageChangeTranslatesTheShellASheetAndAFilmPageInPlace() {
            const shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            const film = createTemporaryObject(filmComponent, root, { args: { item: tiles.item("movie", "7", "A film") } })
            verify(film)
            const sheet = createTemporaryObject(sheetComponent, root, { parent: root })
            verify(sheet)
            sheet.open()
            tryCompare(sheet, "opened", true)

            const home = findChild(shell, "rail0")
            verify(home, "the rail's first entry")
            const play = findChild(film, "detail_play")
            verify(play, "the film's play button")
            const notMine = findChild(sheet.contentItem, "aboutNotMine")
            verify(notMine)
            compare(home.label, "Home")
            compare(film.film.tabs[0], "Overview")
            compare(play.text, "Play")
            compare(notMine.text, "Not in your library")

            compare(fixture.set("language", "es"), "")
            compare(home.label, "Inicio")
            compare(film.film.tabs[0], "Sinopsis")
            compare(play.text, "Reproducir")
            compare(notMine.text, "No está en su biblioteca")
            compare(findChild(shell, "rail0"), home, "the same entry, not a new one")
            compare(findChild(film, "detail_play"), play)

            compare(fixture.set("language", "en"), "")
            compare(home.label, "Home")
            compare(play.text, "Play")
            compare(notMine.text, "Not in your library")
        }
    }
}
