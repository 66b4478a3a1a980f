#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "subcommands.h"

// The command line of a subcommand, declared once: its arguments and options, each with a
// help line. The same declaration reads the arguments, refuses unusable ones and prints the
// usage line and the --help text.
namespace cli {

// An option and the values that follow it.
struct Option {
    QString name;       // "--port", "-o"
    QStringList values; // as the usage line names them: {"START", "STOP"}; none for a flag
    std::string help;   // one line for --help
    // Reads the values into the command's settings; the reason when they are unusable.
    std::function<Status(const QStringList& values)> take;
    // The reason when fewer values follow it; empty: "unexpected argument 'NAME'".
    std::string incomplete = {};
    // The reason when it is not given; empty: it may be left out.
    std::string absent = {};
    // Shown without brackets in the usage line, as it is when `absent` is set.
    bool required = false;
};

// An argument given by its place rather than a name, such as the file a command reads.
struct Positional {
    QString name; // as the usage line names it: "FILE.csv"
    std::string help;
    QString* into;      // empty while not given
    std::string absent; // the reason when it is not given
};

// One way to call a subcommand: what it takes, and how it says no.
struct Syntax {
    explicit Syntax(const Subcommand& command) : command(command) {}

    // "usage: velmora-cli NAME ARGUMENTS [OPTIONS]", as the declarations give it.
    std::string usage_line() const;

    const Subcommand& command;
    std::vector<Positional> positionals;
    std::vector<Option> options;
    // The opening of the reason for an unknown "--name" with a value after it (the name follows);
    // empty: it is an unexpected argument like any other.
    std::string unknown_option;
    // Tells the user why the arguments were refused; the exit status. Unset: usage_error.
    std::function<int(const std::string& why)> refuse;
    // Every way to call the command, in the order its --help shows them; empty: this one.
    std::vector<const Syntax*> forms;
};

// Reads `args` into the command's settings through the options' `take`: nothing when the
// command goes on, otherwise the exit status after printing its help (for --help) or refusing
// the arguments.
std::optional<int> accept(const Syntax& syntax, const QStringList& args);

// The usage line, then "velmora-cli NAME: error: WHY", on standard error; 2.
int usage_error(const Syntax& syntax, const std::string& why);
// "velmora-cli NAME: WHY" on standard error; `status`.
int fail(const Subcommand& command, const std::string& why, int status = 2);

// `option` shown without brackets in the usage line, for a command that checks it itself.
inline Option required(Option option) {
    option.required = true;
    return option;
}

// The usual `take`s: the value as it is, a flag set.
std::function<Status(const QStringList&)> keep(QString& into);
std::function<Status(const QStringList&)> set(bool& into);

// --data-folder DIR: the folder holding the instrument's "Velmora" and the runs'
// "logged_data", instead of the working directory; `what` says what the command does there.
Option data_folder_option(QString& into, const std::string& what);

} // namespace cli
