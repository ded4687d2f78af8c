pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The window's page stack. The Navigator's requests come here, and this is the one table that
// gives each page its view; the navigation tests open every page the Navigator knows.
StackView {
    id: stack

    readonly property var views: {
        const table = {}
        table[Navigator.Film] = filmPage
        table[Navigator.Series] = seriesPage
        table[Navigator.Channel] = channelPage
        table[Navigator.Player] = playerPage
        table[Navigator.Watch] = watchPage
        table[Navigator.Discover] = discoverPage
        table[Navigator.FreePlaylists] = freePlaylistsPage
        table[Navigator.SettingsSection] = settingsSectionPage
        table[Navigator.ProfilePicker] = profilePickerPage
        table[Navigator.MyLists] = myListsPage
        table[Navigator.Collections] = collectionsPage
        table[Navigator.Collection] = collectionPage
        table[Navigator.EditedChannels] = editedChannelsPage
        table[Navigator.SetupAgain] = setupAgainPage
        table[Navigator.Licenses] = licensesPage
        table[Navigator.Shaders] = shadersPage
        return table
    }

    function hasView(page: int): bool {
        const view = stack.views[page]
        return view !== undefined && view.status === Component.Ready
    }

    // The page built with `args`, on top or in place of the top page.
    function open(page: int, args: var, replace: bool): bool {
        if (!stack.hasView(page))
            return false
        const properties = { args: args }
        const made = replace ? stack.replace(undefined, stack.views[page], properties)
                             : stack.push(stack.views[page], properties)
        return made !== null && made !== undefined
    }

    function back(): bool {
        if (stack.depth < 2)
            return false
        stack.pop()
        return true
    }

    // Closes `page` and every page above it; the first page stays.
    function close(page: var): bool {
        const index = page && page.StackView ? page.StackView.index : -1
        if (index < 1 || stack.get(index) !== page)
            return false
        stack.pop(stack.get(index - 1))
        return true
    }

    Component.onCompleted: Navigator.stack = stack

    Component {
        id: filmPage
        DetailScreen {}
    }
    Component {
        id: seriesPage
        SeriesScreen {}
    }
    Component {
        id: channelPage
        ChannelDetailsScreen {}
    }
    Component {
        id: playerPage
        PlayerScreen {}
    }
    Component {
        id: watchPage
        WatchScreen {}
    }
    Component {
        id: discoverPage
        DiscoverScreen {}
    }
    Component {
        id: freePlaylistsPage
        FreePlaylistsScreen {}
    }
    Component {
        id: settingsSectionPage
        SettingsSectionPage {}
    }
    Component {
        id: profilePickerPage
        ProfilePickerPage {}
    }
    Component {
        id: myListsPage
        MyListsScreen {}
    }
    Component {
        id: collectionsPage
        CollectionsScreen {}
    }
    Component {
        id: collectionPage
        CollectionScreen {}
    }
    Component {
        id: editedChannelsPage
        EditedChannelsScreen {}
    }
    Component {
        id: setupAgainPage
        SetupAgainPage {}
    }
    Component {
        id: licensesPage
        LicensesPage {}
    }
    Component {
        id: shadersPage
        ShaderScreen {}
    }
}
