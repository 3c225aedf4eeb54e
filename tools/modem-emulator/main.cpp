// modem-emulator: serves the stand-in modem on a pseudo-terminal until interrupted.
#include "ModemEmulator.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
const char kUsage[] =
    "usage: modem-emulator [--calls MANIFEST] [--link PATH] [--no-echo] [--probe-error] [--call-count-error]\n"
    "                      [--uncounted-calls N] [--refuse-slot N] [--unlisted-slot N] [--refuse COMMAND]\n"
    "                      [--page-status-error] [--uneven] [--rate BYTES-PER-SECOND] [--silent-after BYTES]\n"
    "                      [--talk-forever-after COMMAND]\n"
    "                      [--endless-page] [--hold-after TEXT MS] [--slot N TEXT]\n"
    "                      [--listing one-per-line|two-columns|one-line] [--listing-z]\n"
    "                      [--no-report-blank] [--unquoted-station-id]\n"
    "Serves the modem on a pseudo-terminal and prints its path; runs until interrupted.\n"
    "MANIFEST defaults to the sample calls; --link makes PATH a symbolic link to the terminal.\n";

struct Arguments {
    // The literal joins onto the MODEM_SAMPLES_DIR string at compile time.
    std::string manifest = MODEM_SAMPLES_DIR "/calls.txt";
    std::string link;
    ModemOptions options;
};

bool ListingLayoutNamed(const std::string& name, ListingLayout& layout)
{
    for (const auto& [known, value] : {std::pair{"one-per-line", ListingLayout::OnePerLine},
                                       {"two-columns", ListingLayout::TwoColumns}, {"one-line", ListingLayout::OneLine}})
        if (name == known) {
            layout = value;
            return true;
        }
    return false;
}

bool ParseArguments(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option missing its value at the end fails the value test, reaches the final else and
        // makes parsing fail.
        const bool hasValue = i + 1 < argc;
        // std::atoi gives 0 for text that is not a number, which for the slot knobs means none; an
        // unknown --listing name fails parsing.
        if (option == "--calls" && hasValue)
            arguments.manifest = argv[++i];
        else if (option == "--link" && hasValue)
            arguments.link = argv[++i];
        else if (option == "--no-echo")
            arguments.options.echo = false;
        else if (option == "--probe-error")
            arguments.options.probeError = true;
        else if (option == "--call-count-error")
            arguments.options.callCountError = true;
        else if (option == "--uncounted-calls" && hasValue)
            arguments.options.uncountedCalls = std::atoi(argv[++i]);
        else if (option == "--refuse-slot" && hasValue)
            arguments.options.refusedSlot = std::atoi(argv[++i]);
        else if (option == "--unlisted-slot" && hasValue)
            arguments.options.unlistedSlot = std::atoi(argv[++i]);
        else if (option == "--refuse" && hasValue)
            arguments.options.refusedCommands.push_back(argv[++i]);
        else if (option == "--page-status-error")
            arguments.options.pageStatusError = true;
        else if (option == "--uneven")
            arguments.options.unevenPieces = true;
        else if (option == "--rate" && hasValue)
            arguments.options.bytesPerSecond = std::atoi(argv[++i]);
        else if (option == "--talk-forever-after" && hasValue)
            arguments.options.talkForeverAfter = argv[++i];
        else if (option == "--endless-page")
            arguments.options.endlessPage = true;
        else if (option == "--hold-after" && i + 2 < argc) {
            // Both values must be present, the text to hold after and the pause in milliseconds.
            arguments.options.holdAfter = argv[i + 1];
            arguments.options.holdMs = std::atoi(argv[i + 2]);
            i += 2;
        } else if (option == "--silent-after" && hasValue)
            arguments.options.silentAfterPageBytes = std::atol(argv[++i]);
        else if (option == "--listing" && hasValue && ListingLayoutNamed(argv[i + 1], arguments.options.listingLayout))
            ++i;
        else if (option == "--listing-z")
            arguments.options.listingWithZ = true;
        else if (option == "--no-report-blank")
            arguments.options.reportBlank = false;
        else if (option == "--unquoted-station-id")
            arguments.options.quotedStationId = false;
        else if (option == "--slot" && i + 2 < argc && std::atoi(argv[i + 1]) >= 1 && std::atoi(argv[i + 1]) <= 3) {
            // The condition already limited the slot to 1 to 3, so the index stays in range; any
            // other slot fails parsing.
            arguments.options.storedStrings[std::atoi(argv[i + 1]) - 1] = argv[i + 2];
            i += 2;
        } else
            return false;
    }
    return true;
}

// Makes the folder of `path` and replaces an earlier link of ours there; never a regular
// file. Returns the reason of a failure, or "" on success.
std::string MakeLink(const std::string& target, const std::string& path)
{
    // The error_code forms report failures here instead of throwing.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // create_directories returns false for an existing folder without setting an error, so only a
    // set error fails.
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error)
        return error.message();
    // Only a symbolic link is removed; a regular file at the path stays, and create_symlink then
    // fails with its message.
    if (std::filesystem::is_symlink(path, error))
        std::filesystem::remove(path, error);
    std::filesystem::create_symlink(target, path, error);
    return error ? error.message() : std::string();
}
} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!ParseArguments(argc, argv, arguments)) {
        std::fputs(kUsage, stderr);
        // Exit status 2 for bad arguments, 1 for other failures.
        return 2;
    }
    std::vector<EmulatedCall> calls;
    std::string error;
    if (!LoadCallManifest(arguments.manifest, calls, error)) {
        std::fprintf(stderr, "modem-emulator: %s\n", error.c_str());
        return 1;
    }

    // Interrupts are taken by sigwait below, not by the answering thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before Start creates the answering thread, which inherits this mask; sigwait needs
    // the signals blocked to receive them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ModemEmulator modem(std::move(calls), arguments.options);
    if (!modem.Start()) {
        std::fputs("modem-emulator: no pseudo-terminal available\n", stderr);
        return 1;
    }
    if (!arguments.link.empty()) {
        if (const std::string reason = MakeLink(modem.DevicePath(), arguments.link); !reason.empty()) {
            std::fprintf(stderr, "modem-emulator: cannot create link %s: %s\n", arguments.link.c_str(), reason.c_str());
            return 1;
        }
    }
    // Prints the link when one was made, else the device path, and flushes so a program reading
    // the pipe sees it at once.
    std::printf("%s\n", arguments.link.empty() ? modem.DevicePath().c_str() : arguments.link.c_str());
    std::fflush(stdout);

    int signal = 0;
    // Returns on SIGINT or SIGTERM, with the signal number in `signal`.
    sigwait(&stopSignals, &signal);
    modem.Stop();
    // The link is removed after Stop has closed the terminal it pointed to.
    if (!arguments.link.empty())
        unlink(arguments.link.c_str());
    return 0;
}
