// The panel window: views from the model, keys, editing and following the model.
#include "vornak/panelwnd.h"

#include <algorithm>
#include <functional>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "base/message.h"
#include "mod/mod.h"
#include "mod/typenumbers.h"
#include "mod/undo.h"
#include "sky/app.h"
#include "sky/qtext.h"
#include "vornak/cmdids.h"
#include "vornak/ctrlview.h"
#include "vornak/insertmenu.h"
#include "vornak/panelctrl.h"
#include "vornak/panelpictures.h"

TParamStr
    msgPanelCutFrames("You cannot use Cut or Copy in the Panel with Macro or Instrument frames.");

namespace {

enum : int32_t {
    kKeyUp = 0,
    kKeyDown = 1,
    kKeyLeft = 2,
    kKeyRight = 3,
    kKeyPageUp = 4,
    kKeyPageDown = 5
};

constexpr int32_t kInsertStep = 16;

// A new control's places on both panels and the panel it shows on: the ensemble panel
// when its instrument is the top module, else its instrument's own panel. Every insert
// point used moves on. The top module's own panel is the ensemble panel, so both its
// positions come from the one insert point.
void placeOnPanels(KSModul& m) {
    if (!m.modType || m.modType->panelKind == kPanelNone) return;
    KSModul& instr = lockOwnerOf(m);
    const bool top = instr.parent == nullptr;
    m.panelPos = instr.panelInsert;
    instr.panelInsert = {instr.panelInsert.x + kInsertStep, instr.panelInsert.y + kInsertStep};
    if (top) {
        m.ensPanelPos = m.panelPos;
    } else {
        // The instrument's second insert point, for the ensemble panel.
        m.ensPanelPos = {instr.panelWords[0], instr.panelWords[1]};
        instr.panelWords[0] += kInsertStep;
        instr.panelWords[1] += kInsertStep;
    }
    m.flags &= ~(kModShowInInstr | kModShowInEnsemble);
    if (m.modType->panelKind != kPanelGraph)
        m.flags |= top ? kModShowInEnsemble : kModShowInInstr;
    else if (m.group == kGroupBasic && m.type == kBasicScope)
        // A Scope shows on the panel it was inserted from.
        m.flags |= top ? kModShowInEnsemble : kModShowInInstr;
}

} // namespace

// --- The drawing surface ---------------------------------------------------------------

TPanelView::TPanelView(TPanelWnd& o) : TVornakWnd(*o.container().ensemble), owner(o) {}

void TPanelView::selectionChanged() {
    for (TCtrlView* v : owner.ctrlViews())
        if (v->stale()) v->invalidate();
    owner.host().panelSelectionChanged(owner.container());
}

void TPanelView::viewsMoved() {
    owner.layoutFrames();
}

void TPanelView::setInsertPoint(QPoint p) {
    owner.container().panelInsert = {p.x(), p.y()};
}

void TPanelView::backgroundContextMenu(const DMouse& m) {
    if (auto menu = owner.backgroundMenu()) menu->exec(mapToGlobal(m.pos));
}

void TPanelView::keyAction(int32_t action) {
    owner.keyAction(action);
}

void TPanelView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!viewAt(event->position().toPoint())) {
        owner.host().showStructure(owner.container());
        return;
    }
    TVornakWnd::mouseDoubleClickEvent(event);
}

// --- The window ------------------------------------------------------------------------

TPanelWnd::TPanelWnd(IPanelHost& host, KSModul& container)
    : m_host(host), m_container(container), m_view(new TPanelView(*this)) {
    setWidget(m_view);
    setWidgetResizable(false);
    setAttribute(Qt::WA_DeleteOnClose);
    m_view->setBackgroundTexture(
        panelPicture(ensemblePanel() ? kPicEnsembleTexture : kPicInstrumentTexture));
    m_container.panelWnd = this;
    registerCommands();
    resync();
    m_seenChanges = m_container.ensemble->changeCount();
    if (DApp* app = DApp::instance()) app->timers().add(DTimerSet::kTickMs, &TPanelWnd::tick, this);
}

TPanelWnd::~TPanelWnd() {
    if (DApp* app = DApp::instance()) app->timers().remove(&TPanelWnd::tick, this);
    m_view->removeAllViews();
    if (!m_gone) m_container.panelWnd = nullptr;
}

