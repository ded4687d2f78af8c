/*
 * Holds the choices of the play options dialog and turns them into one PlayRequest. The dialog
 * fills its lists from the label methods and reports picks as indexes into the same tables, so
 * labels and values have to keep the same order. Each pick emits changed, and showPlayOptions
 * takes a fresh copy of the request at every such signal, which lets the result outlive the model.
 * Choices left as in the settings stay unset in the request.
 */
#include "widgets/play_options.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "services/metadata/details_logic.h"
#include "state/settings_state.h"

#include <array>

namespace brintle {

namespace {

// A row's place in the table is the index that pickAudio and pickSubtitles store; languages()
// shows the names in that order and codesOf() reads the codes back.
struct LanguageRow {
    const char *codes;
    const char *name;
};

// Codes as the engine's language options take them; names stay in English.
constexpr std::array<LanguageRow, 12> kLanguages{{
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

constexpr std::array<double, 5> kSpeeds{0.75, 1.0, 1.25, 1.5, 2.0};

// A real number as people write it with one decimal at least: 1.0, 1.25.
QString realText(double value)
{
    // Two decimals, then at most one zero is cut: 1.0 goes from "1.00" to "1.0", 1.5 to "1.5", and
    // 1.25 stays.
    QString text = QString::number(value, 'f', 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

QString codesOf(int index)
{
    // There is no range check here: the index has to be 0 or more, which request() tests, and at
    // most the last row, which the pick methods ensure.
    return QString::fromLatin1(kLanguages[static_cast<size_t>(index)].codes);
}

} // namespace

PlayOptionsModel::PlayOptionsModel(MediaItemPtr item, std::optional<std::chrono::milliseconds> resume, MediaList others,
                                   double settingsSpeed, QObject *parent)
    : QObject(parent),
      m_item(std::move(item)),
      m_resume(resume),
      m_settingsSpeed(settingsSpeed),
      m_fromResume(resume.has_value())
{
    // The item itself is copy 0, which resumeHere() relies on. Null entries are skipped, so the
    // indexes count only the copies kept.
    m_copies.push_back(m_item);
    for (auto &other : others) {
        if (other)
            m_copies.push_back(std::move(other));
    }
}

QString PlayOptionsModel::resumeLabel() const
{
    return m_resume ? QStringLiteral("Resume ") + clock(*m_resume) : QString();
}

QStringList PlayOptionsModel::copies() const
{
    // With a single copy there is nothing to choose, so the list is empty.
    if (m_copies.size() < 2)
        return {};
    QStringList labels;
    for (size_t i = 0; i < m_copies.size(); ++i) {
        const auto tag = qualityTagOf(m_copies[i]->name);
        // A quality tag found in the name is the label; without one the first copy reads "This
        // one" and the others "Other copy".
        labels.append(tag          ? *tag
                          : i == 0 ? brintle::tr(QStringLiteral("This one"))
                                   : brintle::tr(QStringLiteral("Other copy")));
    }
    return labels;
}

QStringList PlayOptionsModel::languages()
{
    QStringList names;
    for (const LanguageRow &row : kLanguages)
        names.append(QString::fromLatin1(row.name));
    return names;
}

QStringList PlayOptionsModel::speeds()
{
    QStringList labels;
    for (const double speed : kSpeeds)
        labels.append(realText(speed) + QStringLiteral("×"));
    return labels;
}

QString PlayOptionsModel::speedSettingLabel() const
{
    return QStringLiteral("As in Settings (") + realText(m_settingsSpeed) + QStringLiteral("×)");
}

bool PlayOptionsModel::resumeHere() const
{
    // The position was given for the item the dialog opened with, so picking another copy drops
    // it; going back to copy 0 brings it back if the switch is still on.
    return m_fromResume && m_resume && m_copy == 0;
}

PlayRequest PlayOptionsModel::request() const
{
    PlayRequest request;
    request.item = m_copies[static_cast<size_t>(m_copy)];
    if (resumeHere())
        request.start = m_resume;
    // A negative index means as in the settings and leaves the choice unset. Audio index 1 gives
    // "es,spa", speed index 2 gives 1.25.
    if (m_audio >= 0)
        request.choices.audioLang = codesOf(m_audio);
    // Subtitles have three outcomes: a language also turns them on, off is an explicit false, and
    // as in the settings leaves both fields unset.
    if (m_subtitles >= 0) {
        request.choices.subLang = codesOf(m_subtitles);
        request.choices.subsOn = true;
    } else if (m_subtitles == kSubtitlesOff) {
        request.choices.subsOn = false;
    }
    if (m_speed >= 0)
        request.choices.speed = kSpeeds[static_cast<size_t>(m_speed)];
    return request;
}

QVariantMap PlayOptionsModel::requestMap() const
{
    const PlayRequest r = request();
    // An unset choice becomes a null value instead of a missing key, so the map has the same keys
    // for every request.
    auto orNull = [](const auto &value) { return value ? QVariant(*value) : QVariant::fromValue(nullptr); };
    return {{QStringLiteral("start"), r.start ? QVariant(qlonglong(r.start->count())) : QVariant::fromValue(nullptr)},
            {QStringLiteral("copy"), m_copy},
            {QStringLiteral("audioLang"), orNull(r.choices.audioLang)},
            {QStringLiteral("subLang"), orNull(r.choices.subLang)},
            {QStringLiteral("subsOn"), orNull(r.choices.subsOn)},
            {QStringLiteral("speed"), orNull(r.choices.speed)}};
}

void PlayOptionsModel::setFromResume(bool on)
{
    m_fromResume = on;
    Q_EMIT changed();
}

void PlayOptionsModel::pickCopy(int index)
{
    // An index outside the list is ignored and the current copy stays, while the other pick
    // methods clamp: pickSpeed(9) ends at index 4, which is 2.0.
    if (index < 0 || index >= static_cast<int>(m_copies.size()))
        return;
    m_copy = index;
    Q_EMIT changed();
}

void PlayOptionsModel::pickAudio(int index)
{
    m_audio = std::clamp(index, int(kAsInSettings), int(kLanguages.size()) - 1);
    Q_EMIT changed();
}

void PlayOptionsModel::pickSubtitles(int index)
{
    m_subtitles = std::clamp(index, int(kSubtitlesAsInSettings), int(kLanguages.size()) - 1);
    Q_EMIT changed();
}

void PlayOptionsModel::pickSpeed(int index)
{
    m_speed = std::clamp(index, int(kAsInSettings), int(kSpeeds.size()) - 1);
    Q_EMIT changed();
}

QCoro::Task<std::optional<PlayRequest>> showPlayOptions(QQuickItem *context, MediaItemPtr item,
                                                        std::optional<std::chrono::milliseconds> resume,
                                                        MediaList others, SettingsState *settings)
{
    auto owned = std::make_unique<PlayOptionsModel>(std::move(item), resume, std::move(others),
                                                    settings ? settings->speed() : 1.0);
    // Taken before the model is moved into the popup, as the map and the lambda below still need
    // it.
    PlayOptionsModel *model = owned.get();
    // The request is read before the popup (and the model with it) goes.
    auto request = std::make_shared<std::optional<PlayRequest>>();
    QVariantMap properties{{QStringLiteral("options"), QVariant::fromValue(model)}};
    auto keep = [request, model] { *request = model->request(); };
    // The model is also the context object, so the connection ends with it and the lambda can't
    // run on a deleted model.
    QObject::connect(model, &PlayOptionsModel::changed, model, keep);
    // Taken once at the start too: without it, confirming an untouched dialog would return
    // nothing, since changed was not emitted.
    keep();
    const QVariant answer =
        co_await openPopup(context, Popup::Kind::PlayOptions, std::move(properties), std::move(owned));
    // Leaving the dialog gives an answer that is not true, and the stored request is then
    // discarded.
    if (!answer.toBool())
        co_return std::nullopt;
    co_return *request;
}

} // namespace brintle
