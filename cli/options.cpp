/*
 * Parses a subcommand's arguments against its Syntax and prints help, usage and errors. Commands
 * call accept: read walks the tokens and stores values straight into the caller's variables, and
 * accept turns the outcome into an exit code, or into nothing when the command should go on.
 * Values stored before a bad token stay stored, so a caller must return when it gets a code. The
 * closures built at the end hold their targets by reference, so these must live through the
 * parsing.
 */
#include "options.h"

#include <algorithm>
#include <cstdio>

#include "base/printableText.h"

namespace cli {

namespace {

// Reasons quote files, archives and arguments, whose text may hold a terminal's control
// sequences: they go out without control bytes, keeping the reason's own line breaks.
std::string printable_lines(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out += printable_text(std::string_view(text).substr(start, end - start)) + '\n';
    // The piece after the last line break, or the whole text if there is none. When the text ends
    // in a break, start equals its length, which substr allows.
    return out + printable_text(std::string_view(text).substr(start));
}

const QString kHelp = "--help";

// Gives "--reference START STOP" for an option with two values and the bare name for a flag.
std::string label(const Option& option) {
    return QStringList(QStringList{option.name} + option.values).join(' ').toStdString();
}

std::string unexpected(const QString& token) {
    return "unexpected argument '" + token.toStdString() + "'";
}

// A token that could name an option never stands for a positional argument: "-x" is a file
// name only for a command whose options all begin with "--".
bool looks_like_option(const Syntax& syntax, const QString& token) {
    if (token.startsWith("--"))
        return true;
    // A command with -o therefore refuses a file called -x.csv, but takes it as ./-x.csv.
    return token.startsWith('-') &&
           std::any_of(syntax.options.begin(), syntax.options.end(),
                       [](const Option& o) { return !o.name.startsWith("--"); });
}

enum class Asked { run, help };

Result<Asked> read(const Syntax& syntax, const QStringList& args) {
    std::vector<bool> given(syntax.options.size(), false);
    for (int i = 0; i < args.size(); ++i) {
        const QString& token = args[i];
        // Stops the reading at once, so help is shown even when required arguments are missing. A
        // bad token before it is reported instead.
        if (token == kHelp)
            return Asked::help;
        const auto option = std::find_if(syntax.options.begin(), syntax.options.end(),
                                         [&](const Option& o) { return o.name == token; });
        if (option != syntax.options.end()) {
            const int count = int(option->values.size());
            // The values must fit behind the name: with two values and the name at index 3, the
            // last sits at index 5. Five arguments are refused, as 3 + 2 >= 5, and six are enough.
            if (i + count >= args.size())
                return Result<Asked>::failure(option->incomplete.empty() ? unexpected(token)
                                                                         : option->incomplete);
            // The values are passed on without the name and taken as they come, even if one begins
            // with a dash. An option given twice is taken twice, so with keep the last value wins.
            if (const Status taken = option->take(args.mid(i + 1, count)); !taken)
                return Result<Asked>::failure(taken.error());
            given[std::size_t(option - syntax.options.begin())] = true;
            // Skips the values; the loop's own step then moves past the last of them.
            i += count;
            continue;
        }
        if (!looks_like_option(syntax, token)) {
            // An empty target marks a positional as free, so the target strings must start out
            // empty. Tokens fill them in the order declared.
            const auto free = std::find_if(syntax.positionals.begin(), syntax.positionals.end(),
                                           [](const Positional& p) { return p.into->isEmpty(); });
            if (free != syntax.positionals.end()) {
                *free->into = token;
                continue;
            }
        }
        // The command's own wording is used only if something follows the unknown option; as the
        // last token it is reported as unexpected.
        if (!syntax.unknown_option.empty() && token.startsWith("--") && i + 1 < args.size())
            return Result<Asked>::failure(syntax.unknown_option + token.toStdString());
        return Result<Asked>::failure(unexpected(token));
    }
    for (const Positional& p : syntax.positionals)
        if (p.into->isEmpty())
            return Result<Asked>::failure(p.absent);
    // An absent text is what makes an option mandatory here; the required flag is not consulted.
    for (std::size_t o = 0; o < syntax.options.size(); ++o)
        if (!given[o] && !syntax.options[o].absent.empty())
            return Result<Asked>::failure(syntax.options[o].absent);
    return Asked::run;
}

// The usage line of each form, the summary, then a line for each argument and option with its
// help in one column (once where the forms share it).
int print_help(const Syntax& syntax) {
    // A command without alternative forms counts as its own single form, so one loop serves both
    // cases.
    const std::vector<const Syntax*> forms =
        syntax.forms.empty() ? std::vector<const Syntax*>{&syntax} : syntax.forms;
    std::vector<std::pair<std::string, std::string>> items;
    const auto add = [&items](std::string name, const std::string& help) {
        // Only a pair with the same name and the same help is dropped; an option explained
        // differently in two forms is listed twice.
        if (std::find(items.begin(), items.end(), std::pair(name, help)) == items.end())
            items.emplace_back(std::move(name), help);
    };
    for (const Syntax* form : forms) {
        const std::string usage = form->usage_line();
        // substr(6) cuts "usage:", which is as long as "   or:", so the further forms line up
        // under the first.
        std::printf("%s\n",
                    form == forms.front() ? usage.c_str() : ("   or:" + usage.substr(6)).c_str());
        for (const Positional& p : form->positionals)
            add(p.name.toStdString(), p.help);
        for (const Option& o : form->options)
            add(label(o), o.help);
    }
    add(kHelp.toStdString(), "this help");
    std::size_t width = 0;
    for (const auto& item : items)
        width = std::max(width, item.first.size());
    std::printf("\n%s\n\n", syntax.command.summary);
    for (const auto& [name, help] : items)
        std::printf("  %-*s  %s\n", int(width), name.c_str(), help.c_str());
    return 0;
}

} // namespace

std::string Syntax::usage_line() const {
    std::string line = std::string("usage: velmora-cli ") + command.name;
    for (const Positional& p : positionals)
        line += " " + p.name.toStdString();
    for (const Option& o : options)
        line += o.required || !o.absent.empty() ? " " + label(o) : " [" + label(o) + "]";
    return line;
}

std::optional<int> accept(const Syntax& syntax, const QStringList& args) {
    const Result<Asked> asked = read(syntax, args);
    // A refuse function set by the command replaces the usual report and chooses the exit code.
    if (!asked)
        return syntax.refuse ? syntax.refuse(asked.error()) : usage_error(syntax, asked.error());
    if (*asked == Asked::help)
        return print_help(syntax);
    return std::nullopt;
}

int usage_error(const Syntax& syntax, const std::string& why) {
    std::fprintf(stderr, "%s\nvelmora-cli %s: error: %s\n", syntax.usage_line().c_str(),
                 syntax.command.name, printable_lines(why).c_str());
    // The same code that main returns for a missing or unknown subcommand.
    return 2;
}

int fail(const Subcommand& command, const std::string& why, int status) {
    std::fprintf(stderr, "velmora-cli %s: %s\n", command.name, printable_lines(why).c_str());
    return status;
}

std::function<Status(const QStringList&)> keep(QString& into) {
    return [&into](const QStringList& values) {
        // read passes as many values as the option declares, so keep fits only an option with at
        // least one.
        into = values.front();
        return Status::success();
    };
}

std::function<Status(const QStringList&)> set(bool& into) {
    return [&into](const QStringList&) {
        into = true;
        return Status::success();
    };
}

Option data_folder_option(QString& into, const std::string& what) {
    return {"--data-folder",
            {"DIR"},
            "the folder holding Velmora/ and logged_data/ (" + what +
                "); default: the working directory",
            keep(into)};
}

} // namespace cli
