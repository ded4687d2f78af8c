#include "state/source_secrets.h"

#include "services/diagnostics/detach.h"
#include "support/fake_secure_key_store.h"

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <memory>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Saving a password is not waited for: the state that started it may be gone before the
// keychain answers, and the save still completes.
TEST(SourceSecretsTest, AWriteNobodyWaitsForOutlivesItsOwner)
{
    auto keys = std::make_shared<test::FakeSecureKeyStore>();
    keys->delay = 20ms;
    auto secrets = std::make_unique<SourceSecrets>(keys);
    detach(secrets->write(QStringLiteral("Home"), QStringLiteral("secret"), QStringLiteral("example.org")),
           QStringLiteral("saving a password"));
    detach(secrets->read(QStringLiteral("Home"), QStringLiteral("example.org")), QStringLiteral("reading"));
    secrets.reset();

    ASSERT_TRUE(QTest::qWaitFor([&] { return keys->entries.contains(QStringLiteral("passHost:Home")); }, 5000));
    EXPECT_EQ(keys->entries.value(QStringLiteral("pass:Home")), QStringLiteral("secret"));
    EXPECT_EQ(keys->entries.value(QStringLiteral("passHost:Home")), QStringLiteral("example.org"));
}

} // namespace