void TPanelWnd::closing() {
    if (m_gone || m_detached) return;
    // A step of its own; the container keeps the window's place.
    m_container.ensemble->undo().recordNow(kUndoClosePanel, &m_container);
    storeState();
    m_detached = true;
}

void TPanelWnd::closeEvent(QCloseEvent* event) {
    closing(); // the sub-window is still whole here, unlike in the destructor
    QScrollArea::closeEvent(event);
}

bool TPanelWnd::ensemblePanel() const {
    return m_container.parent == nullptr;
}

int32_t TPanelWnd::tick(void* self) {
    static_cast<TPanelWnd*>(self)->poll();
    return 1;
}

void TPanelWnd::poll() {
    if (m_gone) return;
    const uint32_t changes = m_container.ensemble->changeCount();
    if (changes != m_seenChanges) {
        m_seenChanges = changes;
        resync();
    }
    // Every view of the surface is a control view; looking needs no list of them.
    for (const auto& v : m_view->views()) {
        auto* c = static_cast<TCtrlView*>(v.get());
        if (c->stale()) c->invalidate();
    }
}

std::vector<TCtrlView*> TPanelWnd::ctrlViews() const {
    std::vector<TCtrlView*> out;
    out.reserve(m_view->views().size());
    for (const auto& v : m_view->views())
        out.push_back(static_cast<TCtrlView*>(v.get()));
    return out;
}

TCtrlView* TPanelWnd::viewOf(const KSModul& module) const {
    for (const auto& v : m_view->views())
        if (auto* c = static_cast<TCtrlView*>(v.get()); &c->module == &module) return c;
    return nullptr;
}

void TPanelWnd::resync() {
    setWindowTitle(qs(m_container.label) + " - Panel");
    const std::vector<KSModul*> shown = panelModules(m_container, ensemblePanel());
    for (TCtrlView* v : ctrlViews())
        if (std::find(shown.begin(), shown.end(), &v->module) == shown.end()) m_view->removeView(v);
    // Frames come before what they hold (structure order), so they paint beneath it.
    for (KSModul* m : shown)
        if (!viewOf(*m))
            if (std::unique_ptr<TCtrlView> v = makeCtrlView(*m_view, *m))
                m_view->addView(std::move(v));
    for (TCtrlView* v : ctrlViews())
        if (!v->module.isContainer()) v->layout();
    layoutFrames();
    m_view->updateExtent();
    resizeContent();
    m_view->update();
}

void TPanelWnd::layoutFrames() {
    // Inner frames first: an outer frame takes the inner one's rectangle.
    const std::vector<TCtrlView*> views = ctrlViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->module.isContainer()) {
            (*it)->invalidate();
            (*it)->layout();
            (*it)->invalidate();
        }
}

void TPanelWnd::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    resizeContent();
}

void TPanelWnd::resizeContent() {
    m_view->resize(m_view->minimumSize().expandedTo(viewport()->size()));
}

// --- Edits -------------------------------------------------------------------------------

KSModul* TPanelWnd::insertControl(const TInsertItem& item, KSModul& into) {
    KEnsemble& ens = *into.ensemble;
    if (!into.mayCreateChild(item.group, item.type)) return nullptr;
    ens.undo().recordNow(kUndoInsertModule);
    KSModul* m = nullptr;
    {
        KChangeBracket bracket(&ens);
        m = into.createChild(item.group, item.type);
        if (!m) return nullptr;
        m->pos = m_host.takeStructureInsertPoint(into);
        if (item.id == kCmdInsertKnob) { // the Knob is a Fader labelled "Knob" in control style 2
            m->label = "Knob";
            m->flags &= ~kModLabelFollows;
            m->ctrlStyle = kStyleKnob;
        }
        placeOnPanels(*m);
    }
    for (TCtrlView* v : ctrlViews())
        v->module.selected = false;
    m->selected = true;
    m_seenChanges = ens.changeCount();
    resync();
    m_host.panelSelectionChanged(into);
    return m;
}

