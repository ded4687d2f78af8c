#include "widget_fixtures.h"

#include "support/scripted_voice_input.h"
#include "widgets/voice_search.h"

#include "services/diagnostics/detach.h"
#include "widgets/channel_filter_bar.h"
#include "widgets/filter_sheet_model.h"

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
        self->m_loaded = self->appState()->shown()->live->size() > 0;
        Q_EMIT self->loadedChanged();
    };
    detach(run(this, &m_ui, &m_provider), QStringLiteral("test library"));
}

void FilterStateFixture::reset()
{
    for (const char *list : {"movie", "series", "anime"})
        appState()->setVodFilter(QString::fromLatin1(list), VodFilter::empty());
    appState()->setChannelFilter(ChannelFilter::empty());
    m_changes = 0;
    Q_EMIT changesChanged();
}

QString FilterStateFixture::channelText() const
{
    return m_ui.stateConst().channelFilter().text();
}

QString FilterStateFixture::vodText(const QString &list) const
{
    return m_ui.stateConst().vodFilter(list).text();
}

bool FilterStateFixture::channelFilterEmpty() const
{
    return m_ui.stateConst().channelFilter() == ChannelFilter::empty();
}

bool FilterStateFixture::vodFilterEmpty(const QString &list) const
{
    return m_ui.stateConst().vodFilter(list) == VodFilter::empty();
}

int FilterStateFixture::channelCountries() const
{
    return static_cast<int>(m_ui.stateConst().channelFilter().countries().size());
}

int FilterStateFixture::shownChannels()
{
    return static_cast<int>(appState()->filterChannels(appState()->shown()->live)->size());
}

void FilterStateFixture::chooseFirstCountry()
{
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
        if (self)
            self->m_sheetClosed = true;
    };
    detach(run(this, context, appState()), QStringLiteral("channel sheet in a test"));
}

VoiceScriptFixture::VoiceScriptFixture(QObject *parent)
    : QObject(parent), m_script(std::make_shared<brintle::test::Script>()), m_saved(brintle::makeVoiceInput)
{
    brintle::makeVoiceInput = [this] {
        ++m_starts;
        Q_EMIT startsChanged();
        return std::unique_ptr<brintle::VoiceInput>(std::make_unique<brintle::test::ScriptedInput>(m_script));
    };
}

VoiceScriptFixture::~VoiceScriptFixture()
{
    brintle::makeVoiceInput = m_saved;
}

void VoiceScriptFixture::say(const QString &words, bool final)
{
    if (m_script->onResult)
        m_script->say(words, final);
}
