// The keychain store against a real gnome-keyring on a private D-Bus session. A process keeps its
// first session bus for its whole life, so each step runs in a child process of this same test
// program on the bus the parent set up; a new child is also a real restart of the store.
#include "platform/keychain_key_store.h"

#include "support/dbus_session.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

constexpr const char *kStepVariable = "BRINTLE_KEYCHAIN_STEP";
constexpr const char *kService = "brintle-test";

// Runs one step in a child and answers what it printed.
QStringList runChild(const test::PrivateDbusSession &session, const QStringList &step, int timeoutMs = 20000)
{
    QProcess child;
    QProcessEnvironment env = session.environment();
    env.insert(QString::fromLatin1(kStepVariable), step.join(QChar(0x1f)));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KeychainChild.Step"});
    EXPECT_TRUE(child.waitForFinished(timeoutMs)) << step.join(' ').toStdString();
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    QStringList answers;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("answer:"))
            answers.append(QString::fromUtf8(line.mid(7)));
    return answers;
}

void answer(const QString &text)
{
    std::cout << "answer:" << text.toStdString() << '\n' << std::flush;
}

QString describe(const std::optional<QString> &value)
{
    return value ? "value=" + *value : QStringLiteral("none");
}

// The steps a child can run, printed one answer per line.
void runStep(const QStringList &step)
{
    const QString what = step.value(0);
    if (what == "hold-name") {
        // Owns the Secret Service name and then never serves a call: the event loop never runs.
        QDBusConnection bus = QDBusConnection::sessionBus();
        QObject silent;
        bus.registerObject("/org/freedesktop/secrets", &silent, QDBusConnection::ExportAllContents);
        answer(bus.registerService("org.freedesktop.secrets") ? "holding" : "not-holding");
        std::this_thread::sleep_for(30s);
        return;
    }
    const auto giveUpAfter = std::chrono::milliseconds(step.value(1).toInt());
    KeychainKeyStore store(kService, giveUpAfter.count() > 0 ? giveUpAfter : KeychainKeyStore::kGiveUpAfter);
    if (what == "write") {
        answer(QCoro::waitFor(store.write(step.value(2), step.value(3))) ? "written" : "not-written");
    } else if (what == "remove") {
        answer(QCoro::waitFor(store.remove(step.value(2))) ? "removed" : "not-removed");
    } else if (what == "read") {
        answer(describe(QCoro::waitFor(store.read(step.value(2)))));
    } else if (what == "timed") {
        // Reads twice and writes once, timing each, then tells whether the store is still available.
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer clock;
            clock.start();
            const auto value = QCoro::waitFor(store.read(step.value(2)));
            answer(describe(value) + " ms=" + QString::number(clock.elapsed()));
        }
        QElapsedTimer clock;
        clock.start();
        const bool written = QCoro::waitFor(store.write(step.value(2), "secret"));
        answer(QString(written ? "written" : "not-written") + " ms=" + QString::number(clock.elapsed()));
        answer(store.isAvailable() ? "available" : "unavailable");
    }
}

qint64 millisOf(const QString &answerText)
{
    return answerText.section(" ms=", 1).toLongLong();
}

TEST(KeychainChild, Step)
{
    const QString step = qEnvironmentVariable(kStepVariable);
    if (step.isEmpty())
        GTEST_SKIP() << "runs only as a child of the tests below";
    runStep(step.split(QChar(0x1f)));
}

TEST(KeychainKeyStoreTest, SecretSurvivesARestartOfTheStoreInARealKeyring)
{
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    ASSERT_TRUE(session.startKeyring()) << session.error().toStdString();

    const QString secret = QStringLiteral("p@ss wörd \U0001F511");
    EXPECT_EQ(runChild(session, {"read", "0", "osPass"}), QStringList{"none"});
    EXPECT_EQ(runChild(session, {"write", "0", "osPass", secret}), QStringList{"written"});
    EXPECT_EQ(runChild(session, {"write", "0", "pass:Home", "other"}), QStringList{"written"});
    EXPECT_EQ(runChild(session, {"read", "0", "osPass"}), QStringList{"value=" + secret});
    EXPECT_EQ(runChild(session, {"write", "0", "osPass", "changed"}), QStringList{"written"});
    EXPECT_EQ(runChild(session, {"read", "0", "osPass"}), QStringList{"value=changed"});
    EXPECT_EQ(runChild(session, {"remove", "0", "osPass"}), QStringList{"removed"});
    EXPECT_EQ(runChild(session, {"read", "0", "osPass"}), QStringList{"none"});
    EXPECT_EQ(runChild(session, {"read", "0", "pass:Home"}), QStringList{"value=other"});
    // Removing what is not there is not a failure: nothing is left under the key.
    EXPECT_EQ(runChild(session, {"remove", "0", "osPass"}), QStringList{"removed"});
}

TEST(KeychainKeyStoreTest, WithoutASecretServiceTheFirstReadGivesUpAndTheRestAnswerAtOnce)
{
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();

    // The real give-up time: the first access must end within it.
    const QStringList answers = runChild(session, {"timed", "0", "osPass"});
    ASSERT_EQ(answers.size(), 4) << answers.join('|').toStdString();
    EXPECT_TRUE(answers[0].startsWith("none ")) << answers[0].toStdString();
    EXPECT_LT(millisOf(answers[0]), 5000 + 500);
    EXPECT_TRUE(answers[1].startsWith("none ")) << answers[1].toStdString();
    EXPECT_LT(millisOf(answers[1]), 50);
    EXPECT_TRUE(answers[2].startsWith("not-written ")) << answers[2].toStdString();
    EXPECT_LT(millisOf(answers[2]), 50);
    EXPECT_EQ(answers[3], "unavailable");
}

TEST(KeychainKeyStoreTest, AKeychainThatNeverAnswersIsGivenUpAfterTheLimit)
{
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    QProcess holder;
    QProcessEnvironment env = session.environment();
    env.insert(QString::fromLatin1(kStepVariable), "hold-name");
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KeychainChild.Step"});
    ASSERT_TRUE(session.waitForName("org.freedesktop.secrets"));

    const QStringList answers = runChild(session, {"timed", "400", "osPass"});
    holder.kill();
    holder.waitForFinished(3000);
    ASSERT_EQ(answers.size(), 4) << answers.join('|').toStdString();
    EXPECT_TRUE(answers[0].startsWith("none ")) << answers[0].toStdString();
    EXPECT_GE(millisOf(answers[0]), 400);
    EXPECT_LT(millisOf(answers[0]), 3000);
    EXPECT_LT(millisOf(answers[1]), 50);
    EXPECT_EQ(answers[3], "unavailable");
}

} // namespace
