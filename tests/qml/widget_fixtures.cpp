/*
 * Gives QML tests a loaded app state to filter, the answer of the play options and a voice input
 * they can script. What has to wait for the network or the user runs as a detached coroutine,
 * which holds its fixture through a QPointer and stops touching it once it is gone. Results are
 * stored in members first and announced afterwards, so a handler of the signal already reads the
 * new values.
 */
#include "widget_fixtures.h"

#include "support/scripted_voice_input.h"
#include "widgets/voice_search.h"

#include "services/diagnostics/detach.h"
#include "widgets/channel_filter_bar.h"
#include "widgets/filter_sheet_model.h"
#include "widgets/play_options.h"

#include <QPointer>

using namespace brintle;

namespace {

testprovider::ServerOptions provider()
{
    testprovider::ServerOptions options;
    options.catalog = {60, 40, 12, 5};
    return options;
}

} // namespace

FilterStateFixture::FilterStateFixture(QObject *parent) : QObject(parent), m_provider(provider())
{
    // Counting starts at construction, so announcements made during load() are included until
    // reset() zeroes the count.
    connect(&m_ui.state(), &AppState::changed, this, [this] {
        ++m_changes;
        Q_EMIT changesChanged();
    });
}

FilterStateFixture::~FilterStateFixture() = default;

void FilterStateFixture::load()
{
    auto run = [](QPointer<FilterStateFixture> self, test::UiAppState *ui,
                  const test::InProcessProvider *provider) -> QCoro::Task<> {
        auto loading = ui->load(*provider);
        co_await std::move(loading);
        if (!self)
            co_return;
        // Judged by the live list alone: a load that ends without channels still emits the signal
        // but leaves `loaded` false.
        self->m_loaded = self->appState()->views().shown()->live->size() > 0;
        Q_EMIT self->loadedChanged();
    };
    detach(run(this, &m_ui, &m_provider), QStringLiteral("test library"));
}

void FilterStateFixture::reset()
{
    // The filters go first because setting them can itself announce changes; zeroing the count
    // before them would leave those in it.
    for (const char *list : {"movie", "series", "anime"})
        appState()->setVodFilter(QString::fromLatin1(list), VodFilter::empty());
    appState()->setChannelFilter(ChannelFilter::empty());
    m_changes = 0;
    Q_EMIT changesChanged();
}

QString FilterStateFixture::channelText() const
{
    return m_ui.stateConst().views().channelFilter().text();
}

QString FilterStateFixture::vodText(const QString &list) const
{
    return m_ui.stateConst().views().vodFilter(list).text();
}

bool FilterStateFixture::channelFilterEmpty() const
{
    return m_ui.stateConst().views().channelFilter() == ChannelFilter::empty();
}

bool FilterStateFixture::vodFilterEmpty(const QString &list) const
{
    return m_ui.stateConst().views().vodFilter(list) == VodFilter::empty();
}

int FilterStateFixture::channelCountries() const
{
    return static_cast<int>(m_ui.stateConst().views().channelFilter().countries().size());
}

int FilterStateFixture::shownChannels()
{
    // Not const like the readers above, because it goes through appState(), which hands out a
    // mutable state.
    return static_cast<int>(appState()->views().filterChannels(appState()->views().shown()->live)->size());
}

void FilterStateFixture::chooseFirstCountry()
{
    // Works the sheet's model without showing a sheet. The model is local, so what outlasts this
    // call is what its choices put into the app state. Choices count from 0, so 1 is the second
    // entry of each section.
    FilterSheetModel sheet;
    sheet.setAppState(appState());
    sheet.choose(static_cast<int>(FilterSection::country), 1);
    sheet.choose(static_cast<int>(FilterSection::order), 1);
}

void FilterStateFixture::openChannelSheet(QQuickItem *context)
{
    m_sheetClosed = false;
    auto run = [](QPointer<FilterStateFixture> self, QQuickItem *context, AppState *state) -> QCoro::Task<> {
        auto showing = showChannelFilterSheet(context, state);
        co_await std::move(showing);
        // No signal goes with this flag, so a test has to poll sheetClosed() instead of binding to
        // it.
        if (self)
            self->m_sheetClosed = true;
    };
    detach(run(this, context, appState()), QStringLiteral("channel sheet in a test"));
}

