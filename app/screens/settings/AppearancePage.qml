pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "Appearance" page (behaviour in AppearancePageModel and the pickers' models): language,
// layout, colours, icon, live pictures, screensaver, bedtime, sizes, TV mode and zoom, the start
// screen, the Anime page and the Marvik tab with its address.
Flickable {
    id: root
    objectName: "appearancePage"

    readonly property AppearancePageModel model: AppearancePageModel {
        settings: SettingsState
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
            text: "Language"
        }
        ChoiceRow {
            objectName: "language"
            width: parent.width
            icon: "translate"
            title: qsTr("App language")
            subtitle: qsTr("The language of menus and messages. Channel names, titles and guides stay as your provider sends them.")
            value: SettingsState.language
            options: root.model.languageOptions
            onChosen: value => root.model.store("language", value)
        }

        SettingsHeader {
            width: parent.width
            text: "Layout"
        }
        LayoutPicker {
            objectName: "layoutPicker"
            width: parent.width
            settings: SettingsState
        }

        SettingsHeader {
            width: parent.width
            text: "Colors"
        }
        ThemePicker {
            objectName: "themePicker"
            width: parent.width
            settings: SettingsState
        }

        SettingsHeader {
            width: parent.width
            text: "App icon"
        }
        AppIconPicker {
            objectName: "appIconPicker"
            width: parent.width
            settings: SettingsState
        }
        SwitchRow {
            objectName: "livePreview"
            width: parent.width
            icon: "live_tv"
            title: qsTr("Live pictures")
            subtitle: qsTr("Cable Box and Mosaic play their channels right on the home screen. Turn this off if your device stutters.")
            checked: SettingsState.livePreview
            onToggled: on => root.model.store("livePreview", on)
        }
        ChoiceRow {
            objectName: "screensaver"
            width: parent.width
            icon: "nights_stay"
            title: qsTr("Screensaver")
            subtitle: qsTr("Drifting posters when nothing has been pressed for a while and nothing is playing. Auto is 10 minutes on a TV and off elsewhere.")
            value: SettingsState.screensaver
            options: root.model.screensaverOptions
            onChosen: value => root.model.store("screensaver", value)
        }
        ActionRow {
            objectName: "previewSaver"
            width: parent.width
            icon: "slideshow"
            title: qsTr("Preview the screensaver")
            subtitle: qsTr("Press any key or touch the screen to come back")
            onTap: root.model.previewScreensaver()
        }
        ChoiceRow {
            objectName: "bedtime"
            width: parent.width
            icon: "bedtime"
            title: qsTr("Playground bedtime")
            subtitle: qsTr("The Playground layout shows \"All done for today\" from this time until 5 in the morning.")
            value: SettingsState.bedtime
            options: root.model.bedtimeOptions
            onChosen: value => root.model.store("bedtime", value)
        }

        SettingsHeader {
            width: parent.width
            text: "Size"
        }
        ChoiceRow {
            objectName: "textSize"
            width: parent.width
            icon: "format_size"
            title: qsTr("Text size")
            subtitle: qsTr("Larger text is easier to read from the couch")
            value: SettingsState.uiScale
            options: root.model.textSizeOptions
            onChosen: value => root.model.store("uiScale", value)
        }
        ChoiceRow {
            objectName: "posterSize"
            width: parent.width
            icon: "grid_view"
            title: qsTr("Poster size")
            subtitle: qsTr("Bigger posters show fewer per row")
            value: SettingsState.posterSize
            options: root.model.posterSizeOptions
            onChosen: value => root.model.store("posterSize", value)
        }

        SettingsHeader {
            width: parent.width
            text: "TV"
        }
        ChoiceRow {
            objectName: "tvMode"
            width: parent.width
            icon: "tv"
            title: qsTr("TV mode")
            subtitle: root.model.tvModeSubtitle
            value: SettingsState.tvMode
            options: root.model.tvModeOptions
            onChosen: value => root.model.store("tvMode", value)
        }
        ChoiceRow {
            objectName: "tvZoom"
            width: parent.width
            icon: "zoom_in"
            title: qsTr("TV zoom")
            subtitle: qsTr("How much fits on the TV screen. Smaller sizes show more; use Larger if text is hard to read from the couch. Applies in TV mode")
            value: SettingsState.tvWidth
            options: root.model.tvZoomOptions
            onChosen: value => root.model.store("tvWidth", value)
        }

        SettingsHeader {
            width: parent.width
            text: "Startup"
        }
        ChoiceRow {
            objectName: "startTab"
            width: parent.width
            icon: "home"
            title: qsTr("Open on")
            subtitle: qsTr("The screen shown when the app starts. Where I left off reopens the last screen, and the last live channel if you were watching one")
            value: SettingsState.startTab
            options: root.model.startOptions
            onChosen: value => root.model.store("startTab", value)
        }
        ChoiceRow {
            objectName: "animePage"
            width: parent.width
            icon: "auto_awesome"
            title: qsTr("Anime page")
            subtitle: qsTr("Auto shows it in the menus when your library has anime. On always shows it, Off hides it.")
            value: SettingsState.animePage
            options: root.model.animeOptions
            onChosen: value => root.model.store("animePage", value)
        }
        SwitchRow {
            objectName: "marvikTab"
            width: parent.width
            icon: "explore"
            title: qsTr("Marvik tab")
            subtitle: qsTr("Marvik, for finding movies and shows to watch, in the menus. Not shown on a TV.")
            checked: SettingsState.marvikTab
            onToggled: on => root.model.store("marvikTab", on)
        }
        ActionRow {
            id: marvikRow
            objectName: "marvikAddress"
            width: parent.width
            visible: root.model.marvikShown
            icon: "link"
            title: qsTr("Marvik address")
            subtitle: root.model.marvikSubtitle
            onTap: root.model.askMarvikAddress(marvikRow)
        }
    }
}
