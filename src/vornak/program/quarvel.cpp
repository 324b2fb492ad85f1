// quarvel [FILE]: the desktop program. Opens the main window with the ensemble,
// instrument or macro FILE, or with the ensemble shown last.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>

#include "base/settings.h"
#include "sky/mainframe.h"
#include "vornak/vornak.h"

namespace {

constexpr const char* kUsage =
    "Usage: quarvel [FILE]\n"
    "Opens the Quarvel window with FILE (an ensemble .ens, instrument .ism or macro .mdl),\n"
    "or with the ensemble shown last.\n"
    "  --help   show this text\n"
    "Without a display, quarvel-render renders an ensemble to a WAV file and\n"
    "quarvel-play plays one on a sound card or JACK.\n";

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
        if (argv[i][0] == '-' || file) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        file = argv[i];
    }
    if (!hasDisplay()) {
        std::fputs("quarvel: no display (DISPLAY and WAYLAND_DISPLAY are not set); use "
                   "quarvel-render or quarvel-play to render or play without a window.\n",
                   stderr);
        return 1;
    }
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Quarvel");
    TSettings::open(TSettings::kDefaultKey);
    TVornak::TStartOptions options;
    if (file) options.file = QString::fromLocal8Bit(file);
    TVornak app(options);
    app.mainFrame().show();
    return QApplication::exec();
}
