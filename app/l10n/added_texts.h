#pragma once

// English sentences of our own that the translation table translates as well.
// One sentence per entry; code refers to them through the named constants.
namespace brintle {

inline constexpr const char *kGuideTooLarge = "The programme guide is too large.";
inline constexpr const char *kGuideUnreadable = "The programme guide could not be read.";
inline constexpr const char *kUpdateNotSigned =
    "The download is not signed by the Brintle project, so it was not installed.";
inline constexpr const char *kSyncPlainHttp =
    "This address uses plain http, which would send your password unprotected. Use https://, or http:// only for a "
    "server on this computer.";
inline constexpr const char *kPlaylistIsWebPage =
    "The address sent a web page instead of a playlist. Check the playlist address.";
inline constexpr const char *kAnswerNotHttp = "The server's answer was not HTTP. Check the address and port.";
inline constexpr const char *kAnswerBrokeOff = "The server's answer broke off before it was complete. Try again.";

inline constexpr const char *kAddedTexts[] = {
    kGuideTooLarge,     kGuideUnreadable, kUpdateNotSigned, kSyncPlainHttp,
    kPlaylistIsWebPage, kAnswerNotHttp,   kAnswerBrokeOff,
};

} // namespace brintle
