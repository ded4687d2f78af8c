#pragma once

#include <QStringList>

// Each subcommand takes the arguments after its name and returns the exit code.
int probeXmltv(const QStringList &args);
