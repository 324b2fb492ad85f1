// The recent-files list.
#include "vornak/filemenu.h"

#include <algorithm>

#include <QAction>
#include <QMenu>

#include "base/settings.h"
#include "sky/app.h"
#include "sky/menus.h"

// Reading stops at the first empty value, so a gap hides every later entry: with File1 and File2
// set and File3 empty, only two paths load, even when File4 is set.
void TFileMenu::load() {
    m_paths.clear();
    for (int32_t n = 1; n <= kMaxEntries; ++n) {
        const TStr path = TSettings::readText(TStr(("File" + std::to_string(n)).c_str()), "");
        if (path.isEmpty()) break;
        m_paths.push_back(QString::fromUtf8(path.c_str()));
    }
    rebuild();
}

// The batch groups the writes. All eight keys are deleted first, so a list shorter than the stored
// one leaves no stale FileN values behind.
void TFileMenu::store() const {
    TSettingsBatch batch;
    for (int32_t n = 1; n <= kMaxEntries; ++n)
        TSettings::deleteValue(TStr(("File" + std::to_string(n)).c_str()));
    for (size_t i = 0; i < m_paths.size(); ++i)
        TSettings::writeText(TStr(("File" + std::to_string(i + 1)).c_str()),
                             TStr(m_paths[i].toUtf8().constData()));
}

void TFileMenu::attach(QMenu* menu, QAction* before) {
    m_menu = menu;
    m_before = before;
    rebuild();
}

// An equal path is removed first, so re-adding moves it to the top instead of duplicating it. The
// comparison is exact, so paths that differ in case or in separators stay separate.
void TFileMenu::add(const QString& path) {
    if (path.isEmpty()) return;
    std::erase(m_paths, path);
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > static_cast<size_t>(kMaxEntries)) m_paths.resize(kMaxEntries);
    rebuild();
}

void TFileMenu::remove(const QString& path) {
    std::erase(m_paths, path);
    rebuild();
}

QString TFileMenu::entry(int32_t n) const {
    return n >= 0 && n < count() ? m_paths[n] : QString();
}

// Example: C:\music\ens\live.ens has its first separator at index 2 and its last at 12, giving "C"
// + "..." + "live.ens". For /a/b.ens the first separator is at 0, and max keeps the left part
// empty: "...b.ens".
QString TFileMenu::shortened(const QString& path) {
    const auto isSep = [](QChar c) { return c == '\\' || c == '/'; };
    qsizetype first = -1, last = -1, seps = 0;
    for (qsizetype i = 0; i < path.size(); ++i)
        if (isSep(path[i])) {
            if (first < 0) first = i;
            last = i;
            ++seps;
        }
    if (seps < 2) return path;
    return path.left(std::max<qsizetype>(0, first - 1)) + "..." + path.mid(last + 1);
}

// Deletes every item whose id runs from the separator's id to the last entry id, so the items of
// an earlier rebuild go before new ones are made. Without an attached menu this does nothing;
// attach rebuilds later.
void TFileMenu::rebuild() {
    if (!m_menu) return;
    for (QAction* a : m_menu->actions()) {
        const int32_t id = a->data().toInt();
        if (id >= kSeparatorId && id <= kFirstId + kMaxEntries - 1) {
            m_menu->removeAction(a);
            delete a;
        }
    }
    if (m_paths.empty()) return;
    QAction* sep = new QAction(m_menu);
    sep->setSeparator(true);
    sep->setData(kSeparatorId);
    m_menu->insertAction(m_before, sep);
    // Each item is inserted just above m_before, which keeps the entries in list order, and item i
    // gets the command id kFirstId + i.
    for (size_t i = 0; i < m_paths.size(); ++i) {
        QAction* a = makeCommandItem(m_menu, kFirstId + static_cast<int32_t>(i),
                                     shortened(m_paths[i]), DApp::instance()->router());
        m_menu->insertAction(m_before, a);
    }
}
