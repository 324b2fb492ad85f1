// Property sheets and their pages.
#include "sky/prpsheet.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/message.h"

TPrpPage::TPrpPage(QString title) : title(std::move(title)), m_column(new QVBoxLayout(this)) {
    // The stretch stays last and keeps the rows at the top of the page.
    m_column->addStretch(1);
}

TPrpPage::~TPrpPage() = default;

QFormLayout* TPrpPage::rowsOf(const QString& group) {
    // Only the group of the last row is reused: groups "A", "B", "A" in that order give three
    // boxes.
    if (m_rows && group == m_group) return m_rows;
    m_rows = new QFormLayout;
    m_rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_group = group;
    // Rows and groups stack in the order they come, above the stretch at the bottom.
    const int at = m_column->count() - 1;
    if (group.isEmpty()) {
        // An empty group puts the rows straight into the page column, without a frame.
        m_column->insertLayout(at, m_rows);
    } else {
        auto* box = new QGroupBox(group);
        box->setLayout(m_rows);
        m_column->insertWidget(at, box);
    }
    return m_rows;
}

void TPrpPage::place(std::unique_ptr<TCtrler> c, const QString& group) {
    QFormLayout* rows = rowsOf(group);
    // A labelled control gets its name as the row label; otherwise its widget spans the whole row.
    if (c->labelled())
        rows->addRow(c->name, c->widget());
    else
        rows->addRow(c->widget());
    m_ctrlers.push_back(std::move(c));
}

TCtrler* TPrpPage::ctrler(int32_t id) const {
    for (const auto& c : m_ctrlers)
        if (c->id == id) return c.get();
    return nullptr;
}

void TPrpPage::fillAll() {
    for (const auto& c : m_ctrlers)
        c->fill();
}

TCtrler* TPrpPage::readAll() {
    // Stops at the first failure, so the later controls of the page are left unread.
    for (const auto& c : m_ctrlers)
        if (!c->read()) return c.get();
    return nullptr;
}

TPrpSheet::TPrpSheet(const QString& caption, DButtons buttons, QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_tabs->tabBar()->hide(); // shown from the second page on
    m_tabs->setDocumentMode(true);
    layout->addWidget(m_tabs);
    // With Done, the box starts empty and gets one accept-role button, set as the default so Enter
    // presses it.
    auto* box = new QDialogButtonBox(buttons == DButtons::Done
                                         ? QDialogButtonBox::NoButton
                                         : QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    if (buttons == DButtons::Done) {
        QPushButton* done = box->addButton("Done", QDialogButtonBox::AcceptRole);
        done->setDefault(true);
    }
    layout->addWidget(box);
    // The accepted signal reaches the accept override, so Done and OK both validate and apply.
    QObject::connect(box, &QDialogButtonBox::accepted, this, &TPrpSheet::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, this, &TPrpSheet::reject);
}

TPrpSheet::~TPrpSheet() = default;

TPrpPage* TPrpSheet::addPage(const QString& title) {
    auto* page = new TPrpPage(title);
    m_pages.push_back(page);
    m_tabs->addTab(page, title);
    // The tab bar appears from the second page on; document mode is kept only while there is a
    // single page.
    m_tabs->tabBar()->setVisible(m_pages.size() > 1);
    m_tabs->setDocumentMode(m_pages.size() == 1);
    return page;
}

TPrpPage* TPrpSheet::currentPage() const {
    // Every tab comes from addPage, so the cast holds.
    return static_cast<TPrpPage*>(m_tabs->currentWidget());
}

void TPrpSheet::showPage(int32_t index) {
    m_tabs->setCurrentIndex(index);
}

TCtrler* TPrpSheet::ctrler(int32_t id) const {
    for (const TPrpPage* p : m_pages)
        if (TCtrler* c = p->ctrler(id)) return c;
    return nullptr;
}

bool TPrpSheet::changed(int32_t id) const {
    const TCtrler* c = ctrler(id);
    return c && c->changed();
}

void TPrpSheet::setEnabled(int32_t id, bool enabled) const {
    if (TCtrler* c = ctrler(id)) c->setEnabled(enabled);
}

void TPrpSheet::onClick(int32_t id, std::function<void()> action) const {
    if (auto* b = find<TCtrlerButton>(id)) b->setAction(std::move(action));
}

void TPrpSheet::fillAll() {
    for (TPrpPage* p : m_pages)
        p->fillAll();
}

bool TPrpSheet::validate() {
    // This first pass reads every page before any check runs, so each check sees all values
    // already read.
    for (TPrpPage* p : m_pages)
        if (TCtrler* bad = p->readAll()) {
            m_tabs->setCurrentWidget(p);
            // Focus goes to the failing control's widget after its page has come to the front.
            showMessage(msgValueRange);
            bad->widget()->setFocus();
            return false;
        }
    for (TPrpPage* p : m_pages)
        if (p->check && !p->check()) {
            // A failed check shows its own message; here only its page is brought forward.
            m_tabs->setCurrentWidget(p);
            return false;
        }
    return true;
}

std::vector<TCtrler*> TPrpSheet::changedCtrlers() const {
    std::vector<TCtrler*> out;
    for (const TPrpPage* p : m_pages)
        for (const auto& c : p->ctrlers())
            if (c->changed()) out.push_back(c.get());
    return out;
}

void TPrpSheet::accept() {
    if (!validate()) return;
    // A page whose change is refused shows the message and the sheet stays open; the
    // owner's apply leaves the document as it was when it raises.
    try {
        // When a page raises, the pages before it have already applied by the time the error is
        // shown.
        for (TPrpPage* p : m_pages)
            if (p->apply) p->apply();
    } catch (const TError&) {
        showCurrentError();
        return;
    }
    // Reached only when every apply has returned; closes the dialog as accepted.
    QDialog::accept();
}
