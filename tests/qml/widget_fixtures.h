#pragma once

#include "services/voice/voice_input.h"
#include "state/app_state.h"
#include "support/test_provider.h"
#include "support/ui_app_state.h"

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A real AppState with the library of a test provider on 127.0.0.1, for the filter bars and
// sheets, and what a test reads of its filters.
class FilterStateFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *appState READ appState CONSTANT FINAL)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)
    // Announcements of the state since the last reset.
    Q_PROPERTY(int changes READ changes NOTIFY changesChanged FINAL)

public:
    explicit FilterStateFixture(QObject *parent = nullptr);
    ~FilterStateFixture() override;

    [[nodiscard]] brintle::AppState *appState() { return &m_ui.state(); }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] int changes() const { return m_changes; }

    // Starts loading the provider's library; `loaded` turns true when it is in.
    Q_INVOKABLE void load();
    // Every filter back to the empty one, and the count of announcements to zero.
    Q_INVOKABLE void reset();
    Q_INVOKABLE [[nodiscard]] QString channelText() const;
    Q_INVOKABLE [[nodiscard]] QString vodText(const QString &list) const;
    Q_INVOKABLE [[nodiscard]] bool channelFilterEmpty() const;
    Q_INVOKABLE [[nodiscard]] bool vodFilterEmpty(const QString &list) const;
    Q_INVOKABLE [[nodiscard]] int channelCountries() const;
    Q_INVOKABLE [[nodiscard]] int shownChannels();
    // Puts the live filter in force with a country and the A-to-Z order.
    Q_INVOKABLE void chooseFirstCountry();
    // Opens the channel sheet the way a screen's code does; the sheet's end sets sheetClosed.
    Q_INVOKABLE void openChannelSheet(QQuickItem *context);
    Q_INVOKABLE [[nodiscard]] bool sheetClosed() const { return m_sheetClosed; }

Q_SIGNALS:
    void loadedChanged();
    void changesChanged();

private:
    brintle::test::InProcessProvider m_provider;
    brintle::test::UiAppState m_ui;
    bool m_loaded = false;
    bool m_sheetClosed = false;
    int m_changes = 0;
};

// Opens "Play options" the way the details screen will, and keeps what it answered.
class PlayOptionsFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged FINAL)
    // The request as plain values (see PlayOptionsModel::requestMap), or empty when dismissed.
    Q_PROPERTY(QVariantMap answer READ answer NOTIFY finishedChanged FINAL)

public:
    explicit PlayOptionsFixture(QObject *parent = nullptr) : QObject(parent) {}

    // The title `name` with a resume position in seconds (below 0: none) and other copies by name.
    Q_INVOKABLE void ask(QQuickItem *context, const QString &name, int resumeSeconds, const QStringList &others);
    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] QVariantMap answer() const { return m_answer; }

Q_SIGNALS:
    void finishedChanged();

private:
    bool m_finished = false;
    QVariantMap m_answer;
};

namespace brintle::test {
struct Script;
}

// Puts a scripted voice input in place of the offline recogniser while it exists; the test
// speaks through it.
class VoiceScriptFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int starts READ starts NOTIFY startsChanged FINAL)

public:
    explicit VoiceScriptFixture(QObject *parent = nullptr);
    ~VoiceScriptFixture() override;

    [[nodiscard]] int starts() const { return m_starts; }
    Q_INVOKABLE void say(const QString &words, bool final);

Q_SIGNALS:
    void startsChanged();

private:
    std::shared_ptr<brintle::test::Script> m_script;
    std::function<std::unique_ptr<brintle::VoiceInput>()> m_saved;
    int m_starts = 0;
};
