// The common part of the panel control views: rectangles, label and value, pointer,
// selection, moving, and the registry that lets the engine's display marks reach
// every view of a module.
#include "vornak/ctrlview.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <QMenu>
#include <QPainter>

#include "base/valfmt.h"
#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/app.h"
#include "sky/qtext.h"
#include "vornak/ctrlviews.h"
#include "vornak/panelctrl.h"
#include "vornak/panelwnd.h"

namespace {

const QColor kSelectedLabel(215, 20, 40);
const QColor kValueField(50, 50, 50);

// Every view of every module on the open panels (at most two per module per panel).
std::unordered_map<const KSModul*, std::vector<TCtrlView*>>& registry() {
    // A function-local static, created on first use. Views add themselves in their constructor and
    // remove themselves in their destructor, so every pointer listed belongs to a live view.
    static std::unordered_map<const KSModul*, std::vector<TCtrlView*>> views;
    return views;
}

std::unordered_set<const KSModul*>& watchedDisplays() {
    // Modules that have a refresh watch at present; there is at most one watch per module.
    static std::unordered_set<const KSModul*> watched;
    return watched;
}

void refreshViewsOf(const KSModul* module) {
    // The lookup happens when the watch fires, so views destroyed in the meantime are not reached,
    // and a module with no views left does nothing.
    const auto it = registry().find(module);
    if (it == registry().end()) return;
    for (TCtrlView* v : it->second)
        v->refreshDisplay();
}

} // namespace

void repaintCtrlViews(const KSModul& module) {
    const auto it = registry().find(&module);
    if (it == registry().end()) return;
    for (TCtrlView* v : it->second)
        v->invalidate();
}

void watchDisplay(TCtrlView& view) {
    // One watch per module serves all its views; it ends with the last of them.
    if (!watchedDisplays().insert(&view.module).second) return;
    if (DApp* app = DApp::instance())
        app->refresh().watchFlag(&view.module, view.module.displayChanged, kDisplayRepaintDue,
                                 kDisplayIdle, [m = &view.module] { refreshViewsOf(m); });
}

TCtrlView::TCtrlView(TPanelView& s, KSModul& m) : module(m), surface(s) {
    registry()[&module].push_back(this);
}

// Removes this view. When it was the module's last view, the module's entry goes too and, if the
// module was watched, its watch ends; a module that was never watched skips the unwatch.
TCtrlView::~TCtrlView() {
    const auto it = registry().find(&module);
    if (it == registry().end()) return;
    std::erase(it->second, this);
    if (!it->second.empty()) return;
    registry().erase(it);
    if (watchedDisplays().erase(&module) == 0) return;
    if (DApp* app = DApp::instance()) app->refresh().unwatch(&module);
}

bool TCtrlView::onEnsemblePanel() const {
    return surface.owner.ensemblePanel();
}

bool TCtrlView::smallDesign() const {
    return (module.flags & kModSmallDesign) != 0;
}

bool TCtrlView::labelHidden() const {
    return (module.flags & kModLabelHidden) != 0;
}

bool TCtrlView::valueHidden() const {
    return (module.flags & kModValueHidden) != 0;
}

bool TCtrlView::smallLabel() const {
    return smallDesign();
}

void TCtrlView::layout() {
    // Cleared first because arrange sets only the rectangles its kind uses. A lamp never sets
    // m_value, so paintValue finds it empty and draws nothing.
    m_label = m_active = m_value = QRect();
    const QSize size = arrange();
    const TPnt& at = panelPosition(module, onEnsemblePanel());
    rect = QRect(QPoint(at.x, at.y), size);
    // -1 makes stale() true for an operable control until its next paint.
    m_drawnPosition = -1;
}

bool TCtrlView::stale() const {
    // Compares with the values paint() last recorded. Positions are compared only for operable
    // controls, because only they record m_drawnPosition.
    return module.selected != m_drawnSelected ||
           (operable() && module.currentPosition() != m_drawnPosition);
}

QRect TCtrlView::activeWindowRect() const {
    // m_active is relative to the view; adding the window top-left of the view puts it in window
    // coordinates.
    return operable() ? m_active.translated(windowRect().topLeft()) : QRect();
}

bool TCtrlView::isSelected() const {
    return module.selected;
}

void TCtrlView::setSelected(bool selected) {
    if (module.selected == selected) return;
    module.selected = selected;
    // Repaints every view of the module on every panel, so both views on a panel and other panels
    // all show the change.
    repaintCtrlViews(module);
}