void TPanelWnd::deleteSelection() {
    std::vector<KSModul*> doomed;
    for (TCtrlView* v : ctrlViews())
        if (v->module.selected && v->module.parent) doomed.push_back(&v->module);
    // A control inside a frame that goes goes with it.
    std::erase_if(doomed, [&](const KSModul* m) {
        return std::any_of(doomed.begin(), doomed.end(),
                           [m](const KSModul* f) { return f != m && liesInside(*m, *f); });
    });
    if (doomed.empty()) return;
    KEnsemble& ens = *m_container.ensemble;
    ens.undo().recordNow(kUndoDeleteControls);
    {
        KChangeBracket bracket(&ens);
        for (KSModul* m : doomed)
            m->parent->deleteChild(m); // its views go through moduleGoing
    }
    m_seenChanges = ens.changeCount();
    resync();
    m_host.panelSelectionChanged(m_container);
}

void TPanelWnd::selectAll() {
    // Only what this panel shows: modules selected elsewhere in the container would
    // otherwise ride along with the next Delete.
    std::function<void(KSModul&)> clear = [&](KSModul& node) {
        for (int32_t i = 0; i < node.childCount(); ++i) {
            node.child(i)->selected = false;
            clear(*node.child(i));
        }
    };
    clear(m_container);
    for (TCtrlView* v : ctrlViews())
        v->module.selected = true;
    m_view->update();
    m_host.panelSelectionChanged(m_container);
}

void TPanelWnd::keyAction(int32_t action) {
    const std::vector<TCtrlView*> views = ctrlViews();
    if (action == kKeyLeft || action == kKeyRight) {
        // The walk goes through the controls of this panel, in structure order.
        if (views.empty()) return;
        const auto first = std::find_if(views.begin(), views.end(),
                                        [](TCtrlView* v) { return v->module.selected; });
        const int32_t n = static_cast<int32_t>(views.size());
        int32_t at = 0;
        if (first == views.end())
            at = action == kKeyLeft ? n - 1 : 0;
        else
            at = (static_cast<int32_t>(first - views.begin()) + (action == kKeyLeft ? n - 1 : 1)) %
                 n;
        for (TCtrlView* v : views)
            v->module.selected = false;
        views[size_t(at)]->module.selected = true;
        m_view->update();
        m_host.panelSelectionChanged(m_container);
        return;
    }
    const int32_t steps = action == kKeyUp       ? 1
                          : action == kKeyDown   ? -1
                          : action == kKeyPageUp ? 10
                                                 : -10;
    KEnsemble& ens = *m_container.ensemble;
    for (TCtrlView* v : views) {
        KSModul& m = v->module;
        if (!m.selected || !v->operable()) continue;
        const int32_t p = steppedPosition(m, steps);
        if (p == m.currentPosition()) continue;
        ens.undo().recordCoalesced(kUndoChangeControls, &m);
        m.setPosition(p);
        repaintCtrlViews(m);
    }
}

void TPanelWnd::toggleLock() {
    const bool locked = panelLocked(m_container);
    m_container.ensemble->undo().recordNow(locked ? kUndoUnlockPanel : kUndoLockPanel,
                                           &m_container);
    setPanelLocked(m_container, !locked);
}

// --- Window state -------------------------------------------------------------------------

void TPanelWnd::storeState() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        const QRect r = sub->geometry();
        m_container.panelRect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    m_container.panelScroll = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TPanelWnd::placeSubWindow(QMdiSubWindow& sub) {
    const TArea& r = m_container.panelRect;
    if (r.right > r.left + 50 && r.bottom > r.top + 50) {
        sub.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        // Large enough for what the panel shows, within reason.
        const QSize want = m_view->minimumSize().boundedTo(QSize(760, 520)).expandedTo({320, 200});
        sub.resize(want + QSize(24, 40));
    }
    resizeContent();
    horizontalScrollBar()->setValue(m_container.panelScroll.x);
    verticalScrollBar()->setValue(m_container.panelScroll.y);
}

// --- Following the model -------------------------------------------------------------------

void TPanelWnd::nodeGoing() {
    m_gone = true;
    m_view->removeAllViews();
    QWidget* sub = parentWidget();
    if (auto* s = qobject_cast<QMdiSubWindow*>(sub)) {
        if (QMdiArea* mdi = s->mdiArea()) mdi->removeSubWindow(s);
    }
    (sub ? sub : this)->hide();
    (sub ? sub : this)->deleteLater();
}

void TPanelWnd::moduleGoing(const KSModul& module) {
    if (TCtrlView* v = viewOf(module)) m_view->removeView(v);
}
