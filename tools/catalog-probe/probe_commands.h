#pragma once

#include <QStringList>

// Each subcommand takes the arguments after its name and returns the exit code.
int probeXmltv(const QStringList &args);

// Ends the process once the report is out. A parsed catalog or guide is hundreds of thousands of
// small blocks, and freeing them one by one only delays the exit.
[[noreturn]] void exitLeavingMemory(int code);