bool TCtrlView::isLocked() const {
    return panelLocked(lockOwnerOf(module));
}

int32_t TCtrlView::moveUndoKind() const {
    return kUndoMoveControls;
}

void TCtrlView::moveTo(QPoint topLeft) {
    rect.moveTopLeft(topLeft);
    // Stores the new place in the module's position for this panel kind (ensemble panel or not),
    // so each kind keeps its own place.
    panelPosition(module, onEnsemblePanel()) = {topLeft.x(), topLeft.y()};
}

void TCtrlView::mousePress(const DMouse& m) {
    // A press in the active part starts operating: the control receives points relative to the
    // view, and selection and moving are skipped. Any other press goes to the base view.
    if (activeWindowRect().contains(m.pos)) {
        m_operating = true;
        operatePress(m.pos - windowRect().topLeft());
        return;
    }
    TVornakView::mousePress(m);
}

void TCtrlView::mouseMove(const DMouse& m) {
    // While operating, moves go to the control even after the pointer leaves the active part,
    // until the release.
    if (m_operating) {
        operateDrag(m.pos - windowRect().topLeft());
        return;
    }
    TVornakView::mouseMove(m);
}

void TCtrlView::mouseRelease(const DMouse& m) {
    if (m_operating) {
        m_operating = false;
        operateRelease();
        // The run of changes of this press ends here.
        module.ensemble->undo().resetPending();
        return;
    }
    TVornakView::mouseRelease(m);
}

void TCtrlView::mouseDouble(const DMouse& m) {
    surface.owner.ctrlDefault(*this, m.pos);
}

void TCtrlView::contextMenu(const DMouse& m) {
    // No menu opens when the owner returns none.
    if (auto menu = surface.owner.ctrlMenu(*this)) menu->exec(surface.mapToGlobal(m.pos));
}

QString TCtrlView::hint(QPoint) const {
    return qs(module.desc);
}

void TCtrlView::applyPosition(int32_t position) {
    // Coalesced recording merges the calls of one press into a single undo step; mouseRelease ends
    // the run with resetPending.
    module.ensemble->undo().recordCoalesced(kUndoChangeControls, &module);
    module.setPosition(position);
    repaintCtrlViews(module);
}

QString TCtrlView::valueText() const {
    const double v = module.valueOfPosition();
    // The small design uses the short value format.
    return qs(smallDesign() ? formatValueShort(v) : formatValueLong(v));
}

void TCtrlView::paintLabel(QPainter& p) const {
    if (m_label.isEmpty()) return;
    QFont f = p.font();
    f.setPixelSize(smallLabel() ? 9 : 11);
    p.setFont(f);
    p.setPen(module.selected ? kSelectedLabel : Qt::black);
    p.drawText(m_label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, qs(module.label));
}

void TCtrlView::paintValue(QPainter& p) const {
    if (m_value.isEmpty()) return;
    p.fillRect(m_value, kValueField);
    QFont f = p.font();
    f.setPixelSize(smallDesign() ? 9 : 11);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(m_value, Qt::AlignCenter, valueText());
}

void TCtrlView::paint(QPainter& p) {
    // The drawn selection and position are recorded before drawing, so stale() compares the module
    // with this paint. Label, control and value are drawn in that order, so a later part is drawn
    // over an earlier one.
    m_drawnSelected = module.selected;
    if (operable()) m_drawnPosition = module.currentPosition();
    paintLabel(p);
    paintControl(p);
    paintValue(p);
}

std::unique_ptr<TCtrlView> makeCtrlView(TPanelView& surface, KSModul& module) {
    // Containers get a frame whatever their panel kind. A module without modType falls to the
    // default case and gets null, which the caller must handle.
    if (module.isContainer()) return makeFrameView(surface, module);
    std::unique_ptr<TCtrlView> view;
    switch (module.modType ? module.modType->panelKind : kPanelNone) {
    case kPanelFader:
        return makeFaderView(surface, module);
    case kPanelButton:
        return makeButtonView(surface, module);
    case kPanelSwitch:
        return makeSwitchView(surface, module);
    case kPanelLamp:
        view = makeLampView(surface, module);
        break;
    case kPanelMeter:
        view = makeMeterView(surface, module);
        break;
    case kPanelGraph:
        view = makeGraphView(surface, module);
        break;
    case kPanelFile:
        return makeFileView(surface, module);
    default:
        return nullptr;
    }
    // Only lamps, meters and graphs reach this line, so only display views get a display watch;
    // the operable kinds and file views return above without one.
    watchDisplay(*view);
    return view;
}
