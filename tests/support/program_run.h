#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <string>

namespace brintle::test {

// How a program ended and what it printed.
struct ProgramRun {
    bool finished = false; // false: still running at the limit, and killed
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A program built with the tests, by name ("catalog-probe").
[[nodiscard]] QString builtProgram(const QString &name);

// Runs a program to its end. One still running after `limit` fails the test and is killed.
ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace brintle::test
