// TFileMenu: the recent-files list, up to 8 paths, most recent first, shown in the
// File menu before "E&xit" with ids 1021 + n and a separator (1020) before them.
// Stored as the settings "File1" .. "File8".
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

class QMenu;
class QAction;

class TFileMenu {
  public:
    static constexpr int32_t kMaxEntries = 8;
    static constexpr int32_t kSeparatorId = 1020;
    static constexpr int32_t kFirstId = 1021;

    // Reads "File1".. until the first missing or empty value.
    void load();
    // Deletes the eight values, then writes the entries in order.
    void store() const;

    // The menu and the item the entries go before ("E&xit"); rebuilds the items.
    void attach(QMenu* menu, QAction* before);
    // Moves the path to the top (inserting it, dropping the eighth entry when full).
    void add(const QString& path);
    void remove(const QString& path);
    int32_t count() const { return static_cast<int32_t>(m_paths.size()); }
    // Entry n, or "" when n >= count.
    QString entry(int32_t n) const;

    // The text of an item: with two or more backslashes or slashes, the characters
    // before the first one except its last, "...", and the characters after the last;
    // otherwise the whole path.
    static QString shortened(const QString& path);

  private:
    void rebuild();
    std::vector<QString> m_paths;
    QMenu* m_menu = nullptr;
    QAction* m_before = nullptr;
};
