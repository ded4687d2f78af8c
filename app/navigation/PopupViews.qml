import QtQuick
import Brintle

// The one table of the sheets and dialogs that code opens by kind (openPopup); the popup tests
// build every kind. One object per engine, made on the first popup. Not a singleton: every file
// that imports the module would then wait on it, and it waits on them.
QtObject {
    function view(kind: int): Component {
        switch (kind) {
        case Popup.Confirm: return confirm
        case Popup.CrashNotice: return crashNotice
        case Popup.SourcePassword: return sourcePassword
        case Popup.ShaderAdd: return shaderAdd
        case Popup.ConnectionTest: return connectionTest
        case Popup.DiscoverAbout: return discoverAbout
        case Popup.GuideViewMenu: return guideViewMenu
        case Popup.Pin: return pin
        case Popup.Programme: return programme
        case Popup.Collections: return collections
        case Popup.TextAsk: return textAsk
        case Popup.SettingsChoice: return settingsChoice
        case Popup.ChannelFilter: return channelFilter
        case Popup.VodFilter: return vodFilter
        case Popup.Peek: return peek
        case Popup.Voice: return voice
        case Popup.PlayOptions: return playOptions
        case Popup.Cast: return cast
        case Popup.Channel: return channel
        case Popup.ChannelList: return channelList
        case Popup.PlayerSheet: return playerSheet
        case Popup.PlayerShaderSheet: return playerShaderSheet
        case Popup.Update: return update
        case Popup.ListTitle: return listTitle
        case Popup.PlaybackLog: return playbackLog
        case Popup.NewProfile: return newProfile
        case Popup.EditProfile: return editProfile
        case Popup.SubtitleLogin: return subtitleLogin
        case Popup.NetworkTest: return networkTest
        case Popup.Pairing: return pairing
        case Popup.SyncAccount: return syncAccount
        case Popup.SyncPassword: return syncPassword
        case Popup.SyncDelete: return syncDelete
        }
        return null
    }

    readonly property Component confirm: Component { ConfirmDialog {} }
    readonly property Component crashNotice: Component { CrashNoticeDialog {} }
    readonly property Component sourcePassword: Component { SourcePasswordDialog {} }
    readonly property Component shaderAdd: Component { ShaderAddDialog {} }
    readonly property Component connectionTest: Component { ConnectionTestDialog {} }
    readonly property Component discoverAbout: Component { DiscoverAboutSheet {} }
    readonly property Component guideViewMenu: Component { GuideViewMenu {} }
    readonly property Component pin: Component { PinDialog {} }
    readonly property Component programme: Component { ProgrammeSheet {} }
    readonly property Component collections: Component { CollectionsSheet {} }
    readonly property Component textAsk: Component { TextAskDialog {} }
    readonly property Component settingsChoice: Component { ChoiceDialog {} }
    readonly property Component channelFilter: Component { ChannelFilterSheet {} }
    readonly property Component vodFilter: Component { VodFilterSheet {} }
    readonly property Component peek: Component { PeekSheet {} }
    readonly property Component voice: Component { VoiceDialog {} }
    readonly property Component playOptions: Component { PlayOptions {} }
    readonly property Component cast: Component { CastSheet {} }
    readonly property Component channel: Component { ChannelSheet {} }
    readonly property Component channelList: Component { ChannelListSheet {} }
    readonly property Component playerSheet: Component { PlayerSheet {} }
    readonly property Component playerShaderSheet: Component { PlayerShaderSheet {} }
    readonly property Component update: Component { UpdateDialog {} }
    readonly property Component listTitle: Component { ListTitleSheet {} }
    readonly property Component playbackLog: Component { PlaybackLogDialog {} }
    readonly property Component newProfile: Component { NewProfileDialog {} }
    readonly property Component editProfile: Component { EditProfileDialog {} }
    readonly property Component subtitleLogin: Component { SubtitleLoginDialog {} }
    readonly property Component networkTest: Component { NetworkTestDialog {} }
    readonly property Component pairing: Component { PairingDialog {} }
    readonly property Component syncAccount: Component { SyncAccountDialog {} }
    readonly property Component syncPassword: Component { SyncPasswordDialog {} }
    readonly property Component syncDelete: Component { SyncDeleteDialog {} }
}
