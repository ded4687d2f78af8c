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

inline constexpr const char *kAddedTexts[] = {
    kGuideTooLarge,  kGuideUnreadable,  kUpdateNotSigned, kSyncPlainHttp,    kUpdateUnreadable,  kUpdateUnsafeEntry,
    kUpdateTooLarge, kUpdateIncomplete, kUpdateNotStaged, kUpdateNotStarted, kUpdateNoInstaller,
};

} // namespace brintle
