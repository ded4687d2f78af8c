#pragma once

#include <array>

namespace brintle {

// A language the player may prefer for audio or subtitle tracks: the codes a track's language
// tag may carry, joined by commas (empty: no preference), and its English label.
struct PreferredLanguage {
    const char *codes;
    const char *label;
};

// The choices of the audio and subtitle language settings, in the order they are offered.
// Onboarding offers the first six.
inline constexpr std::array<PreferredLanguage, 13> kPreferredLanguages{{
    {"", "Automatic"},
    {"en,eng", "English"},
    {"es,spa", "Spanish"},
    {"fr,fre,fra", "French"},
    {"de,ger,deu", "German"},
    {"pt,por", "Portuguese"},
    {"it,ita", "Italian"},
    {"nl,dut,nld", "Dutch"},
    {"pl,pol", "Polish"},
    {"tr,tur", "Turkish"},
    {"ru,rus", "Russian"},
    {"ar,ara", "Arabic"},
    {"hi,hin", "Hindi"},
}};

// How many of them onboarding offers.
inline constexpr int kOnboardingLanguages = 6;

} // namespace brintle
