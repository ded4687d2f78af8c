/*
 * Drives the setup pages: the current step with its texts, and lists of choices that each stand
 * for one setting. A pick travels in a circle: pick() writes the value to SettingsState, whose
 * changed signal runs refresh(), and that finds the selected row from the stored value. The
 * selection therefore also follows changes made elsewhere. OnboardingModel owns the four choice
 * lists, passes its settings on to them, and moves the step within its bounds until next() or
 * skip() emits finished().
 */
#include "screens/onboarding/onboarding_screen.h"

#include "l10n/l10n.h"
#include "models/preferred_languages.h"
#include "state/setting_values.h"
#include "state/settings_state.h"

#include <QVariantMap>

#include <array>

namespace brintle {

namespace {

using Options = OnboardingChoices::Options;

QVariant text(const char *value)
{
    return QString::fromUtf8(value);
}

// Offers the first kOnboardingLanguages entries of the shared table, which must hold at least that
// many. The codes become the saved value and the label what the user reads.
Options onboardingLanguages()
{
    Options options;
    for (int i = 0; i < kOnboardingLanguages; ++i)
        options.emplace_back(text(kPreferredLanguages[std::size_t(i)].codes),
                             QString::fromUtf8(kPreferredLanguages[std::size_t(i)].label));
    return options;
}

// The icon is a name for the page to look up and stays as it is; the title and text are English
// sources that are translated here, on each read.
QVariantMap point(const char *icon, const char *title, const char *text)
{
    return {{QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("title"), brintle::tr(QString::fromUtf8(title))},
            {QStringLiteral("text"), brintle::tr(QString::fromUtf8(text))}};
}

} // namespace

OnboardingChoices::OnboardingChoices(QString key, Options options, QObject *parent)
    : QAbstractListModel(parent), m_key(std::move(key)), m_options(std::move(options))
{
    // Labels are kept in English and translated in data(), so a new language only has to announce
    // the label role. Without options there is no first or last row to announce, hence the test.
    connect(L10n::instance(), &L10n::changed, this, [this] {
        if (!m_options.empty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {LabelRole});
    });
}

void OnboardingChoices::setSettings(SettingsState *settings)
{
    // Drops each connection from the old settings to this model; the one to L10n has another
    // sender and stays.
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (m_settings)
        connect(m_settings, &SettingsState::changed, this, &OnboardingChoices::refresh);
    // Runs without settings too, which clears the selection.
    refresh();
}

int OnboardingChoices::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index, and a row has no children.
    return parent.isValid() ? 0 : int(m_options.size());
}

QVariant OnboardingChoices::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, foreign and out-of-range indexes, so the option lookup below stays
    // within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case LabelRole:
        return brintle::tr(m_options[std::size_t(index.row())].second);
    case SelectedRole:
        return index.row() == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> OnboardingChoices::roleNames() const
{
    // QML delegates bind to these names, so renaming one here means renaming it there.
    return {{LabelRole, "caption"}, {SelectedRole, "selected"}};
}

void OnboardingChoices::pick(int row)
{
    if (!m_settings || row < 0 || row >= rowCount())
        return;
    // m_selected is not touched here: the mark moves when the settings announce the change and
    // refresh() reads the value back.
    m_settings->set(m_key, m_options[std::size_t(row)].first);
}

QString OnboardingChoices::labelAt(int row) const
{
    // Gives the English source text, unlike data(), and an empty one for a row out of range.
    return row >= 0 && row < rowCount() ? m_options[std::size_t(row)].second : QString();
}

void OnboardingChoices::refresh()
{
    // Stays -1 when there are no settings or the stored value matches no option; then no row is
    // marked. The first match wins.
    int selected = -1;
    if (m_settings) {
        const QVariant current = m_settings->value(m_key);
        for (std::size_t row = 0; row < m_options.size(); ++row) {
            const QVariant &value = m_options[row].first;
            if (sameSettingValue(current, value)) {
                selected = int(row);
                break;
            }
        }
    }
    if (selected == m_selected)
        return;
    const int before = m_selected;
    // Set before the signals, because a view may call data() while it handles them.
    m_selected = selected;
    // Going from row 1 to row 2 announces both; going from -1 to row 2 announces row 2 alone.
    for (const int row : {before, selected})
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {SelectedRole});
    Q_EMIT selectedRowChanged();
}

// Each list pairs a setting's key with the values to save and their English labels. The TV widths
// run against their labels: 1120 is Larger and 1600 is Smallest, so a new width belongs in number
// order with its label chosen to match.
OnboardingModel::OnboardingModel(QObject *parent)
    : QObject(parent),
      m_tvModes(QStringLiteral("tvMode"),
                {{text("auto"), QStringLiteral("Automatic")},
                 {text("on"), QStringLiteral("TV")},
                 {text("off"), QStringLiteral("Phone or computer")}}),
      m_textSizes(QStringLiteral("uiScale"),
                  {{0.85, QStringLiteral("Small")},
                   {1.0, QStringLiteral("Normal")},
                   {1.15, QStringLiteral("Large")},
                   {1.3, QStringLiteral("Extra large")}}),
      m_tvWidths(QStringLiteral("tvWidth"),
                 {{1120, QStringLiteral("Larger")},
                  {1280, QStringLiteral("Standard")},
                  {1440, QStringLiteral("Smaller")},
                  {1600, QStringLiteral("Smallest")}}),
      m_audioLanguages(QStringLiteral("audioLang"), onboardingLanguages())
{
    connect(L10n::instance(), &L10n::changed, this, &OnboardingModel::textsChanged);
}

void OnboardingModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (m_settings) {
        connect(m_settings, &SettingsState::changed, this, &OnboardingModel::settingsValuesChanged);
        // The device line and the TV-only row follow TV mode.
        connect(m_settings, &SettingsState::changed, this, &OnboardingModel::textsChanged);
    }
    // The choice lists get the new settings, or none, before the signals below, so a binding that
    // reads a selected row then finds it up to date.
    for (OnboardingChoices *choices : {&m_tvModes, &m_textSizes, &m_tvWidths, &m_audioLanguages})
        choices->setSettings(m_settings);
    Q_EMIT settingsChanged();
    Q_EMIT settingsValuesChanged();
    Q_EMIT textsChanged();
}

void OnboardingModel::setRevisit(bool revisit)
{
    if (revisit == m_revisit)
        return;
    m_revisit = revisit;
    Q_EMIT revisitChanged();
    Q_EMIT textsChanged();
}

QString OnboardingModel::stepText() const
{
    return brintle::trf(
        QStringLiteral("Step {n} of {total}"),
        {{QStringLiteral("n"), QString::number(m_step + 1)}, {QStringLiteral("total"), QString::number(kSteps)}});
}

QString OnboardingModel::title() const
{
    // Indexed by the step, which next() and back() keep between 0 and kSteps - 1. The order has to
    // match the cases in intro().
    static const std::array<const char *, kSteps> titles = {"Welcome", "Your screen", "Pick a look", "Playback",
                                                            "Connect your provider"};
    return brintle::tr(QString::fromUtf8(titles[std::size_t(m_step)]));
}

QString OnboardingModel::intro() const
{
    switch (m_step) {
    case 0:
        return brintle::tr(
            QStringLiteral("Brintle plays video from a provider you already have. It does not supply any "
                           "channels, movies or subscriptions itself."));
    case 1:
        // Asks what the device is, while tv() asks whether TV mode is on. Without settings the
        // second text is used.
        return m_settings && m_settings->deviceIsTv()
            ? brintle::tr(QStringLiteral("This device looks like a TV."))
            : brintle::tr(QStringLiteral("This device looks like a phone, tablet or computer."));
    case 2:
        return brintle::tr(QStringLiteral("Choose how Brintle is laid out. The colors change right away."));
    case 3:
        return brintle::tr(QStringLiteral("A few playback defaults."));
    // The last step. On a revisit the provider is already there, so the text closes the tour
    // instead of asking for one.
    default:
        return m_revisit
            ? brintle::tr(QStringLiteral("You are all set. Your provider and everything else stay as they are."))
            : brintle::tr(QStringLiteral("Last step: add your provider. Have one of these ready:"));
    }
}

QVariantList OnboardingModel::points() const
{
    if (m_step == 0)
        return {
            point("dns", "Bring your own provider",
                  "An Xtream login (server, username, password) or an M3U playlist link."),
            point("tune", "Set it up your way", "A couple of quick choices about your screen and how the app looks."),
            point("restore", "Change anything later", "Everything here lives in Settings. Skip setup if you like.")};
    // The list of what to have ready belongs to a first setup; a revisit shows no points on the
    // last step, like the steps in the middle.
    if (m_step == kSteps - 1 && !m_revisit)
        return {point("badge", "Xtream login", "Server address, username and password, as your provider gave them."),
                point("link", "M3U link", "A playlist address. Links that contain a username and password work too."),
                point("smartphone", "No typing on a TV",
                      "The next screen can show a QR code so you can enter the details from your phone."),
                point("public", "No provider yet?",
                      "The next screen also lets you browse free public channels, or try the demo.")};
    return {};
}

QString OnboardingModel::nextText() const
{
    if (m_step < kSteps - 1)
        return brintle::tr(QStringLiteral("Next"));
    return m_revisit ? brintle::tr(QStringLiteral("Done")) : brintle::tr(QStringLiteral("Connect my provider"));
}

bool OnboardingModel::tv() const
{
    return m_settings && m_settings->isTv();
}

bool OnboardingModel::subsOn() const
{
    return m_settings && m_settings->subsOn();
}

void OnboardingModel::next()
{
    // The step stays where it is at the end, so a further call emits finished() again.
    if (m_step >= kSteps - 1) {
        Q_EMIT finished();
        return;
    }
    ++m_step;
    Q_EMIT stepChanged();
    Q_EMIT textsChanged();
}

void OnboardingModel::back()
{
    // On the first step this does nothing; it does not leave the setup.
    if (m_step == 0)
        return;
    --m_step;
    Q_EMIT stepChanged();
    Q_EMIT textsChanged();
}

void OnboardingModel::skip()
{
    // The same signal as finishing the last step, so a listener cannot tell the two apart.
    Q_EMIT finished();
}

void OnboardingModel::setSubsOn(bool on)
{
    if (m_settings)
        m_settings->set(QStringLiteral("subsOn"), on);
}

} // namespace brintle
