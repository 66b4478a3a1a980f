#pragma once

#include <QStringList>

// One function per subcommand; each gets the arguments after its name and returns the
// process's exit status (0 done, 1 finished with a warning, 2 usage error).
namespace cli {

int ports(const QStringList& args);
int peaks(const QStringList& args);
int acquire(const QStringList& args);
int analyze(const QStringList& args);
int stats(const QStringList& args);
int export_file(const QStringList& args);
int refit(const QStringList& args);

} // namespace cli
