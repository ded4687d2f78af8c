/*
 * Gives the screens under test real state, and lets a test check what their actions did.
 * StatesFixture builds the settings, app state, navigator and playback and provides them to the
 * engine in classBegin. Of the fixtures on top of it, LibraryFixture loads its provider inside the
 * constructor, while GuideGridFixture waits for a call to load. SetupFixture holds an app state
 * without providing it, and the start-up and crash fixtures make the models of their screens.
 */
#include "screen_fixtures.h"

#include "engine_states.h"
#include "screens/guide/guide_grid.h"
#include "services/diagnostics/detach.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>

using namespace brintle;

StartupErrorFixture::StartupErrorFixture(QObject *parent) : QObject(parent)
{
    // Stores four preferences and puts an unrelated file beside them, so a test can tell clearing
    // the preferences from emptying the whole folder.
    m_store = std::make_unique<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    m_store->open();
    m_store->setString(QStringLiteral("layout"), QStringLiteral("glass"));
    m_store->setStringList(QStringLiteral("sources"), {QStringLiteral("{\"name\":\"Home\"}")});
    m_store->setInt(QStringLiteral("accentColor"), 0xFF00FF00);
    m_store->setString(QStringLiteral("profiles"), QStringLiteral("[{\"id\":\"p1\"}]"));
    m_store->flush();
    QFile other(m_dir.filePath(QStringLiteral("catalog.cache")));
    if (other.open(QIODevice::WriteOnly))
        other.write("cached catalog");
}

QObject *StartupErrorFixture::make(const QString &details)
{
    auto retry = [this] {
        ++m_retries;
        // Taken before the signal, so a handler of retried already reads the new count. It shows
        // whether the preferences were cleared before the retry or were still there.
        m_keysAtRetry = int(m_store->keys().size());
        Q_EMIT retried();
    };
    auto clear = [this] { clearPreferences(*m_store); };
    // The fixture is the parent because both callbacks use it; a parent also keeps the QML engine
    // from garbage-collecting an object returned by an invokable.
    return new StartupError(details, retry, clear, this);
}

QStringList StartupErrorFixture::storedKeys() const
{
    return m_store->keys();
}

bool StartupErrorFixture::savedOnDisk(const QString &key)
{
    m_store->flush();
    // A second store reads the file anew, so the answer comes from the disk and not from what
    // m_store holds in memory.
    JsonPreferencesStore reread(m_store->filePath());
    reread.open();
    return reread.contains(key);
}

bool StartupErrorFixture::otherFileKept() const
{
    return QFile::exists(m_dir.filePath(QStringLiteral("catalog.cache")));
}

QString StartupErrorFixture::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

QObject *CrashNoticeFixture::make(int lines, const QString &step, const QString &fallback, bool decoderWasSoftware)
{
    QString text;
    for (int i = 1; i < lines; ++i)
        text += QStringLiteral("[12:00:%1] line %2\n").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
    text += QStringLiteral("[12:01:00] step %1\n").arg(step);
    return new CrashNotice(CrashReport(text), fallback.isEmpty() ? std::nullopt : std::optional(fallback),
                           decoderWasSoftware, this);
}

// Members are built in their declared order and destroyed in reverse. The settings take their
// stores from m_ui, and the navigator and playback get pointers to both, so those two must come
// first and go last.
StatesFixture::StatesFixture(std::unique_ptr<test::InProcessProvider> provider, QObject *parent)
    : QObject(parent),
      m_provider(std::move(provider)),
      m_ui(std::make_unique<test::UiAppState>()),
      m_settings(std::make_unique<SettingsState>(m_ui->prefsHandle(), m_ui->keysHandle())),
      m_navigator(std::make_unique<Navigator>(RouteEnv::of(m_settings.get(), &m_ui->state()))),
      m_playback(std::make_unique<Playback>(EngineFactory{}, m_settings.get(), &m_ui->state()))
{
    QCoro::waitFor(m_settings->init());
    // Bound only once init has finished, so the app state is given settings that are already
    // initialised.
    m_ui->state().bindSettings(m_settings.get());
}

StatesFixture::~StatesFixture() = default;

void StatesFixture::classBegin()
{
    // QML calls classBegin before it sets any property of the object, so bindings already find the
    // states. The constructor would be too early, as the object has no engine there.
    if (QQmlEngine *engine = qmlEngine(this))
        provideStates(*engine,
                      {.app = &m_ui->state(),
                       .settings = m_settings.get(),
                       .navigator = m_navigator.get(),
                       .playback = m_playback.get()});
}

