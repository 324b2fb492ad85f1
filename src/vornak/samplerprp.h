// The sample-map pages of the sample players: the module's general fields (applied
// when the page closes with "Done") and the map itself, edited at once: load, add,
// sort and save the map; replace, delete, edit and reload the selected entry; its
// zone, root key, tuning, gain, pan, direction and loop settings.
//
// Every immediate change first reads its files (a file that cannot be read records
// nothing), then records "Change Properties" once per page, changes the map inside a
// change bracket (the engine lock is held while the map changes under the players),
// and tells the module's players that their map changed, which builds the analyses
// they need (asking whether to save an analysed file) before it takes the lock.
//
// Thread: user-interface thread.
#pragma once

#include <functional>
#include <memory>

#include "vornak/modprp.h"

class KSModul;
class TAudioFileMap;
class TAudioFileMapEntry;
class QWidget;

class TSamplerPrp {
  public:
    TSamplerPrp(KSModul& module, QWidget* parent = nullptr);
    ~TSamplerPrp();
    TPrpSheet& sheet() const { return m_general.sheet(); }
    bool exec();

    // The selected entry (null: none) and selecting one by its line (-1: none).
    TAudioFileMapEntry* selected() const;
    void select(int32_t row);
    // The list's line of an entry: "60  (C3) - piano", with the sample's state.
    static QString lineOf(const TAudioFileMapEntry& entry);

    // The immediate actions, as the buttons run them (tests call them directly).
    void addSample(const QString& path);
    void replaceSample(const QString& path);
    void loadMap(const QString& path);
    void deleteSelected();

  private:
    TAudioFileMap& map() const;
    // Runs an immediate change of the map (changeSampleMap, audiocommands.h): `read`
    // first, then the step (once per page) and the edit; a refused change shows its
    // message and records nothing.
    void change(const std::function<void(TAudioFileMap&)>& edit,
                const std::function<bool()>& read = {});
    void bindControls();
    void refresh();
    void showSelected();

    KSModul& m_module;
    TModPrp m_general;
    int32_t m_row = -1;
    bool m_recorded = false;
};
