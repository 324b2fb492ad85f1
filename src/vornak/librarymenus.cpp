// The library menus: scanning the folders and filling the menus.
#include "vornak/librarymenus.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "base/message.h"
#include "vornak/cmdids.h"

TParamStr msgInvalidLibraries("Invalid paths for the macro library and the\ninstrument library. "
                              "Please enter valid paths in\nSystem - Preferences - Directories.");
TParamStr msgInvalidInstrumentLibrary(
    "Invalid path for the instrument library.\nPlease enter a valid path in\nSystem - "
    "Preferences - Directories - Directory for Instruments.");
TParamStr msgInvalidMacroLibrary("Invalid path for the macro library.\nPlease enter a valid path "
                                 "in\nSystem - Preferences - Directories - Directory for Macros.");

namespace {

// Per-kind tables, indexed by TKind: index 0 for macros, 1 for instruments.
constexpr const char* kSuffix[2] = {"mdl", "ism"};
constexpr const char* kUserTitle[2] = {"My Macros", "My Instruments"};
constexpr const char* kUserSubfolder[2] = {"Macros", "Instruments"};
constexpr int32_t kOpenId[2] = {kCmdInsertMacroFile, kCmdInsertInstrumentFile};
// Deeper folders are not followed (a link to a parent would never end).
constexpr int32_t kMaxDepth = 8;

// A menu text shows "&" as itself.
QString menuText(QString text) {
    // "Drums & Bass" becomes "Drums && Bass". Without this, Qt would read "& " as a mnemonic and
    // drop the ampersand.
    return text.replace('&', "&&");
}

// An empty path counts as no folder, whatever the current directory holds.
bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

// Each kind is rebuilt from scratch, and its numbers restart at kFirstId. An item's number can
// therefore change between scans when files are added or removed. Attached menus are refilled at
// the end.
void TLibraryMenus::rebuild(const QString& macroDir, const QString& instrumentDir,
                            const QString& userLibrary) {
    const QString installed[2] = {macroDir, instrumentDir};
    for (int32_t k = 0; k < 2; ++k) {
        TNode& root = m_roots[k];
        // Resetting the root and m_files drops every item of the previous scan before numbering
        // begins.
        root = TNode();
        m_files[k].clear();
        int32_t next = kFirstId[k];
        // Folders first, then files, each alphabetically; nothing past the last number.
        std::function<void(const QString&, TNode&, int32_t)> scan =
            [&](const QString& dir, TNode& into, int32_t depth) {
                // Subfolders are scanned before the files of this folder. A subfolder that yields
                // no items is dropped, so empty branches get no submenu.
                const QDir d(dir);
                if (depth < kMaxDepth)
                    for (const QFileInfo& sub : d.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                                QDir::Name | QDir::IgnoreCase)) {
                        TNode folder(menuText(sub.fileName()));
                        scan(sub.filePath(), folder, depth + 1);
                        if (!folder.children.empty()) into.children.push_back(std::move(folder));
                    }
                for (const QFileInfo& f : d.entryInfoList({QString("*.") + kSuffix[k]}, QDir::Files,
                                                          QDir::Name | QDir::IgnoreCase)) {
                    // Once the range is used up, the return ends this folder's file list. Every
                    // later folder returns at its first file, so at most 2000 files per kind are
                    // listed: 8000..9999 for macros.
                    if (next > kLastId[k]) return;
                    into.children.emplace_back(menuText(f.completeBaseName()), next, f.filePath());
                    m_files[k].emplace_back(next++, f.filePath());
                }
            };
        // The installed folder is scanned first and takes the lowest numbers. The user's folder
        // continues from next.
        if (isFolder(installed[k])) scan(installed[k], root, 0);
        const QString own = userLibrary + "/" + kUserSubfolder[k];
        // Canonical paths match when both settings name one folder under different spellings or
        // through a link. Scanning it twice would list each file twice.
        const bool same =
            QFileInfo(own).canonicalFilePath() == QFileInfo(installed[k]).canonicalFilePath();
        if (!same && isFolder(own)) {
            TNode mine(kUserTitle[k]);
            // apart makes fillNode put a separator above the user's submenu.
            mine.apart = true;
            scan(own, mine, 0);
            if (!mine.children.empty()) root.children.push_back(std::move(mine));
        }
    }
    // A QPointer turns null once its menu is deleted, so destroyed attached menus are skipped.
    for (const TAttached& a : m_attached)
        if (a.menu) {
            a.menu->clear();
            fill(a.menu, a.kind, a.router);
        }
}

bool TLibraryMenus::validate(const QString& macroDir, const QString& instrumentDir) {
    const bool macros = isFolder(macroDir);
    const bool instruments = isFolder(instrumentDir);
    // At most one message is shown. Both folders missing gives the combined message rather than
    // two.
    if (!macros && !instruments)
        showMessage(msgInvalidLibraries);
    else if (!instruments)
        showMessage(msgInvalidInstrumentLibrary);
    else if (!macros)
        showMessage(msgInvalidMacroLibrary);
    return macros && instruments;
}

void TLibraryMenus::attach(QMenu* menu, TKind kind, const DRouter& router) {
    m_attached.push_back({menu, kind, router});
    fill(menu, kind, router);
}

void TLibraryMenus::fill(QMenu* menu, TKind kind, const DRouter& router) const {
    fillNode(menu, m_roots[kind], router);
    // A kind with no items shows only "&Open...", with no separator above it.
    if (!m_roots[kind].children.empty()) menu->addSeparator();
    addCommandItem(menu, kOpenId[kind], "&Open...", router);
}

void TLibraryMenus::fillNode(QMenu* menu, const TNode& node, const DRouter& router) const {
    for (const TNode& child : node.children) {
        if (child.apart) menu->addSeparator();
        // An id of 0 marks a folder, which becomes a submenu filled recursively.
        if (child.id == 0)
            fillNode(menu->addMenu(child.title), child, router);
        else
            addCommandItem(menu, child.id, child.title, router);
    }
}

QString TLibraryMenus::fileOf(int32_t id) const {
    // A linear search over both kinds. The two number ranges are disjoint, so at most one entry
    // matches.
    for (const auto& files : m_files)
        for (const auto& [n, file] : files)
            if (n == id) return file;
    return {};
}

std::vector<int32_t> TLibraryMenus::ids(TKind kind) const {
    std::vector<int32_t> out;
    for (const auto& [n, file] : m_files[kind])
        out.push_back(n);
    return out;
}

void TLibraryMenus::registerCommands(DCommandTable& table,
                                     std::function<void(const QString&)> insert) const {
    for (const auto& files : m_files)
        for (const auto& [n, file] : files)
            table.add(
                n, [this, n, insert] { insert(fileOf(n)); },
                [this, n] { return !fileOf(n).isEmpty(); });
}
