// What the film page shows besides its hero: the buttons and the bodies of the four tabs.
#include "screens/detail_screen.h"

#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "screens/open_item.h"
#include "services/catalog/languages.h"
#include "services/metadata/details_logic.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QVariantMap>

#include <algorithm>

namespace brintle {

namespace {

// Blank text counts as missing: a field of two spaces gives nothing, and " 2019 " gives "2019".
std::optional<QString> textOf(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Blank parts drop out before the join, so no separator is left dangling: "4K", "" and "HEVC" with
// " · " give "4K · HEVC". With no part left the result is nullopt rather than an empty string.
std::optional<QString> joined(const QStringList &parts, const QString &with)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(with);
}

std::optional<QString> upper(const std::optional<QString> &text)
{
    const auto kept = textOf(text);
    return kept ? std::optional<QString>(kept->toUpper()) : std::nullopt;
}

// A row without a value keeps its label and its place and carries an invalid QVariant as second
// entry, which sets it apart from a row with text.
QVariantList pairs(const std::vector<std::pair<QString, std::optional<QString>>> &rows)
{
    QVariantList out;
    for (const auto &[label, value] : rows)
        out.append(QVariant(QVariantList{label, value ? QVariant(*value) : QVariant()}));
    return out;
}

} // namespace

// Builds the buttons in display order, with labels and icons chosen from the state at the time of
// the call. The first one has the id "play" and is the only filled one, whatever its label says.
// Without a state or a film there are no buttons.
std::vector<FilmDetailModel::Button> FilmDetailModel::buttonList() const
{
    std::vector<Button> out;
    if (!m_state || !m_item)
        return out;
    const bool watched = m_state->isWatched(*m_item);
    // A resume point outranks the watched mark here: a watched film with a resume point still
    // offers to resume, and "Watch again" shows only when resume() gives nothing.
    if (const auto at = resume()) {
        // "Resume " and the clock stay as they are in every language.
        const QString resumeLabel = QStringLiteral("Resume ") + clock(*at);
        // The id "play" marks the default choice, not a fixed label. With autoResume() on it reads
        // "Resume" and the clock, next to "startOver"; with it off it reads "Play from start",
        // next to "resume".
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
        out.push_back({QStringLiteral("play"),
                       watched ? brintle::tr(QStringLiteral("Watch again")) : brintle::tr(QStringLiteral("Play")),
                       QStringLiteral("play_arrow"), true});
    }
    out.push_back({QStringLiteral("options"), brintle::tr(QStringLiteral("Play options")), QStringLiteral("tune")});
    const bool favorite = m_state->isFavorite(*m_item);
    out.push_back({QStringLiteral("favorite"),
                   favorite ? brintle::tr(QStringLiteral("In My list")) : brintle::tr(QStringLiteral("My list")),
                   favorite ? QStringLiteral("favorite") : QStringLiteral("favorite_border")});
    // Collections hold item keys, so the film counts as collected once one of them contains its
    // key.
    const QString key = m_item->key();
    const auto &collections = m_state->collections();
    const bool collected = std::any_of(collections.begin(), collections.end(),
                                       [&key](const auto &collection) { return collection.second.contains(key); });
    out.push_back(
        {QStringLiteral("collection"),
         collected ? brintle::tr(QStringLiteral("In a collection")) : brintle::tr(QStringLiteral("Collection")),
         collected ? QStringLiteral("bookmark") : QStringLiteral("bookmark_border")});
    // A blank trailer field counts as no trailer, so it brings no button.
    if (m_info && textOf(m_info->trailer))
        out.push_back(
            {QStringLiteral("trailer"), brintle::tr(QStringLiteral("Trailer")), QStringLiteral("ondemand_video")});
    out.push_back(
        {QStringLiteral("watched"),
         watched ? brintle::tr(QStringLiteral("Mark not watched")) : brintle::tr(QStringLiteral("Mark watched")),
         watched ? QStringLiteral("visibility_off") : QStringLiteral("check_circle_outline")});
    return out;
}

QVariantList FilmDetailModel::buttons() const
{
    QVariantList out;
    for (const Button &b : buttonList())
        out.append(QVariantMap{{QStringLiteral("id"), b.id},
                               {QStringLiteral("label"), b.label},
                               {QStringLiteral("icon"), b.icon},
                               {QStringLiteral("filled"), b.filled}});
    return out;
}

// The place in this list is the number setTab() takes, from 0 for Overview to 3 for Details.
QStringList FilmDetailModel::tabs()
{
    return {brintle::tr(QStringLiteral("Overview")), brintle::tr(QStringLiteral("Cast")),
            brintle::tr(QStringLiteral("More like this")), brintle::tr(QStringLiteral("Details"))};
}

void FilmDetailModel::setTab(int tab)
{
    // The 3 is the last index of tabs(), so adding a tab means changing both. Choosing the tab
    // already open emits nothing.
    if (tab < 0 || tab > 3 || tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT changed();
}

// Tries the info's overview, then the item's own plot, then a fixed sentence. Blank text falls
// through to the next source, but a text that is used comes back untrimmed.
QString FilmDetailModel::plot() const
{
    if (m_info && textOf(m_info->overview))
        return *m_info->overview;
    if (m_item && textOf(m_item->plot))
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

// A missing role or photo becomes an empty string, so each map has the same three keys.
QVariantList FilmDetailModel::people() const
{
    QVariantList out;
    if (!m_info)
        return out;
    for (const Person &person : m_info->people)
        out.append(QVariantMap{{QStringLiteral("name"), person.name},
                               {QStringLiteral("role"), person.role.value_or(QString())},
                               {QStringLiteral("photo"), person.photo.value_or(QString())}});
    return out;
}

// similar() dereferences the result without a check, so a missing film has to give a list with
// nothing in it, not a null pointer.
MediaListPtr FilmDetailModel::similarList() const
{
    return m_item ? similarTo(m_item, shownFilms()) : emptyList();
}

QVariantList FilmDetailModel::similar() const
{
    return mediaVariants(*similarList());
}

// Gives the same eight rows in the same order whatever is known. Missing data only empties the
// value, so a film without info still gets its labels.
std::vector<std::pair<QString, std::optional<QString>>> FilmDetailModel::factRows() const
{
    const TmdbInfo *info = m_info.get();
    const auto code = languageCode();
    std::optional<QString> language;
    // A code that languageName() has no name for leaves the row without a value instead of showing
    // the bare code.
    if (code && !languageName(*code).isEmpty())
        language = languageName(*code);
    std::optional<QString> runtime;
    // A runtime of 0 or less is treated as unknown.
    if (info && info->runtime && *info->runtime > 0)
        runtime = formatRuntime(*info->runtime);
    return {
        {brintle::tr(QStringLiteral("Year")), info ? textOf(info->year) : std::nullopt},
        {brintle::tr(QStringLiteral("Runtime")), runtime},
        {brintle::tr(QStringLiteral("Genre")), info ? joined(info->genres, QStringLiteral(" · ")) : std::nullopt},
        {brintle::tr(QStringLiteral("Country")), info ? joined(info->countries, QStringLiteral(" · ")) : std::nullopt},
        {brintle::tr(QStringLiteral("Director")), info ? joined(info->directors, QStringLiteral(", ")) : std::nullopt},
        {brintle::tr(QStringLiteral("Age rating")), info ? textOf(info->certification) : std::nullopt},
        {brintle::tr(QStringLiteral("Language")), language},
        {brintle::tr(QStringLiteral("Category")),
         m_state && m_item ? textOf(m_state->vodCategoryName(*m_item)) : std::nullopt},
    };
}

QVariantList FilmDetailModel::facts() const
{
    return pairs(factRows());
}

std::vector<std::pair<QString, std::optional<QString>>> FilmDetailModel::fileRows() const
{
    // The lines below dereference m_info and its tech without another check and rely on this one.
    // Unlike factRows(), the result here is an empty list, with no labels.
    if (!hasFile())
        return {};
    const TechInfo &tech = *m_info->tech;
    std::optional<QString> bitrate;
    // The value is divided by 1000 and shown with one decimal: 5400 reads "5.4 Mb/s". Zero or less
    // leaves the row without a value.
    if (tech.bitrate && *tech.bitrate > 0)
        bitrate = QString::number(static_cast<double>(*tech.bitrate) / 1000.0, 'f', 1) + QStringLiteral(" Mb/s");
    // Missing parts go in as empty strings and joined() drops them again: an audio codec "aac"
    // with neither channels nor language reads just "AAC", and with all three missing the row has
    // no value.
    return {
        {brintle::tr(QStringLiteral("Video")),
         joined({tech.resolution().value_or(QString()), upper(tech.videoCodec).value_or(QString())},
                QStringLiteral(" · "))},
        {brintle::tr(QStringLiteral("Audio")),
         joined({upper(tech.audioCodec).value_or(QString()), tech.channels().value_or(QString()),
                 upper(tech.language).value_or(QString())},
                QStringLiteral(" · "))},
        {brintle::tr(QStringLiteral("Bitrate")), bitrate},
        {brintle::tr(QStringLiteral("Container")), upper(tech.container)},
    };
}

QVariantList FilmDetailModel::fileFacts() const
{
    return pairs(fileRows());
}

// Both copies() and openCopy() take their list from here, so a position in one means the same copy
// in the other while the film and shownFilms() stay the same.
MediaListPtr FilmDetailModel::copyList() const
{
    return m_item ? versionsOf(m_item, shownFilms()) : emptyList();
}

QVariantList FilmDetailModel::copies() const
{
    QVariantList out;
    const MediaListPtr list = copyList();
    for (const MediaItemPtr &copy : *list) {
        // Copies whose names carry no quality tag share the title "Copy"; the full name in the
        // subtitle tells them apart.
        const QString title = qualityTagOf(copy->name).value_or(brintle::tr(QStringLiteral("Copy")));
        const QString category = m_state ? m_state->vodCategoryName(*copy) : QString();
        out.append(QVariantMap{{QStringLiteral("title"), title},
                               {QStringLiteral("subtitle"), copy->name + QStringLiteral("  ·  ") + category}});
    }
    return out;
}

bool FilmDetailModel::openTitle(const QVariant &item)
{
    // A variant that holds something else converts to a null pointer, so it is turned down just
    // like a missing context, state or settings.
    const auto ptr = item.value<MediaItemPtr>();
    if (!ptr || !m_context || !m_state || !m_settings)
        return false;
    return openItem(m_context, RouteEnv::of(m_settings, m_state), ptr);
}

bool FilmDetailModel::openCopy(int index)
{
    const MediaListPtr list = copyList();
    // The list is made anew on this call, so an index taken from an earlier copies() may lie past
    // its end. std::cmp_greater_equal compares the int with the unsigned size by value, without a
    // sign conversion.
    if (index < 0 || std::cmp_greater_equal(index, list->size()))
        return false;
    return openTitle(QVariant::fromValue((*list)[static_cast<std::size_t>(index)]));
}

} // namespace brintle
