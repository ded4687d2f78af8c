/*
 * Holds the English wording of messages as named constants and gathers them in one array,
 * kAddedTexts. The wording is itself the lookup key: brintle::tr compares it character for
 * character with the keys of the loaded tables, so a sentence reworded here stays English until
 * the table has the new wording too. Names in braces are placeholders that trf replaces after the
 * lookup, so a translation has to keep them spelled as they are here.
 */
#pragma once

// English sentences of our own that the translation table translates as well.
// One sentence per entry; code refers to them through the named constants.
namespace brintle {

// inline makes each constant one object shared by the files that include this header, instead of a
// copy in each.
inline constexpr const char *kGuideTooLarge = "The programme guide is too large.";
inline constexpr const char *kGuideUnreadable = "The programme guide could not be read.";
inline constexpr const char *kGuideIsWebPage =
    "The address sent a web page instead of a programme guide. Check the guide address.";
inline constexpr const char *kUpdateNotSigned =
    "The download is not signed by the Brintle project, so it was not installed.";
// The compiler joins adjacent literals, so this is a single key. The space before the first
// closing quote belongs to it; without it the key would read "for aserver" and match no entry.
inline constexpr const char *kSyncPlainHttp =
    "This address uses plain http, which would send your password unprotected. Use https://, or http:// only for a "
    "server on this computer.";
inline constexpr const char *kPlaylistIsWebPage =
    "The address sent a web page instead of a playlist. Check the playlist address.";
// Three different failures: the first points at the address and port, the other two came after an
// answer had begun and suggest a retry.
inline constexpr const char *kAnswerNotHttp = "The server's answer was not HTTP. Check the address and port.";
inline constexpr const char *kAnswerBrokeOff = "The server's answer broke off before it was complete. Try again.";
inline constexpr const char *kAnswerStalled = "The server stopped sending partway through its answer. Try again.";

inline constexpr const char *kReleaseListUnreadable = "The release list could not be read.";
inline constexpr const char *kNoReleasesYet = "No releases have been published yet.";
inline constexpr const char *kUpdateChecksumMismatch =
    "The download did not match its checksum, so it was not installed.";
inline constexpr const char *kUpdateFileNameUnusable = "The download has a file name that cannot be used.";
inline constexpr const char *kNoUpdateCacheFolder = "Brintle has no cache folder to download updates into.";

// trf leaves a placeholder it gets no value for as it stands, so a caller that does not pass
// "path" would show the braces to the user.
inline constexpr const char *kUpdateFolderRefused =
    "Brintle cannot use the folder {path} for updates: it is a link or belongs to someone else.";
inline constexpr const char *kUpdateFolderUnusable = "The folder {path} could not be used for updates ({reason}).";
inline constexpr const char *kUpdateServerAnswered = "The update server answered {status}.";
inline constexpr const char *kUpdateDownloadFailed = "The download failed ({status}).";
// Takes two values: with received 512 and size 2048 it reads "The download was cut short (512 of
// 2048 bytes). Try again."
inline constexpr const char *kUpdateDownloadCutShort =
    "The download was cut short ({received} of {size} bytes). Try again.";
inline constexpr const char *kUpdateDownloadUnsaved = "The download could not be saved ({reason}).";

inline constexpr const char *kUpdateUnreadable = "The update could not be read, so it was not installed.";
inline constexpr const char *kUpdateUnsafeEntry =
    "The update holds a file that does not belong in Brintle's folder, so it was not installed.";
inline constexpr const char *kUpdateTooLarge = "The update is larger than Brintle allows, so it was not installed.";
inline constexpr const char *kUpdateIncomplete =
    "The update does not contain the Brintle program, so it was not installed.";
inline constexpr const char *kUpdateNotStaged = "The update could not be unpacked beside Brintle ({reason}).";
inline constexpr const char *kUpdateNotStarted = "The update could not be started, so Brintle was left as it is.";
inline constexpr const char *kUpdateNoInstaller =
    "Brintle cannot install updates on this system. Install the new version by hand.";

inline constexpr const char *kUpdateAppNotFound = "Could not find the app to replace. Install the new version by hand.";
// The placeholder here is "folder", not "path" as in the update folder messages above; the name
// given to trf must match.
inline constexpr const char *kUpdateFolderNotWritable =
    "Brintle cannot change the files in {folder}. Move it to a folder you own, or run it as an administrator.";
inline constexpr const char *kNoStreamAddress = "This item has no stream address.";

inline constexpr const char *kChooseAPin = "Choose a PIN";
inline constexpr const char *kRemoveSourceText =
    "The source and the password stored for it are removed from this device.";
// The escaped quotes are part of the key, so the table entry needs them as well. With the name
// Home it reads: Replace "Home"?
inline constexpr const char *kReplaceSourceTitle = "Replace \"{name}\"?";
inline constexpr const char *kReplaceSourceText =
    "A saved source already has this name, with another address or user. Connecting replaces it and the "
    "password stored for it.";
// Lookups ignore where a text is used, so a single word like this has one translation per language
// wherever it appears. If a language's own file has the same key, the added sentence wins, because
// it is loaded later.
inline constexpr const char *kReplace = "Replace";
// The answer beside "Yes" in a facts table.
inline constexpr const char *kNo = "No";
// Under the watch page's spinner when a live channel never showed a picture.
inline constexpr const char *kStreamDidNotStart = "The stream didn't start. The channel may be offline.";

// Asked once per cast receiver before a stream address that carries the provider login goes to it.
inline constexpr const char *kCastLoginConsent =
    "Send this stream to {name}? Its address holds your provider login, which the device can read.";
inline constexpr const char *kLicenceNotInstalled = "This system does not hold the text of this licence.";
inline constexpr const char *kAgentNotOneLine =
    "A User-Agent must be one line. It was not saved; remove the line breaks and try again.";

// A sync server address typed with a login in it ("https://me:pw@host").
inline constexpr const char *kSyncAddressHasLogin =
    "The server address cannot hold a user name or password. Type the address alone and sign in with your e-mail "
    "and password.";

// The size follows from the entries, so there is no count to keep up. A new constant has to be
// listed by hand: one left out still compiles and can be used, but code that walks this array
// would not see it.
inline constexpr const char *kAddedTexts[] = {
    // One per line, so sentences added on two branches merge cleanly.
    // clang-format off
    kGuideTooLarge,
    kGuideUnreadable,
    kGuideIsWebPage,
    kUpdateNotSigned,
    kSyncPlainHttp,
    kPlaylistIsWebPage,
    kAnswerNotHttp,
    kAnswerBrokeOff,
    kAnswerStalled,
    kReleaseListUnreadable,
    kNoReleasesYet,
    kUpdateChecksumMismatch,
    kUpdateFileNameUnusable,
    kNoUpdateCacheFolder,
    kUpdateFolderRefused,
    kUpdateFolderUnusable,
    kUpdateServerAnswered,
    kUpdateDownloadFailed,
    kUpdateDownloadCutShort,
    kUpdateDownloadUnsaved,
    kUpdateUnreadable,
    kUpdateUnsafeEntry,
    kUpdateTooLarge,
    kUpdateIncomplete,
    kUpdateNotStaged,
    kUpdateNotStarted,
    kUpdateNoInstaller,
    kUpdateAppNotFound,
    kUpdateFolderNotWritable,
    kNoStreamAddress,
    kChooseAPin,
    kRemoveSourceText,
    kReplaceSourceTitle,
    kReplaceSourceText,
    kReplace,
    kNo,
    kStreamDidNotStart,
    kCastLoginConsent,
    kLicenceNotInstalled,
    kAgentNotOneLine,
    kSyncAddressHasLogin,
    // clang-format on
};

} // namespace brintle
