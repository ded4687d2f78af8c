#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace brintle {

// A slash command of the console home layout.
struct ConsoleCommand {
    QString command; // "/live"
    QString description;
    std::optional<int> tab; // the shell tab it opens; none for the personal lists

    bool operator==(const ConsoleCommand &) const = default;
};

// The nine commands in their order.
[[nodiscard]] const std::vector<ConsoleCommand> &consoleCommands();

// The commands starting with the first word of the input, in table order; empty when the
// input does not start with "/".
[[nodiscard]] std::vector<ConsoleCommand> matchCommands(QStringView input);

// The command equal to the first word, else the only match; none when ambiguous or unknown.
[[nodiscard]] std::optional<ConsoleCommand> exactCommand(QStringView input);

} // namespace brintle
