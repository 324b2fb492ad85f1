// The snapshot dialog of an instrument ("Snapshots"): a list of the stored snapshots,
// a number and a label, and Store, Overwrite and Delete, each recorded as one
// "Change Snapshot" step that closes the dialog. Snapshots are recalled from the
// control box.
//
// Thread: user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

class KInstr;
class QWidget;
class TPrpSheet;
class TParamStr;

// "Snapshot number must be between 1 and 128."
extern TParamStr msgSnapshotNumber;

enum TSnapField : int32_t {
    kFieldSnapList = 3740,
    kFieldSnapNumber = 3620,
    kFieldSnapLabel = 3621,
    kFieldSnapStore = 3582,
    kFieldSnapOverwrite = 3580,
    kFieldSnapDelete = 3581,
};

class TSnapPrpDlg {
  public:
    TSnapPrpDlg(KInstr& instr, QWidget* parent = nullptr);
    ~TSnapPrpDlg();
    TSnapPrpDlg(const TSnapPrpDlg&) = delete;
    TSnapPrpDlg& operator=(const TSnapPrpDlg&) = delete;

    TPrpSheet& sheet() const { return *m_sheet; }
    int exec();

    // The stored snapshots the list offers (0-based numbers), and the one chosen.
    const std::vector<int32_t>& listed() const { return m_listed; }
    int32_t chosen() const { return m_chosen; }
    // What the number and label fields show now.
    int32_t numberField() const;
    QString labelField() const;
    // The user's actions (the buttons and the list call them).
    void choose(int32_t entry);
    void setFields(int32_t number, const QString& label);
    // False, with the message and nothing stored, for a number outside 1 to 128.
    bool store();
    void overwrite();
    void remove();

  private:
    void close();

    KInstr& m_instr;
    std::vector<int32_t> m_listed;
    int32_t m_chosen = -1;
    std::unique_ptr<TPrpSheet> m_sheet;
};
