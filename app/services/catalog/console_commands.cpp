/*
 * Holds the fixed table of slash commands and resolves typed text against it. Input is cut down to
 * its first word in lower case; matchCommands keeps the commands that begin with it, and
 * exactCommand chooses one of those.
 */
#include "services/catalog/console_commands.h"

namespace brintle {

namespace {

QString firstWord(QStringView input)
{
    const QString s = input.trimmed().toString().toLower();
    qsizetype end = 0;
    while (end < s.size() && !s[end].isSpace())
        ++end;
    return s.left(end);
}

} // namespace

const std::vector<ConsoleCommand> &consoleCommands()
{
    static const std::vector<ConsoleCommand> commands = {
        {QStringLiteral("/live"), QStringLiteral("live channels"), 1},
        {QStringLiteral("/guide"), QStringLiteral("what is on"), 2},
        {QStringLiteral("/movies"), QStringLiteral("movies"), 3},
        {QStringLiteral("/series"), QStringLiteral("series"), 4},
        {QStringLiteral("/anime"), QStringLiteral("anime"), 7},
        {QStringLiteral("/search"), QStringLiteral("the full search screen"), 5},
        {QStringLiteral("/settings"), QStringLiteral("settings, sources and profiles"), 6},
        {QStringLiteral("/list"), QStringLiteral("my list"), std::nullopt},
        {QStringLiteral("/recent"), QStringLiteral("watched lately"), std::nullopt},
    };
    return commands;
}

std::vector<ConsoleCommand> matchCommands(QStringView input)
{
    const QString word = firstWord(input);
    std::vector<ConsoleCommand> matches;
    // Empty input stops here too, while a lone "/" goes on to match the whole table.
    if (!word.startsWith(QLatin1Char('/')))
        return matches;
    for (const ConsoleCommand &command : consoleCommands())
        if (command.command.startsWith(word))
            matches.push_back(command);
    return matches;
}

std::optional<ConsoleCommand> exactCommand(QStringView input)
{
    const std::vector<ConsoleCommand> matches = matchCommands(input);
    const QString word = firstWord(input);
    // Equality is tried before uniqueness, so a command that is also the start of another could
    // still be reached. "/liv" gives "/live" as the only match, while "/li" fits "/live" and
    // "/list" and gives none.
    for (const ConsoleCommand &command : matches)
        if (command.command == word)
            return command;
    if (matches.size() == 1)
        return matches.front();
    return std::nullopt;
}

} // namespace brintle
