/*
 * Keeps a process-wide command table, filled by registration objects and read through
 * registeredCommands(); fail() prints a prefixed error and returns status 1.
 */
#include "CliCommand.h"

#include <cstdio>

namespace cli {

static std::vector<CliCommandInfo>& commandTable() {
    // A function-local static exists before the first registration, whatever the order of static
    // initialization.
    static std::vector<CliCommandInfo> table;
    return table;
}

CliCommandRegistration::CliCommandRegistration(const char* name, const char* usage,
                                               CliHandler handler) {
    commandTable().push_back({name, usage, handler});
}

const std::vector<CliCommandInfo>& registeredCommands() {
    return commandTable();
}

int fail(const std::string& reason) {
    std::fprintf(stderr, "keytune-cli: %s\n", reason.c_str());
    return 1;
}

}  // namespace cli
