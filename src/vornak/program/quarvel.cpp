// quarvel [FILE]: the desktop program. Opens the main window with the ensemble,
// instrument or macro FILE, or with the ensemble shown last.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QIcon>

#include "base/folders.h"
#include "base/settings.h"
#include "sky/dialogs.h"
#include "sky/guard.h"
#include "sky/mainframe.h"
#include "vornak/devicecommands.h"
#include "vornak/startdlg.h"
#include "vornak/vornak.h"

namespace {

// Printed to stdout for --help or -h and exit code 0, or to stderr with exit code 2 for any other
// option starting with a dash or for a second file.
constexpr const char* kUsage =
    "usage: quarvel [FILE]\n"
    "\n"
    "Opens the Quarvel window with FILE (an ensemble .ens, instrument .ism or macro\n"
    ".mdl), or with the ensemble shown last. An instrument or macro goes into a new\n"
    "ensemble. Without a display, quarvel-render renders an ensemble to a WAV file\n"
    "and quarvel-play plays one on a sound card or JACK.\n"
    "\n"
    "Options:\n"
    "  --help   show this text\n"
    "\n"
    "Files:\n"
    "  ~/.config/Orvalis/Vornak 2.0 Demo.conf\n"
    "      the settings\n"
    "  ~/.local/share/quarvel/Library\n"
    "      your own library: the file dialogs for ensembles, instruments, macros\n"
    "      and sounds start in its folders, so what you save goes there\n"
    "  /usr/share/quarvel/Library (share/quarvel/Library beside the program's bin)\n"
    "      the demo ensembles, instruments and macros that come with Quarvel;\n"
    "      read-only\n"
    "\n"
    "Environment:\n"
    "  XDG_CONFIG_HOME      holds the settings folder Orvalis (default ~/.config)\n"
    "  XDG_DATA_HOME        holds your library (default ~/.local/share)\n"
    "  QUARVEL_CONFIG_DIR   the settings folder itself, in place of the above\n";

// A display counts as present when any of the three variables is set and not empty.
// QT_QPA_PLATFORM counts too, so a run with an explicit platform such as offscreen passes even
// without DISPLAY or WAYLAND_DISPLAY.
bool hasDisplay() {
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Arguments are checked left to right, so order matters. "quarvel a --help" prints the
        // help and exits 0. "quarvel a b" and "quarvel -x --help" exit 2 before any help is seen.
        if (argv[i][0] == '-' || file) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        file = argv[i];
    }
    // Tested before the application object is built; without a display the program exits 1 with
    // its own message instead of reaching Qt.
    if (!hasDisplay()) {
        std::fputs("quarvel: no display (DISPLAY and WAYLAND_DISPLAY are not set); use "
                   "quarvel-render or quarvel-play to render or play without a window.\n",
                   stderr);
        return 1;
    }
    DGuardedApplication qapp(argc, argv);
    QApplication::setApplicationName("Quarvel");
    // The window belongs to the menu entry quarvel.desktop and, installed, shows its
    // icon from the icon theme.
    QGuiApplication::setDesktopFileName("quarvel");
    QApplication::setWindowIcon(QIcon::fromTheme("quarvel"));
    TSettings::open(TSettings::kDefaultKey);
    makeUserLibrary();
    useLivePorts(true); // the window plays through ALSA or JACK when it can

    installQtDialogs();
    // Shown and given one pass of the event loop before TVornak is built, so it is already on the
    // screen while the program loads.
    auto* start = new TStartDlg; // deletes itself when it closes
    start->show();
    QApplication::processEvents();
    TVornak::TStartOptions options;
    // Without a file, options.file keeps its default and the program starts with the ensemble
    // shown last.
    if (file) options.file = QString::fromLocal8Bit(file);
    TVornak app(options);
    app.mainFrame().show();
    // Raised after the main window is shown, so the start dialog stays above it until it closes.
    start->raise();
    start->closeAfter();
    return QApplication::exec();
}
