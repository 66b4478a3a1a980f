/*
 * Turns the command line into log flags and a sample count, and decides whether the program may go
 * on. create() fills the fields only when parsing succeeds and no help was asked for;
 * set_user_log_level() and get_user_samples() read them afterwards. The sample value is kept as
 * text and converted on demand, so a bad one leads to a warning and the default rather than a
 * usage error.
 */
#include "common/arguments.h"

#include <QCommandLineParser>
#include <QStringList>

#include <iostream>

#include "base/constants.h"

namespace {

const char* const kDescription = "SOFTWARE\nA real time plotting and logging application";

std::string program_name(const std::vector<std::string>& argv) {
    if (argv.empty())
        return "velmora";
    const std::string& path = argv.front();
    // Both separators are accepted on every platform: "/opt/bin/velmora" gives "velmora", and a
    // path without a separator is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string Arguments::usage(const std::string& program) {
    return "usage: " + program + " [-h] [-i] [-d] [-v] [-s SAMPLES]\n";
}

// This text is written by hand and the parser does not supply it, so a new option has to be added
// here, in usage() and in create().
std::string Arguments::help(const std::string& program) {
    return usage(program) + "\n" + kDescription +
           "\n\n"
           "options:\n"
           "  -h, --help            show this help message and exit\n"
           "  -i, --info            Enable info messages\n"
           "  -d, --debug           Enable debug messages\n"
           "  -v, --verbose         Show log messages in console\n"
           "  -s SAMPLES, --samples SAMPLES\n"
           "                        Specify number of sample to show on plot\n";
}

std::optional<int> Arguments::create(const std::vector<std::string>& argv) {
    QCommandLineParser parser;
    // Lets short flags be joined: "-iv" sets both info and verbose, and "-s500" passes 500. Long
    // names therefore need two dashes.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help_option({"h", "help"}, "show this help message and exit");
    const QCommandLineOption info({"i", "info"}, "Enable info messages");
    const QCommandLineOption debug({"d", "debug"}, "Enable debug messages");
    const QCommandLineOption verbose({"v", "verbose"}, "Show log messages in console");
    // With the default given here, a command line without -s yields a valid integer and causes no
    // warning.
    const QCommandLineOption samples({"s", "samples"}, "Specify number of sample to show on plot",
                                     "SAMPLES",
                                     QString::number(Constants::argument_default_samples));
    parser.addOptions({help_option, info, debug, verbose, samples});

    QStringList args;
    for (const auto& a : argv)
        args << QString::fromLocal8Bit(a.c_str());
    // The parser takes the first entry as the program name and expects at least that one.
    if (args.isEmpty())
        args << "velmora";

    const std::string program = program_name(argv);
    auto fail = [&](const std::string& why) {
        std::cerr << usage(program) << program << ": error: " << why << std::endl;
        return 2;
    };
    // parse() only reports an error, whereas process() would print its own message and exit,
    // bypassing this usage text and status 2.
    if (!parser.parse(args))
        return fail(parser.errorText().toStdString());
    if (!parser.positionalArguments().isEmpty())
        return fail("unrecognized arguments: " +
                    parser.positionalArguments().join(' ').toStdString());
    // Help comes after the error checks, so "-h extra" ends with status 2 and not with the help
    // text.
    if (parser.isSet(help_option)) {
        std::cout << help(program);
        std::cout.flush();
        return 0;
    }

    log_level_info = parser.isSet(info);
    log_level_debug = parser.isSet(debug);
    log_to_console = parser.isSet(verbose);
    user_samples = parser.value(samples).toStdString();
    // Goes to stderr because the log is not yet configured from these flags; set_user_log_level()
    // repeats the warning in the log.
    if (!samples_is_integer())
        std::cerr << "Warning: the number of samples \"" << user_samples
                  << "\" is not an integer and is ignored" << std::endl;
    return std::nullopt;
}

LoggerLevel Arguments::user_log_level() const {
    // Info is tested first, so -i together with -d gives INFO.
    if (log_level_info)
        return LoggerLevel::INFO;
    if (log_level_debug)
        return LoggerLevel::DEBUG;
    return LoggerLevel::INFO;
}

void Arguments::set_user_log_level() const {
    // The object is built for the effect of its constructor and has to precede the warning, so
    // that the flags already apply to it.
    Logger logger(user_log_level(), get_user_console_log());
    if (!samples_is_integer())
        Logger::w("", "The number of samples \"" + user_samples +
                          "\" is not an integer and is ignored");
}

bool Arguments::samples_is_integer() const {
    // Spaces around the number are allowed, so " 500 " passes, while "12.5", an empty text or a
    // number too large for int does not.
    bool ok = false;
    QString::fromStdString(user_samples).trimmed().toInt(&ok);
    return ok;
}

int Arguments::get_user_samples() const {
    bool ok = false;
    // Zero and negative integers are returned as they are; only text that is no integer gives the
    // default.
    const int value = QString::fromStdString(user_samples).trimmed().toInt(&ok);
    return ok ? value : Constants::argument_default_samples;
}
