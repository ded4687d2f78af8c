/*
 * Runs a program as a child process, blocks until it ends or the limit passes, and collects its
 * exit code and both output streams.
 */
#include "program_run.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace brintle::test {

QString builtProgram(const QString &name)
{
    return QStringLiteral(BRINTLE_BINARY_DIR "/bin/") + name;
}

ProgramRun runProgram(const QString &program, const QStringList &arguments, std::chrono::milliseconds limit)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun run;
    run.finished = process.waitForFinished(int(limit.count()));
    EXPECT_TRUE(run.finished) << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                              << process.errorString().toStdString();
    // The second wait reaps the killed child before QProcess is destroyed. The caller gets
    // exitCode -1 and no output.
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // After a crash QProcess has no meaningful exit code, so finished is true but exitCode is -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace brintle::test
