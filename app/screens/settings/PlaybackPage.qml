pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "Playback" page (behaviour in PlaybackPageModel): resuming, the next episode, the watch
// page, picture and speed, seeking, languages, the decoder and buffer, and the way to the
// picture shaders. Every change is stored at once.
Flickable {
    id: root
    objectName: "playbackPage"

    readonly property PlaybackPageModel model: PlaybackPageModel {
        settings: SettingsState
        navigator: Navigator
    }

    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: 24
        y: 8
        width: root.width - 48
        spacing: 4

        SettingsHeader {
            width: parent.width
            text: "Watching"
        }
        SwitchRow {
            objectName: "autoResume"
            width: parent.width
            icon: "history"
            title: qsTr("Resume automatically")
            subtitle: qsTr("Play continues where you stopped. When off, you choose between starting over and resuming.")
            checked: SettingsState.autoResume
            onToggled: checked => root.model.set("autoResume", checked)
        }
        SwitchRow {
            objectName: "autoplayNext"
            width: parent.width
            icon: "skip_next"
            title: qsTr("Play the next episode")
            subtitle: qsTr("When an episode ends, the next one starts after a 10 second countdown you can cancel")
            checked: SettingsState.autoplayNext
            onToggled: checked => root.model.set("autoplayNext", checked)
        }
        SwitchRow {
            objectName: "creditsNext"
            width: parent.width
            icon: "skip_next"
            title: qsTr("Next episode at the credits")
            subtitle: qsTr("When a file marks its credits, offer the next episode as they start instead of when the file ends. Needs \"Play the next episode\" above.")
            checked: SettingsState.creditsNext
            onToggled: checked => root.model.set("creditsNext", checked)
        }
        SwitchRow {
            objectName: "watchPage"
            width: parent.width
            icon: "web"
            title: qsTr("Watch page")
            subtitle: qsTr("Movies and episodes play in a page with the details and what to watch next beside the video. Off: straight to the full-screen player. Not used on a TV.")
            checked: SettingsState.watchPage
            onToggled: checked => root.model.set("watchPage", checked)
        }
        SwitchRow {
            objectName: "pauseOnLeave"
            width: parent.width
            icon: "pause"
            title: qsTr("Pause when you leave")
            subtitle: qsTr("A movie or episode pauses when the tab or window is hidden or the app goes to the background, and carries on when you come back. One you paused yourself stays paused.")
            checked: SettingsState.pauseOnLeave
            onToggled: checked => root.model.set("pauseOnLeave", checked)
        }
        ChoiceRow {
            objectName: "aspect"
            width: parent.width
            icon: "aspect_ratio"
            title: qsTr("Picture shape")
            subtitle: qsTr("How video fills the screen. The player button changes it for the video you are watching.")
            value: SettingsState.aspect
            options: root.model.aspectOptions
            onChosen: value => root.model.set("aspect", value)
        }
        ChoiceRow {
            objectName: "speed"
            width: parent.width
            icon: "speed"
            title: qsTr("Default movie speed")
            value: SettingsState.speed
            options: root.model.speedOptions
            onChosen: value => root.model.set("speed", value)
        }

        SettingsHeader {
            width: parent.width
            text: "Controls"
        }
        ChoiceRow {
            objectName: "seekSecs"
            width: parent.width
            icon: "fast_forward"
            title: qsTr("Seek step")
            subtitle: qsTr("Left / Right arrows and the skip buttons")
            value: SettingsState.seekSecs
            options: root.model.seekOptions
            onChosen: value => root.model.set("seekSecs", value)
        }
        ChoiceRow {
            objectName: "skipSecs"
            width: parent.width
            icon: "redo"
            title: qsTr("Skip-ahead length")
            subtitle: qsTr("The \"skip ahead\" button, handy for intros")
            value: SettingsState.skipSecs
            options: root.model.skipOptions
            onChosen: value => root.model.set("skipSecs", value)
        }
        ChoiceRow {
            objectName: "controlsHideSecs"
            width: parent.width
            icon: "visibility_off"
            title: qsTr("Hide controls after")
            value: SettingsState.controlsHideSecs
            options: root.model.hideOptions
            onChosen: value => root.model.set("controlsHideSecs", value)
        }

        SettingsHeader {
            width: parent.width
            text: "Audio & subtitles"
        }
        ChoiceRow {
            objectName: "audioLang"
            width: parent.width
            icon: "audiotrack"
            title: qsTr("Preferred audio language")
            subtitle: qsTr("Used when a stream offers several tracks")
            value: SettingsState.audioLang
            options: root.model.languageOptions
            onChosen: value => root.model.set("audioLang", value)
        }
        ChoiceRow {
            objectName: "subLang"
            width: parent.width
            icon: "translate"
            title: qsTr("Preferred subtitle language")
            value: SettingsState.subLang
            options: root.model.languageOptions
            onChosen: value => root.model.set("subLang", value)
        }
        SwitchRow {
            objectName: "subsOn"
            width: parent.width
            icon: "closed_caption"
            title: qsTr("Show subtitles automatically")
            checked: SettingsState.subsOn
            onToggled: checked => root.model.set("subsOn", checked)
        }

        SettingsHeader {
            width: parent.width
            text: "Performance"
        }
        ChoiceRow {
            objectName: "decoder"
            width: parent.width
            icon: "memory"
            title: qsTr("Decoder")
            subtitle: qsTr("Hardware is faster and cooler. Use Software if playback crashes or the picture glitches")
            value: SettingsState.decoder
            options: root.model.decoderOptions
            onChosen: value => root.model.set("decoder", value)
        }
        ChoiceRow {
            objectName: "bufferSecs"
            width: parent.width
            icon: "network_check"
            title: qsTr("Network buffer")
            subtitle: qsTr("Higher means fewer stalls on weak connections but slower channel start")
            value: SettingsState.bufferSecs
            options: root.model.bufferOptions
            onChosen: value => root.model.set("bufferSecs", value)
        }
        SwitchRow {
            objectName: "fastStart"
            width: parent.width
            icon: "bolt"
            title: qsTr("Faster channel start")
            subtitle: qsTr("Looks at less of a live stream before showing it, so channels come up sooner. If a channel ever has no picture or sound, turn this off")
            checked: SettingsState.fastStart
            onToggled: checked => root.model.set("fastStart", checked)
        }
        SettingsRow {
            objectName: "shaders"
            width: parent.width
            icon: "auto_fix_high"
            title: qsTr("Shaders")
            subtitle: root.model.shaderSubtitle
            onTap: root.model.openShaders()
            trailing: Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                size: 22
                color: Theme.muted
            }
        }
    }
}
