#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The program's command line: commands that act on the running program, so that a user can
// bind them to the desktop's shortcuts, and --help and --version, answered on the terminal.
namespace shell {

// A command of the command line, carried out by the running program.
struct Command {
    QString option; // "--new"
    QString valueName; // "NAME" for an option that takes a value; empty for none
    QString help; // one line for --help
    std::function<void(const QString& value)> run;
    bool startsProgram = true; // when no program runs: start it, then carry the command out
    // Set instead of run for a command that this start carries out itself, on the terminal,
    // with no display and no running program; its result is the exit status.
    std::function<int(const QString& value)> runHere = nullptr;
};

// What a start asks of the program: a command's option and value, or nothing (a plain start).
struct Request {
    QString option;
    QString value;
    bool operator==(const Request&) const = default;
};

struct CommandLine {
    Request request;
    // Set where the program does not start: the text for the terminal, and the exit status
    // (0: --help or --version, on standard output; otherwise a mistake, on standard error).
    std::optional<int> endStatus;
    QString text;
};

constexpr int kUsageError = 2;

// Reads the arguments (the program's name left out) against the commands.
CommandLine ParseCommandLine(const QStringList& arguments, const std::vector<Command>& commands);

// The command a request names, or nullptr for a plain start.
const Command* CommandOf(const Request& request, const std::vector<Command>& commands);

// A request as it passes between two starts of the program, one line of text, and back.
QByteArray encodeRequest(const Request& request);
std::optional<Request> decodeRequest(const QByteArray& line);

} // namespace shell