VoiceScriptFixture::VoiceScriptFixture(QObject *parent)
    : QObject(parent), m_script(std::make_shared<brintle::test::Script>()), m_saved(brintle::makeVoiceInput)
{
    // Replaces the global factory, which the initialiser list has already saved. `starts` counts
    // the inputs created, and every one of them shares the same script, so say() reaches whichever
    // is listening. The lambda holds `this`, so it must not stay in place longer than the fixture.
    brintle::makeVoiceInput = [this] {
        ++m_starts;
        Q_EMIT startsChanged();
        return std::unique_ptr<brintle::VoiceInput>(std::make_unique<brintle::test::ScriptedInput>(m_script));
    };
}

VoiceScriptFixture::~VoiceScriptFixture()
{
    // Puts back what was found at construction. Two fixtures alive at once therefore have to go in
    // reverse order, or the factory of a destroyed one would be restored.
    brintle::makeVoiceInput = m_saved;
}

void VoiceScriptFixture::say(const QString &words, bool final)
{
    // Words said before anyone listens are dropped, not kept for later.
    if (m_script->onResult)
        m_script->say(words, final);
}

void PlayOptionsFixture::ask(QQuickItem *context, const QString &name, int resumeSeconds, const QStringList &others)
{
    m_finished = false;
    m_answer.clear();
    brintle::MediaItem item;
    item.id = QStringLiteral("1");
    item.kind = brintle::MediaKind::movie;
    item.name = name;
    brintle::MediaList copies;
    for (const QString &other : others) {
        brintle::MediaItem copy = item;
        // The title itself has id "1", so the copies are numbered from there on: the first gets 0
        // + 2 = "2", the second "3".
        copy.id = QString::number(copies.size() + 2);
        copy.name = other;
        copies.push_back(brintle::makeItem(copy));
    }
    const brintle::MediaItemPtr shown = brintle::makeItem(item);
    // Zero counts as a position of its own; only a negative number leaves this unset. 90 becomes
    // 90000 ms.
    std::optional<std::chrono::milliseconds> resume;
    if (resumeSeconds >= 0)
        resume = std::chrono::seconds(resumeSeconds);
    auto run = [](QPointer<PlayOptionsFixture> self, QQuickItem *context, brintle::MediaItemPtr shown,
                  std::optional<std::chrono::milliseconds> resume, brintle::MediaList copies) -> QCoro::Task<> {
        const std::optional<brintle::PlayRequest> request =
            co_await brintle::showPlayOptions(context, shown, resume, std::move(copies));
        if (!self)
            co_return;
        // When dismissed, the map stays empty as cleared at the start, and `finished` still turns
        // true, so a test can tell a dismissal from a dialog that is still open.
        if (request) {
            QVariantMap answer;
            // Matched by pointer and not by name, so a copy that has the same name as the title is
            // still told apart from it.
            answer.insert(QStringLiteral("item"),
                          request->item == shown ? QStringLiteral("shown") : request->item->name);
            // In milliseconds. An unset value, here and in the choices below, goes in as null, so
            // each key is present whenever there was a request.
            answer.insert(QStringLiteral("start"),
                          request->start ? QVariant(qlonglong(request->start->count())) : QVariant::fromValue(nullptr));
            const brintle::PlayChoices &c = request->choices;
            answer.insert(QStringLiteral("audioLang"),
                          c.audioLang ? QVariant(*c.audioLang) : QVariant::fromValue(nullptr));
            answer.insert(QStringLiteral("subLang"), c.subLang ? QVariant(*c.subLang) : QVariant::fromValue(nullptr));
            answer.insert(QStringLiteral("subsOn"), c.subsOn ? QVariant(*c.subsOn) : QVariant::fromValue(nullptr));
            answer.insert(QStringLiteral("speed"), c.speed ? QVariant(*c.speed) : QVariant::fromValue(nullptr));
            self->m_answer = answer;
        }
        self->m_finished = true;
        Q_EMIT self->finishedChanged();
    };
    brintle::detach(run(this, context, shown, resume, std::move(copies)), QStringLiteral("play options"));
}
