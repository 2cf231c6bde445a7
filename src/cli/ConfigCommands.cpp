// ConfigCommands.cpp - profile files from the command line: export the
// keyboard's configuration, import a file into it, validate, show and create
// files. The operations are the program's own; their messages go to standard
// error as language texts.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "CliCommand.h"
#include "DeviceKeyboardCommands.h"
#include "DeviceSession.h"
#include "KeyboardReads.h"
#include "ProfileFile.h"
#include "ProfileOperations.h"
#include "device/KeyboardLock.h"
#include "device/ResultCodes.h"
#include "keys/KeyCatalogue.h"
#include "lighting/Lighting.h"
#include "settings/LanguageTables.h"
#include "settings/SettingsPaths.h"
#include "settings/TextFormat.h"
#include "settings/Utf16.h"

namespace {

using settings::Utf16ToUtf8;

// Messages on standard error; questions are answered with the preselected No,
// since nobody is there to answer them.
class ConsolePrompts : public keys::Prompts {
  public:
    // Prints the looked-up text on standard error, filled in with the argument when there is one;
    // the bool is ignored. Each call counts in shown.
    void showMessage(std::string_view key, bool,
                     const std::optional<std::string>& argument) override {
        std::string message = text(key);
        if (argument)
            message = settings::FormatText(message, {*argument});
        std::fprintf(stderr, "%s\n", message.c_str());
        ++shown;
    }
    // Always answers No after printing the question with "[No]", so any step that waits for
    // consent is declined.
    bool askYesNo(std::string_view key, const std::optional<std::string>& argument) override {
        std::string question = text(key);
        if (argument)
            question = settings::FormatText(question, {*argument});
        std::fprintf(stderr, "%s [No]\n", question.c_str());
        return false;
    }
    // The language of these texts follows SetProgramFolder, which fileArgument, checkCommand and
    // restoreCommand call before any prompt is used.
    std::string text(std::string_view key) override { return settings::LoadTextString(key); }

    // Number of messages printed. validateCommand reads it: a non-zero count means the validator
    // explained a header fault, zero means the file was turned down for its size alone.
    int shown = 0;
};

// The FILE of a file command, its only argument; the program folder is set
// so that messages come in the program's language. Returns 0, or the exit
// status after printing the usage.
int fileArgument(const cli::CliContext& context, const char* command, std::string& path) {
    // Exactly one word is accepted. Zero or two words print the usage and return 1, the status
    // fail gives.
    if (context.args.size() != 1)
        return cli::fail(std::string("usage: keytune-cli ") + command + " FILE");
    path = context.args[0];
    // Set only after the argument check, and before any language text is loaded.
    settings::SetProgramFolder(context.programFolder);
    return 0;
}

// The keyboard opened and its arrival data read, as every command that reads
// or writes the key configuration begins.
struct KeyboardSession {
    // Members are destroyed in reverse order. keyboard is built on device.commands(), so it goes
    // before the session that ends the link.
    cli::DeviceSession device;
    std::unique_ptr<profiles::DeviceKeyboardCommands> keyboard;
    keys::ConfigModel model;
    ConsolePrompts prompts;