AppState *StatesFixture::app() const
{
    return &m_ui->state();
}

QString StatesFixture::set(const QString &key, const QVariant &value)
{
    return m_settings->trySet(key, value);
}

LibraryFixture::LibraryFixture(QObject *parent) : StatesFixture(std::make_unique<test::InProcessProvider>(), parent)
{
    // Blocks until the load ends, so a test case starts with the library in place. If the provider
    // did not start, nothing is loaded.
    if (provider().started())
        QCoro::waitFor(ui().load(provider()));
}

void LibraryFixture::playFirstFilm()
{
    const CatalogPtr &shown = ui().state().views().shown();
    if (!shown->movies->empty())
        ui().state().markWatched(shown->movies->front());
}

void LibraryFixture::saveFilms(int count)
{
    const MediaList &films = *ui().state().views().shown()->movies;
    // A count above the number of films stops at the last one; zero or less saves nothing.
    for (int i = 0; i < count && i < static_cast<int>(films.size()); ++i)
        ui().state().toggleFavorite(*films[static_cast<std::size_t>(i)]);
}

SetupFixture::SetupFixture(QObject *parent) : QObject(parent), m_ui(std::make_unique<test::UiAppState>())
{
    QCoro::waitFor(m_ui->state().init());
}

SetupFixture::~SetupFixture() = default;

AppState *SetupFixture::app() const
{
    return &m_ui->state();
}

QString SetupFixture::saved(const QString &name) const
{
    // The first source with the name wins. All three parts are joined even when empty, so a source
    // without a user ends in a space.
    for (const Source &source : m_ui->stateConst().sourceBook().sources())
        if (source.name == name)
            return QStringList{sourceTypeName(source.type), source.url, source.user}.join(QLatin1Char(' '));
    return {};
}

namespace {

testprovider::ServerOptions guideProvider()
{
    testprovider::ServerOptions options;
    options.catalog = {40, 2, 2, 5};
    return options;
}

} // namespace

GuideGridFixture::GuideGridFixture(QObject *parent)
    : StatesFixture(std::make_unique<test::InProcessProvider>(guideProvider()), parent)
{}

QVariantList GuideGridFixture::channels() const
{
    QVariantList out;
    const CatalogPtr &shown = ui().state().views().shown();
    // A binding may read the channels before load has brought a catalog in; it gets an empty list
    // then.
    if (!shown || !shown->live)
        return out;
    for (const MediaItemPtr &item : *shown->live)
        out.append(QVariant::fromValue(item));
    return out;
}

void GuideGridFixture::load()
{
    // The two raw pointers lead to objects the fixture owns, so self is checked after each wait
    // before they are used again.
    auto run = [](QPointer<GuideGridFixture> self, test::UiAppState *ui,
                  const test::InProcessProvider *provider) -> QCoro::Task<> {
        auto loading = ui->load(*provider);
        co_await std::move(loading);
        if (!self)
            co_return;
        auto guide = ui->state().loadGuide();
        co_await std::move(guide);
        if (!self)
            co_return;
        // Asks the guide book instead of assuming success: loaded can stay false after a load, yet
        // the signal still goes out and channels is read again.
        self->m_loaded = ui->state().guideBook().loaded();
        Q_EMIT self->loadedChanged();
    };
    detach(run(this, &ui(), &provider()), QStringLiteral("guide fixture"));
}

bool GuideGridFixture::setFault(const QString &route, const QString &kind)
{
    return test::setFault(provider().server(), route.toStdString(), kind.toStdString());
}

void GuideGridFixture::stopClock(QObject *gridModel, int hour, int minute)
{
    if (auto *model = qobject_cast<GuideGridModel *>(gridModel)) {
        // The moment is fixed once, here, so the grid's clock keeps giving the same date and time
        // even if the test runs past midnight. An object that is not a grid model is ignored.
        QDateTime at(QDate::currentDate(), QTime(hour, minute));
        model->setClock([at = std::move(at)] { return at; });
    }
}

QString GuideGridFixture::channelName(const QVariant &channel)
{
    const auto item = channel.value<MediaItemPtr>();
    return item ? item->name : QString();
}
