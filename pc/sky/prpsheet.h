// Property sheets: a modal dialog of one or more pages of property controls.
//
// A page (TPrpPage) holds its controls in rows, optionally inside titled groups, and
// owns the control objects; the sheet (TPrpSheet) shows its pages as tabs when it has
// more than one. OK reads every control of every page in page order; the first
// invalid one shows its range message, its page comes to the front, it takes the
// focus and the sheet stays open. Otherwise each page's apply action runs, in page
// order, and the sheet closes. Sample-map pages use a single "Done" button instead of
// OK and Cancel, which applies the same way.
//
// Owners set the starting values by control id after the sheet is built and read
// values and changed flags by id on apply. Ids the sheet lacks are ignored on setting,
// so an owner can bind every field it knows and let the table decide which exist.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QDialog>

#include "sky/ctrlers.h"

class QFormLayout;
class QTabWidget;
class QVBoxLayout;

class TPrpPage : public QWidget {
  public:
    explicit TPrpPage(QString title);
    ~TPrpPage() override;

    const QString title;

    // Takes the control; its widget goes into a row of the group (empty: the page's
    // own rows, above the groups that follow).
    template <class T> T* add(std::unique_ptr<T> ctrler, const QString& group = {}) {
        T* raw = ctrler.get();
        place(std::move(ctrler), group);
        return raw;
    }
    TCtrler* ctrler(int32_t id) const;
    const std::vector<std::unique_ptr<TCtrler>>& ctrlers() const { return m_ctrlers; }
    void fillAll();
    // Reads every control; the first invalid one, or null.
    TCtrler* readAll();
    // Runs on OK after every page was read and checked, in page order.
    std::function<void()> apply;
    // Runs on OK after every page was read, before any page applies: false keeps the
    // sheet open with this page in front (the check shows its own message). For what
    // one control cannot judge alone (a folder that must exist).
    std::function<bool()> check;

  private:
    void place(std::unique_ptr<TCtrler> ctrler, const QString& group);
    QFormLayout* rowsOf(const QString& group);

    std::vector<std::unique_ptr<TCtrler>> m_ctrlers;
    QVBoxLayout* m_column;
    QFormLayout* m_rows = nullptr; // the rows being filled
    QString m_group;               // the group m_rows belongs to
};

class TPrpSheet : public QDialog {
  public:
    enum class DButtons { OkCancel, Done };
    explicit TPrpSheet(const QString& caption, DButtons buttons = DButtons::OkCancel,
                       QWidget* parent = nullptr);
    ~TPrpSheet() override;

    TPrpPage* addPage(const QString& title);
    int32_t pageCount() const { return static_cast<int32_t>(m_pages.size()); }
    TPrpPage* page(int32_t index) const { return m_pages.at(static_cast<size_t>(index)); }
    // The page in front, and bringing one to the front.
    TPrpPage* currentPage() const;
    void showPage(int32_t index);

    // The control of the id on any page, or null.
    TCtrler* ctrler(int32_t id) const;
    template <class T> T* find(int32_t id) const { return dynamic_cast<T*>(ctrler(id)); }
    bool has(int32_t id) const { return ctrler(id) != nullptr; }
    // A new starting value for a control with a value of type V (nothing when the sheet
    // lacks the id or the control holds another type).
    template <class V> void setInitial(int32_t id, V v) const {
        if (auto* c = find<TValueCtrler<V>>(id)) c->setInitial(std::move(v));
    }
    // The value read (the starting value before OK); the fallback without the control.
    template <class V> V valueOf(int32_t id, V fallback = {}) const {
        const auto* c = find<TValueCtrler<V>>(id);
        return c ? c->value : fallback;
    }
    // Whether the control exists and changed.
    bool changed(int32_t id) const;
    void setEnabled(int32_t id, bool enabled) const;
    void onClick(int32_t id, std::function<void()> action) const;

    void fillAll();
    // Reads every page in order, then runs the pages' checks; false, with the message
    // shown, at the first invalid control or failed check.
    bool validate();
    // The controls that changed, in page order (after a validate).
    std::vector<TCtrler*> changedCtrlers() const;
    // Validates, applies the pages in order and closes.
    void accept() override;

  private:
    std::vector<TPrpPage*> m_pages; // owned by the tab widget
    QTabWidget* m_tabs;
};
