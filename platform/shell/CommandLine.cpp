/*
 * Reads the program's arguments against a table of commands and yields at most one request, or,
 * for --help, --version and mistakes, a text for the terminal with an exit status. The usage text
 * comes from the same table: first the commands the running program carries out, then those run on
 * the terminal. Between two starts a request travels as one line (option, space, percent-encoded
 * value, line break), which decodeRequest takes back only in that shape.
 */
#include "platform/shell/CommandLine.h"
#include "platform/forms/App.h"

#include <algorithm>

namespace shell {
namespace {

QString usage(const std::vector<Command>& commands)
{
    QString text
        = QStringLiteral("Usage: vedivad [COMMAND]\n"
                         "Small notes that stay on top, kept in the notification area. Without a command, Vedivad\n"
                         "starts, or the Vedivad already running over the same notes shows its menu.\n\n"
                         "Commands act on the running Vedivad, and start it when none runs:\n");
    const auto line = [&](const QString& name, const QString& help) {
        // A negative width left-aligns: "--category NAME" (15 characters) gets 7 spaces, so every
        // help text starts in the same column.
        text += QStringLiteral("  %1 %2\n").arg(name, -22).arg(help);
    };
    const auto commandLine = [&](const Command& command) {
        line(command.valueName.isEmpty() ? command.option : command.option + ' ' + command.valueName, command.help);
    };
    for (const Command& command : commands) {
        if (!command.runHere)
            commandLine(command);
    }
    text += QStringLiteral("\nAnd on this terminal:\n");
    for (const Command& command : commands) {
        if (command.runHere)
            commandLine(command);
    }
    line(QStringLiteral("--help"), QStringLiteral("show this help"));
    line(QStringLiteral("--version"), QStringLiteral("show the version"));
    return text;
}

CommandLine mistake(const QString& what, const std::vector<Command>& commands)
{
    // An empty request with status 2: the mistake, a blank line, then the whole usage.
    return {{}, kUsageError, QStringLiteral("vedivad: %1\n\n").arg(what) + usage(commands)};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const std::vector<Command>& commands)
{
    CommandLine line;
    // --help and --version answer at once wherever they stand as an option, dropping whatever came
    // before.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return {{}, 0, usage(commands)};
        if (argument == QLatin1String("--version")) {
            return {{},
                    0,
                    QStringLiteral("%1 %2.%3.%4\n")
                        .arg(forms::App::Title())
                        .arg(forms::App::Major())
                        .arg(forms::App::Minor())
                        .arg(forms::App::Revision())};
        }
        // "--category NAME" or "--category=NAME"
        const qsizetype equals = argument.indexOf('=');
        // Only the first '=' splits: "--category=a=b" is the option "--category" with the value
        // "a=b".
        const QString option = equals < 0 ? argument : argument.left(equals);
        const auto command
            = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.option == option; });
        if (command == commands.end())
            return mistake(QStringLiteral("unknown option %1").arg(argument), commands);
        // A second command is a mistake, even a repeat of the same one.
        if (!line.request.option.isEmpty())
            return mistake(QStringLiteral("one command at a time (%1 and %2)").arg(line.request.option, option),
                           commands);
        line.request.option = option;
        if (command->valueName.isEmpty()) {
            if (equals >= 0)
                return mistake(QStringLiteral("%1 takes no value").arg(option), commands);
            continue;
        }
        // Without '=' the next argument is the value, whatever it is: "--category --new" asks for
        // the category "--new". "--category=" gives an empty value.
        if (equals >= 0)
            line.request.value = argument.mid(equals + 1);
        else if (i + 1 < arguments.size())
            line.request.value = arguments[++i];
        else
            return mistake(QStringLiteral("%1 needs a %2").arg(option, command->valueName), commands);
    }
    // With no arguments, the request stays empty and endStatus unset: a plain start.
    return line;
}

const Command* CommandOf(const Request& request, const std::vector<Command>& commands)
{
    const auto command
        = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.option == request.option; });
    return command == commands.end() ? nullptr : &*command;
}

// The option, a space, the value percent-encoded (so that no line break or byte of it can
// end the line), and a line break.
QByteArray encodeRequest(const Request& request)
{
    // {"--category", "a b"} becomes "--category a%20b\n".
    return request.option.toUtf8() + ' ' + request.value.toUtf8().toPercentEncoding() + '\n';
}

std::optional<Request> decodeRequest(const QByteArray& line)
{
    // A line cut short, without its line break, is refused.
    if (!line.endsWith('\n'))
        return std::nullopt;
    const QByteArray text = line.chopped(1);
    const qsizetype space = text.indexOf(' ');
    // A line with no space, or with a second line break, is refused; the option may be empty.
    if (space < 0 || text.indexOf('\n') >= 0)
        return std::nullopt;
    return Request{QString::fromUtf8(text.left(space)),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(space + 1)))};
}

} // namespace shell
