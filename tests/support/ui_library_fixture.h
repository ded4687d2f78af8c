#pragma once

// A GoogleTest fixture for screen models over a real library: a test provider of its own (no
// guide), the UI layer's AppState with settings bound to it as the boot binds them, and no gap
// between navigations. The library is loaded on request, so a test can set a fault first.
// Header-only: the test that includes it links App and brintle_platform.

#include "engine_states.h"
#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/ui_app_state.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>

namespace brintle::test {

class UiLibraryFixture : public ::testing::Test
{
protected:
    // `configure` sees the provider's options before it starts (an account's days left, say).
    explicit UiLibraryFixture(testprovider::CatalogSpec catalog = {40, 60, 12, 5},
                              const std::function<void(testprovider::ServerOptions &)> &configure = {})
        : m_provider(providerOptions(std::move(catalog), configure))
    {}

    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        NavGuard::reset();
        NavGuard::setGap(std::chrono::milliseconds(0));
        awaitTask(m_settings.init());
        m_ui.state().bindSettings(&m_settings);
    }
    void TearDown() override { NavGuard::reset(); }

    AppState &state() { return m_ui.state(); }
    // What a window's pages read: this state and settings, playing through `playback` when given.
    EngineStates states(Playback *playback = nullptr)
    {
        return {.app = &state(), .settings = &m_settings, .playback = playback};
    }
    void load() { awaitTask(m_ui.load(m_provider)); }
    // The active source again, as a refresh from the settings loads it.
    void reload()
    {
        const Source source{QStringLiteral("TV"), SourceType::xtream, m_provider.baseUrl(), m_provider.user(),
                            m_provider.pass()};
        awaitTask(m_ui.state().activate(source));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_ui.state().library().loading(); }, 20000));
    }

    InProcessProvider m_provider;
    UiAppState m_ui;
    SettingsState m_settings{m_ui.prefsHandle(), m_ui.keysHandle()};

private:
    static testprovider::ServerOptions
    providerOptions(testprovider::CatalogSpec catalog,
                    const std::function<void(testprovider::ServerOptions &)> &configure)
    {
        testprovider::ServerOptions out;
        out.catalog = std::move(catalog);
        out.guideChannels = 0;
        if (configure)
            configure(out);
        return out;
    }
};

} // namespace brintle::test
