import QtQuick
import QtTest
import Brintle
import BrintleTest

// "Play options": where to start, which copy, subtitles and speed, and the request it answers.
Item {
    id: root
    width: 900
    height: 900

    PopupLayer {
        id: layer
        anchors.fill: parent
    }

    TestCase {
        name: "PlayOptions"
        when: windowShown

        PlayOptionsFixture { id: fixture }
        ProfilesFixture { id: finder }

        function part(name) {
            return finder.find(root, name)
        }
        function open(name, resume, others) {
            fixture.ask(layer, name, resume, others)
            tryVerify(() => part("playButton") !== null && part("playButton").activeFocus, 5000, "the button is focused")
        }
        function tap(name) {
            const chip = part(name)
            verify(chip !== null, name)
            mouseClick(chip)
        }
        function play() {
            keyClick(Qt.Key_Return)
            tryCompare(fixture, "finished", true)
            return fixture.answer
        }
        function cleanup() {
            if (part("playButton") !== null) {
                keyClick(Qt.Key_Escape)
                tryCompare(fixture, "finished", true)
            }
        }

        function test_withoutResumeItPlaysFromTheStart() {
            open("Quiet Film", -1, [])
            verify(!part("startSection").visible, "no START section")
            verify(!part("copySection").visible, "one copy: no COPY section")
            compare(part("playButton").text, "Play")
            const answer = play()
            compare(answer.item, "shown")
            compare(answer.start, null)
            compare(answer.subsOn, null)
            compare(answer.speed, null)
        }

        function test_resumeHoldsOnlyForTheSameCopy() {
            open("Night Train 1080p", 3905, ["Night Train 720p"])
            compare(part("resumeChip").caption, "Resume 1:05:05")
            compare(part("copyChip0").caption, "1080p")
            compare(part("copyChip1").caption, "720p")
            compare(part("playButton").text, "Resume")
            tap("copyChip1")
            verify(part("resumeChip").chosen, "the Resume chip stays selected")
            compare(part("playButton").text, "Play")
            tap("copyChip0")
            compare(part("playButton").text, "Resume")
            tap("beginningChip")
            compare(part("playButton").text, "Play")
            tap("resumeChip")
            tap("copyChip1")
            const answer = play()
            compare(answer.item, "Night Train 720p")
            compare(answer.start, null, "another copy starts from the beginning")
        }

        function test_resumeAnswersThePosition() {
            open("Night Train", 65, [])
            compare(part("resumeChip").caption, "Resume 1:05")
            compare(play().start, 65000)
        }

        function test_copiesWithoutQualityWords() {
            open("Harbour Lights", -1, ["Harbour Lights (backup)", "Harbour Lights HD 720p"])
            compare(part("copyChip0").caption, "This one")
            compare(part("copyChip1").caption, "Other copy")
            compare(part("copyChip2").caption, "720p")
        }

        function test_subtitleChoices() {
            const cases = [
                {tap: "subtitleOff", subsOn: false, subLang: null},
                {tap: "subtitleChip2", subsOn: true, subLang: "fr,fre,fra"},
                {tap: "subtitleSettings", subsOn: null, subLang: null},
            ]
            for (const c of cases) {
                open("Quiet Film", -1, [])
                tap(c.tap)
                verify(part(c.tap).chosen, c.tap)
                const answer = play()
                compare(answer.subsOn, c.subsOn, c.tap)
                compare(answer.subLang, c.subLang, c.tap)
            }
        }

        function test_speedAndAudio() {
            open("Quiet Film", -1, [])
            compare(part("speedSettings").caption, "As in Settings (1.0×)")
            compare(part("speedChip2").caption, "1.25×")
            compare(part("speedChip0").caption, "0.75×")
            tap("speedChip2")
            tap("audioChip1")
            const answer = play()
            compare(answer.speed, 1.25)
            compare(answer.audioLang, "es,spa")
        }

        function test_dismissingAnswersNothing() {
            open("Quiet Film", 30, [])
            keyClick(Qt.Key_Escape)
            tryCompare(fixture, "finished", true)
            compare(Object.keys(fixture.answer).length, 0)
        }
    }
}
