/*
 * Enters the add-in through tw::Main and tells the user the result. The arguments are settled
 * first, then the environment decides which pair of application and message box types the run
 * uses, and enter does the rest the same way for both. A refused argument ends with status 2
 * before Main has run.
 */
#include "addin/Main.h"
#include "StandardOptions.h"
#include "platform/ProfileFile.h"
#include "platform/StderrMessageBoxes.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kHelpText =
    "Usage: trapwise [--quiet | --help | --version]\n"
    "\n"
    "Run by itself, trapwise enters the Trapwise add-in in the development environment's\n"
    "VB.INI (section Add-Ins32, key Trapwise.ErrLogEvents), unticked, says what it did and ends.\n"
    "An entry that is there already is left as it is. VB.INI lies in the directory named by\n"
    "WINDIR, or when it is not set in $XDG_CONFIG_HOME/trapwise-host (~/.config/trapwise-host).\n"
    "\n"
    "  -q, --quiet    say nothing on standard output\n"
    "  -h, --help     print this text and end, touching no file\n"
    "      --version  print the version and end, touching no file\n";

// A box shown where no one can see it would wait for ever: such runs answer on stderr.
bool canShowWindows() {
    // A platform named here outweighs the display variables. The match is on the start of the
    // name, so a value with options after it, such as offscreen:size, still counts as having no
    // visible windows.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) {
        return !platform.startsWith(QLatin1String("offscreen")) && !platform.startsWith(QLatin1String("minimal"));
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

/// What a user who ran the program is told; the host, which runs Main itself, tells nothing.
void sayWhatWasDone(tw::AddInEntry entry) {
    const QString ini = tw::profileFilePath(tw::kVbIniFile);
    QString said;
    if (entry == tw::AddInEntry::Entered) {
        said = QStringLiteral("Entered Trapwise in %1, unticked: tick it in the host's Add-In Manager.\n").arg(ini);
    } else if (entry == tw::AddInEntry::AlreadyThere) {
        said = QStringLiteral("Trapwise is already entered in %1; it was left as it was. Tick it in the host's Add-In "
                              "Manager if it is not ticked.\n")
                   .arg(ini);
    }
    // For an outcome other than the two above the text stays empty and nothing is printed.
    std::fputs(said.toLocal8Bit().constData(), stdout);
}

template <typename Application, typename Boxes> int enter(int argc, char** argv, bool quiet) {
    // The application object comes first, since the boxes and Main may need it. QApplication
    // cannot start without a usable display, hence the choice of type in main.
    const Application app(argc, argv);
    Boxes boxes;
    const tw::AddInEntry entry = tw::Main(boxes);
    if (!quiet) {
        sayWhatWasDone(entry);
    }
    return 0;
}

} // namespace

// Run by itself the add-in enters itself in VB.INI and ends.
int main(int argc, char** argv) {
    if (const std::optional<int> status = tw::answerStandardOption(argc, argv, "trapwise", kHelpText)) {
        return *status;
    }
    bool quiet = false;
    // Help and version were looked for in the first place alone, so "--quiet --help" ends up here
    // and is refused as unknown.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quiet") == 0 || std::strcmp(argv[i], "-q") == 0) {
            quiet = true;
        } else {
            std::fprintf(stderr, "trapwise: unknown argument '%s'\nUsage: trapwise [--quiet | --help | --version]\n",
                         argv[i]);
            return 2;
        }
    }
    if (!canShowWindows()) {
        return enter<QCoreApplication, tw::StderrMessageBoxes>(argc, argv, quiet);
    }
    return enter<QApplication, tw::QtMessageBoxes>(argc, argv, quiet);
}
