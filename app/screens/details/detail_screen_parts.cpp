// What the film page shows besides its hero: the buttons and the bodies of the four tabs.
#include "screens/details/detail_screen.h"

#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "navigation/navigator.h"
#include "services/catalog/languages.h"
#include "services/metadata/details_logic.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QVariantMap>

#include <algorithm>

namespace brintle {

namespace {

// Text that shownText() rejects stays none instead of becoming an empty string; "aac" becomes
// "AAC".
std::optional<QString> upper(const std::optional<QString> &text)
{
    const auto kept = shownText(text);
    return kept ? std::optional<QString>(kept->toUpper()) : std::nullopt;
}

} // namespace

// The ids must match those activate() compares with, and they stay untranslated; only labels go
// through tr(). Without a state or an item there are no buttons, just as activate() does nothing
// then.
std::vector<FilmDetailModel::Button> FilmDetailModel::buttonList() const
{
    std::vector<Button> out;
    if (!m_state || !m_item)
        return out;
    const bool watched = m_state->lists().isWatched(*m_item);
    if (const auto at = resume()) {
        // "Resume " and the clock stay as they are in every language.
        const QString resumeLabel = QStringLiteral("Resume ") + clock(*at);
        // "play" changes its meaning with the setting: here it resumes and "startOver" is offered
        // beside it, otherwise it begins at zero and "resume" takes the stored position. A change
        // to this choice has to be made in activate() too.
        if (autoResume()) {
            out.push_back({QStringLiteral("play"), resumeLabel, QStringLiteral("play_arrow"), true});
            out.push_back(
                {QStringLiteral("startOver"), brintle::tr(QStringLiteral("Start over")), QStringLiteral("replay")});
        } else {
            out.push_back({QStringLiteral("play"), brintle::tr(QStringLiteral("Play from start")),
                           QStringLiteral("play_arrow"), true});
            out.push_back({QStringLiteral("resume"), resumeLabel, QStringLiteral("history")});
        }
    } else {
        // With no stored position the watched mark changes only the label; the id stays "play", so
        // the action is the same.
        out.push_back({QStringLiteral("play"),
                       watched ? brintle::tr(QStringLiteral("Watch again")) : brintle::tr(QStringLiteral("Play")),
                       QStringLiteral("play_arrow"), true});
    }
    out.push_back({QStringLiteral("options"), brintle::tr(QStringLiteral("Play options")), QStringLiteral("tune")});
    appendListButtons(out, *m_state, *m_item, m_info.get());
    // Label and icon name what a press will do, which is the opposite of the current mark.
    out.push_back(
        {QStringLiteral("watched"),
         watched ? brintle::tr(QStringLiteral("Mark not watched")) : brintle::tr(QStringLiteral("Mark watched")),
         watched ? QStringLiteral("visibility_off") : QStringLiteral("check_circle_outline")});
    return out;
}

QVariantList FilmDetailModel::buttons() const
{
    return buttonVariants(buttonList());
}

QStringList FilmDetailModel::tabs()
{
    // Translated on each call and not kept in a static, so the names follow the language in force
    // when the page asks.
    return {brintle::tr(QStringLiteral("Overview")), brintle::tr(QStringLiteral("Cast")),
            brintle::tr(QStringLiteral("More like this")), brintle::tr(QStringLiteral("Details"))};
}

QString FilmDetailModel::plot() const
{
    // shownText() serves only as the test here; the text itself goes out as it was stored. The
    // order is the details, then the item, then a fixed sentence, so the tab is not left blank.
    if (m_info && shownText(m_info->overview))
        return *m_info->overview;
    if (m_item && shownText(m_item->plot))
        return *m_item->plot;
    return brintle::tr(QStringLiteral("No description from your provider yet."));
}

QStringList FilmDetailModel::genres() const
{
    return m_info ? m_info->genres : QStringList();
}

QString FilmDetailModel::directors() const
{
    return m_info ? m_info->directors.join(QStringLiteral(", ")) : QString();
}

QVariantList FilmDetailModel::people() const
{
    return peopleVariants(m_info.get());
}

MediaListPtr FilmDetailModel::similarList() const
{
    // similar() dereferences the result unchecked, so a missing item gives an empty list and not
    // null.
    return m_item ? similarTo(m_item, shownFilms()) : emptyList();
}

QVariantList FilmDetailModel::similar() const
{
    return mediaVariants(*similarList());
}

std::vector<std::pair<QString, std::optional<QString>>> FilmDetailModel::factRows() const
{
    const TmdbInfo *info = m_info.get();
    const std::optional<QString> language = languageText(languageCode());
    std::optional<QString> runtime;
    // A runtime of 0 or less counts as unknown, as it does in filmChips().
    if (info && info->runtime && *info->runtime > 0)
        runtime = formatRuntime(*info->runtime);
    // The rows and their order are fixed; an unknown value is passed on as none beside its label.
    // Language and Category depend on the item and the state, so they can be filled before the
    // details arrive, while the other rows need `info`.
    return {
        {brintle::tr(QStringLiteral("Year")), info ? shownText(info->year) : std::nullopt},
        {brintle::tr(QStringLiteral("Runtime")), runtime},
        {brintle::tr(QStringLiteral("Genre")), info ? joinedParts(info->genres, QStringLiteral(" · ")) : std::nullopt},
        {brintle::tr(QStringLiteral("Country")),
         info ? joinedParts(info->countries, QStringLiteral(" · ")) : std::nullopt},
        {brintle::tr(QStringLiteral("Director")),
         info ? joinedParts(info->directors, QStringLiteral(", ")) : std::nullopt},
        {brintle::tr(QStringLiteral("Age rating")), info ? shownText(info->certification) : std::nullopt},
        {brintle::tr(QStringLiteral("Language")), language},
        {brintle::tr(QStringLiteral("Category")),
         m_state && m_item ? shownText(m_state->views().vodCategoryName(*m_item)) : std::nullopt},
    };
}

QVariantList FilmDetailModel::facts() const
{
    return factPairs(factRows());
}

std::vector<std::pair<QString, std::optional<QString>>> FilmDetailModel::fileRows() const
{
    // This check covers both the details pointer and its optional file data, which are
    // dereferenced next without another test.
    if (!hasFile())
        return {};
    const TechInfo &tech = *m_info->tech;
    std::optional<QString> bitrate;
    // Dividing by 1000 and keeping one decimal turns 8400 into "8.4 Mb/s"; zero or a negative
    // number leaves the row without a value.
    if (tech.bitrate && *tech.bitrate > 0)
        bitrate = QString::number(static_cast<double>(*tech.bitrate) / 1000.0, 'f', 1) + QStringLiteral(" Mb/s");
    // Parts that aren't known enter the joined rows as empty strings, because the list holds plain
    // strings and has no place for none.
    return {
        {brintle::tr(QStringLiteral("Video")),
         joinedParts({tech.resolution().value_or(QString()), upper(tech.videoCodec).value_or(QString())},
                     QStringLiteral(" · "))},
        {brintle::tr(QStringLiteral("Audio")),
         joinedParts({upper(tech.audioCodec).value_or(QString()), tech.channels().value_or(QString()),
                      upper(tech.language).value_or(QString())},
                     QStringLiteral(" · "))},
        {brintle::tr(QStringLiteral("Bitrate")), bitrate},
        {brintle::tr(QStringLiteral("Container")), upper(tech.container)},
    };
}

QVariantList FilmDetailModel::fileFacts() const
{
    return factPairs(fileRows());
}

MediaListPtr FilmDetailModel::copyList() const
{
    // Makes the same call as options(), so this tab and the play options sheet draw on the same
    // set of copies.
    return m_item ? versionsOf(m_item, shownFilms()) : emptyList();
}

QVariantList FilmDetailModel::copies() const
{
    // Rows keep the order of copyList(), because the page hands a row's place back to openCopy().
    QVariantList out;
    const MediaListPtr list = copyList();
    for (const MediaItemPtr &copy : *list) {
        // Several copies can share a quality tag, or have none and be titled "Copy"; the full name
        // and category in the subtitle tell them apart.
        const QString title = qualityTagOf(copy->name).value_or(brintle::tr(QStringLiteral("Copy")));
        const QString category = m_state ? m_state->views().vodCategoryName(*copy) : QString();
        out.append(QVariantMap{{QStringLiteral("title"), title},
                               {QStringLiteral("subtitle"), copy->name + QStringLiteral("  ·  ") + category}});
    }
    return out;
}

bool FilmDetailModel::openTitle(const QVariant &item)
{
    // A variant that holds some other type converts to a null pointer, which the next check turns
    // into false.
    const auto ptr = item.value<MediaItemPtr>();
    if (!ptr || !m_navigator)
        return false;
    return m_navigator->openItem(ptr);
}

bool FilmDetailModel::openCopy(int index)
{
    // The list is built anew for each call, so the index is checked against its present size: with
    // two copies 0 and 1 pass, while -1 and 2 are refused. The comparison handles signed against
    // unsigned without converting the index.
    const MediaListPtr list = copyList();
    if (index < 0 || std::cmp_greater_equal(index, list->size()))
        return false;
    return openTitle(QVariant::fromValue((*list)[static_cast<std::size_t>(index)]));
}

} // namespace brintle