    // 0, or the exit status after saying why the keyboard cannot be used.
    int open(const cli::CliContext& context) {
        // device.open has already printed the reason when it returns non-zero.
        if (int status = device.open(context))
            return status;
        // Made only after a successful open, since commands() dereferences link_ or wireCommands_.
        keyboard = std::make_unique<profiles::DeviceKeyboardCommands>(device.commands());
        // The arrival data go into model before any configuration read or import uses it.
        profiles::ReadArrivalData(model, *keyboard, prompts);
        return 0;
    }
    profiles::ConfigurationRead readConfiguration() {
        return profiles::ReadKeyboardConfiguration(model, *keyboard, prompts);
    }
    // Writes the profile file at `path` into the keyboard, as the window's
    // import does: 0, or the exit status after saying why not.
    int import(const cli::CliContext& context, const char* command,
               const std::filesystem::path& path) {
        // model.working is passed to CreateDefaultProfile before the session is built on that
        // model.
        profiles::CreateDefaultProfile(model.working);
        profiles::ConfigSession session{model, *keyboard, prompts,
                                        profiles::defaultProfileLocations(context.programFolder)};
        // A false result ends with status 1 and names the file.
        if (!profiles::ImportProfileFile(session, path))
            return cli::fail(std::string(command) + ": " + path.string() +
                             " was not written to the keyboard");
        return 0;
    }
};

int busy(const char* command) {
    // Worded from the device layer's reason for RESULT_BUSY, so export and check give the same
    // message.
    return cli::fail(std::string(command) + ": " + device::resultReason(device::RESULT_BUSY));
}

int exportCommand(cli::CliContext& context) {
    std::string path;
    if (int status = fileArgument(context, "export", path))
        return status;
    KeyboardSession keyboard;
    if (int status = keyboard.open(context))
        return status;
    // Busy is tested before the outcome, so a busy keyboard never reports damaged regions.
    const profiles::ConfigurationRead read = keyboard.readConfiguration();
    if (read.busy)
        return busy("export");
    // A file is written only from a configuration known whole: a copy of a
    // half-written keyboard would pass for a good profile later.
    if (read.outcome != profiles::ReadOutcome::Unreadable && !read.whole())
        return cli::fail(
            "export: the keyboard's memory is not whole (" +
            profiles::DescribeRegions(keyboard.prompts, read.damaged | read.unfinished) +
            "); nothing was written. See keytune-cli check and keytune-cli restore");
    // Reached when the outcome is not Read, which includes Unreadable because the check above
    // skipped it, or when writing the file fails.
    if (read.outcome != profiles::ReadOutcome::Read ||
        !profiles::writeAtomically(path, read.file)) {
        // An extra message is shown when the default key map did not come from the keyboard.
        if (!keyboard.model.defaultKeyMap.fromKeyboard())
            keyboard.prompts.showMessage("KEYMAP_DEFAULT_UNREAD", false, std::nullopt);
        return cli::fail("export: the keyboard's configuration could not be read into " + path);
    }
    return 0;
}

// Exit status of check for a keyboard whose memory is not whole.
constexpr int kExitNotWhole = 3;

int checkCommand(cli::CliContext& context) {
    if (!context.args.empty())
        return cli::fail("usage: keytune-cli check");
    settings::SetProgramFolder(context.programFolder);
    KeyboardSession keyboard;
    if (int status = keyboard.open(context))
        return status;
    const profiles::ConfigurationRead read = keyboard.readConfiguration();
    if (read.busy)
        return busy("check");
    if (read.outcome == profiles::ReadOutcome::Unreadable)
        return cli::fail("check: the keyboard's key maps and macros could not be read");
    // What the journal says about the lighting, which has no format to check.
    uint32_t unfinished = read.unfinished;
    {
        // The hold lives in this block, so the lock is released before anything is printed.
        device::KeyboardLock& lock = keyboard.device.commands().keyboardLock();
        device::KeyboardLockHold hold(&lock);
        // The journal is read only when the hold is taken; otherwise lighting is judged on
        // read.unfinished alone.
        if (hold)
            unfinished |= lock.journal().unfinished & device::REGION_LIGHTING;
    }
    auto line = [&](const std::string& name, uint32_t region) {
        // Damaged wins over unfinished. A region set in both masks prints "its bytes do not add
        // up".
        const char* state = (read.damaged & region) ? "not whole (its bytes do not add up)"
                            : (unfinished & region) ? "not whole (a write to it did not finish)"
                                                    : "whole";
        // The name and its colon are padded to 32 columns, so the states line up.
        std::printf("%-32s %s\n", (name + ":").c_str(), state);
    };
    // One line for each profile's key map, then one each for macros, lighting settings and key
    // colours.
    for (int p = 0; p < keys::kProfileCount; ++p)
        line("key map of profile " + std::to_string(p), device::keyMapRegion(p));
    line("macros", device::REGION_MACROS);
    line("lighting settings", device::REGION_PARAMETERS);
    line("key colours", device::REGION_KEY_COLOURS);
    // The whole masks are tested, lighting from the journal included, not just the regions listed
    // above.
    if ((read.damaged | unfinished) == 0) {
        std::printf("the keyboard's memory is whole\n");
        return 0;
    }
    std::printf(
        "the keyboard's memory is not whole: keytune-cli restore writes back the last "
        "configuration known complete on it\n");
    return kExitNotWhole;
}

int restoreCommand(cli::CliContext& context) {
    // FILE is optional; two or more words print the usage.
    if (context.args.size() > 1)
        return cli::fail("usage: keytune-cli restore [FILE]");
    settings::SetProgramFolder(context.programFolder);
    // Without FILE, the cache file under the default profile locations is the source.
    const std::filesystem::path source =
        context.args.empty()
            ? profiles::CachePath(profiles::defaultProfileLocations(context.programFolder))
            : std::filesystem::path(context.args[0]);
    std::error_code error;
    // The error_code overload makes an unreadable path come out false instead of throwing.
    const bool haveFile = std::filesystem::is_regular_file(source, error);
    // A FILE the user named must exist. A missing cache file is tolerated as long as the lighting
    // can still be restored.
    if (!context.args.empty() && !haveFile)
        return cli::fail("restore: " + source.string() + ": no such file");
    KeyboardSession keyboard;
    if (int status = keyboard.open(context))
        return status;
    // A lighting write that did not finish goes back to the parameter memory
    // last known complete (kept in the keyboard lock's journal).
    lighting::Lighting lighting(keyboard.device.commands());
    std::optional<device::ParameterMemory> lastParameters;
    const bool lightingUnfinished = lighting.UnfinishedParameters(lastParameters);
    // Fails only when there is neither a file to import nor a saved parameter memory for an
    // unfinished lighting write.
    if (!haveFile && !(lightingUnfinished && lastParameters))
        return cli::fail("restore: " + source.string() +
                         ": no complete configuration of this keyboard to restore");
    // The import runs first. If it fails, the command returns before the lighting is touched.
    if (haveFile) {
        if (int status = keyboard.import(context, "restore", source))
            return status;
        std::printf("restored the key maps of all profiles and the macros from %s\n",
                    source.c_str());
    }
    // Needs both an unfinished lighting write and a known parameter memory.
    if (lightingUnfinished && lastParameters) {
        const int result = lighting.RestoreParameterMemory(*lastParameters);
        if (result != device::RESULT_OK)
            return cli::failWithResult("restore: the lighting settings", result);
        std::printf("restored the lighting settings of all profiles\n");
    } else if (lightingUnfinished) {
        std::printf(
            "the lighting settings are not whole and no complete copy is known: set "
            "them again\n");
    }
    return 0;
}

int importCommand(cli::CliContext& context) {
    std::string path;
    if (int status = fileArgument(context, "import", path))
        return status;
    KeyboardSession keyboard;
    if (int status = keyboard.open(context))
        return status;
    // The exit status of the import is passed on: 0, or 1 with the reason already printed.
    return keyboard.import(context, "import", path);
}

int validateCommand(cli::CliContext& context) {
    std::string path;
    if (int status = fileArgument(context, "validate", path))
        return status;
    ConsolePrompts prompts;
    std::error_code error;
    // Existence is tested first, so a missing file is not reported as unopenable.
    if (!std::filesystem::exists(path, error))
        return cli::fail(path + ": no such file");
    const int result = profiles::ValidateProfileFile(path, prompts);
    if (result == profiles::kProfileUnopenable)
        return cli::fail(path + ": cannot be opened");
    if (result == profiles::kProfileNoMemory)
        return cli::fail(path + ": out of memory");
    // Any other non-valid code counts as a header or size fault. prompts.shown picks which of the
    // two to name.
    if (result != profiles::kProfileValid)
        return cli::fail(path + (prompts.shown ? ": the profile header is not valid"
                                               : ": not a profile file (wrong size)"));
    keys::AssignmentStore store;
    // A second pass that loads the file's contents, so offsets and lengths beyond the header are
    // checked too.
    if (!profiles::LoadStoreFromFile(path, store))
        return cli::fail(path +
                         ": the file is shorter than its header says or a text lies outside it");
    std::printf("%s: valid\n", path.c_str());
    return 0;
}

std::string keyNameOfIndex(size_t index) {
    // G records are numbered from kFirstGRecord. With n = index - kFirstGRecord, n = 10 gives "G2
    // (layer B)" (10 % 9 + 1 = 2, and 10 is not below 9).
    if (index >= keys::kFirstGRecord && index <= keys::kLastGRecord) {
        const size_t n = index - keys::kFirstGRecord;
        return "G" + std::to_string(n % 9 + 1) + (n < 9 ? " (layer A)" : " (layer B)");
    }
    // Any other index becomes a key code first, then its name.
    return keys::KeyName(keys::IndexToCode(static_cast<keys::KeyIndex>(index)));
}

// Units that make a terminal act instead of print: C0 and C1 controls, DEL,
// and the bidirectional overrides that reorder what follows them.
bool actsOnTerminal(char16_t unit) {
    // C0 controls below 0x20, DEL and the C1 controls 0x7F to 0x9F, the embeddings and overrides
    // 0x202A to 0x202E, and the isolates 0x2066 to 0x2069.
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

// A text from a file in quotes, printable whatever it holds: such units come
// out as \xNN or \uNNNN, and a backslash or quote is escaped too, so that
// the escapes are unambiguous.
std::string quoted(const std::u16string& text) {
    // plain collects runs of ordinary units and converts each run in one go. Surrogates are never
    // escaped, so a surrogate pair stays together in one conversion.
    std::u16string plain;
    std::string out = "\"";
    auto flush = [&] {
        out += Utf16ToUtf8(plain);
        plain.clear();
    };
    for (char16_t unit : text) {
        if (unit == u'\\' || unit == u'"') {
            // Escaping backslash and quote means a "\x1b" in the output can only have come from an
            // escape.
            plain.push_back(u'\\');
            plain.push_back(unit);
        } else if (actsOnTerminal(unit)) {
            // The pending run is converted before the escape is appended, so the order of the text
            // is kept.
            flush();
            char escape[8];
            std::snprintf(escape, sizeof escape, unit < 0x100 ? "\\x%02x" : "\\u%04x",
                          static_cast<unsigned>(unit));
            out += escape;
        } else {
            plain.push_back(unit);
        }
    }
    // Converts the run left after the last escape.
    flush();
    return out + "\"";
}

std::string describe(const keys::AssignmentStore& store, size_t recordIndex) {
    // recordIndex is a full index from keys::RecordIndex, which also indexes store.texts for
    // launch and text records.
    const keys::KeyAssignment& r = store.block->records[recordIndex];
    switch (r.type) {
        case keys::kAssignDisabled:
            return "disabled";
        case keys::kAssignKey:
            return "acts as " + keys::KeyName(static_cast<keys::KeyCode>(r.data));
        case keys::kAssignLaunch:
            return "launches " + quoted(store.texts[recordIndex].text);
        case keys::kAssignMacro: {
            // Only the low 16 bits of data name the macro.
            const uint16_t id = static_cast<uint16_t>(r.data & 0xFFFF);
            std::string name = "(no such macro)";
            // Every macro is checked and the last one with a matching id wins. If none matches,
            // "(no such macro)" is kept.
            for (const macros::MacroRecord& m : store.macros)
                if (m.id == id)
                    name = quoted(m.nameText());
            return "plays macro " + std::to_string(id) + " " + name;
        }
        case keys::kAssignStopMacro:
            return "stops the playing macro";
        case keys::kAssignTextBlock:
            return "types " + quoted(store.texts[recordIndex].text);
        case keys::kAssignMedia:
            // The range check comes before indexing MediaKeyList; any other value is printed as a
            // number.
            if (r.data >= 0 && r.data < keys::kMediaKeyCount)
                return "media key " +
                       keys::KeyName(keys::MediaKeyList[static_cast<size_t>(r.data)].key);
            return "media key " + std::to_string(r.data) + " (unknown)";
        case keys::kAssignFunction:
            return "keyboard function " + std::to_string(r.data) + " (" +
                   settings::LoadTextString("FUNC_KEY_DESC" + std::to_string(r.data + 1)) + ")";
        default:
            return "unknown assignment type " + std::to_string(r.type);
    }
}

int showCommand(cli::CliContext& context) {
    std::string path;
    if (int status = fileArgument(context, "show", path))
        return status;
    ConsolePrompts prompts;
    // Validation comes before loading. Any non-valid code, with whatever messages prompts printed,
    // ends with one message.
    if (profiles::ValidateProfileFile(path, prompts) != profiles::kProfileValid)
        return cli::fail(path + ": not a valid profile file");
    keys::AssignmentStore store;
    if (!profiles::LoadStoreFromFile(path, store))
        return cli::fail(path + ": cannot be loaded");

    for (int p = 0; p < keys::kProfileCount; ++p) {
        std::printf("profile %d:\n", p);
        int assigned = 0;
        // Record slots 0 through kLastGRecord inclusive, mapped into profile p by RecordIndex.
        for (uint16_t k = 0; k <= keys::kLastGRecord; ++k) {
            const size_t index = keys::RecordIndex(p, k);
            // Records left at their default are skipped and not counted.
            if (store.block->records[index].type == keys::kAssignDefault)
                continue;
            std::printf("  %s: %s\n", keyNameOfIndex(k).c_str(), describe(store, index).c_str());
            ++assigned;
        }
        // Printed when every slot in the profile was skipped.
        if (assigned == 0)
            std::printf("  every key keeps its factory function\n");
    }
    std::printf("macros: %zu\n", store.macros.size());
    for (const macros::MacroRecord& m : store.macros) {
        std::printf("  macro %u %s, repeat %u, %u actions\n", m.id, quoted(m.nameText()).c_str(),
                    m.cycles, m.actionCount);
        for (size_t a = 0; a < m.actionCount; ++a) {
            const macros::MacroAction& action = m.actions[a];
            // An action is a release only when release is exactly 1; every other value prints as
            // press.
            std::printf("    %s %s, then %u ms\n", action.release == 1 ? "release" : "press",
                        keys::KeyName(action.key).c_str(), action.delayMs);
        }
    }
    return 0;
}

int newCommand(cli::CliContext& context) {
    std::string path;
    if (int status = fileArgument(context, "new", path))
        return status;
    // Only the file is written; no keyboard is opened.
    if (!profiles::CreateDefaultProfile(std::filesystem::path(path)))
        return cli::fail(path + ": cannot be written");
    return 0;
}

// Each of these namespace-scope objects registers its command by constructing it. The usage text
// is what "keytune-cli help" prints.
cli::CliCommandRegistration exportRegistration(
    "export",
    "  keytune-cli export FILE          the keyboard's whole configuration into a profile file",
    &exportCommand);
cli::CliCommandRegistration importRegistration("import",
                                               "  keytune-cli import FILE          write a profile "
                                               "file to the keyboard (all profiles and macros)",
                                               &importCommand);
cli::CliCommandRegistration validateRegistration(
    "validate",
    "  keytune-cli validate FILE        check a profile file; the reason when it is not valid",
    &validateCommand);
cli::CliCommandRegistration showRegistration("show",
                                             "  keytune-cli show FILE            list a profile "
                                             "file: assigned keys per profile and the macros",
                                             &showCommand);
cli::CliCommandRegistration checkRegistration(
    "check",
    "  keytune-cli check                is the keyboard's memory whole (exit 3 when it is not)",
    &checkCommand);
cli::CliCommandRegistration restoreRegistration(
    "restore",
    "  keytune-cli restore [FILE]       write back the last configuration known complete on "
    "the keyboard (or FILE)",
    &restoreCommand);
cli::CliCommandRegistration newRegistration(
    "new", "  keytune-cli new FILE             create a default profile file", &newCommand);

}  // namespace
