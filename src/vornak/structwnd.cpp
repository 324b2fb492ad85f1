// The structure window: views from the model, pointer wiring, and the editing
// commands.
#include "vornak/structwnd.h"
#include "sky/qtext.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "base/inout.h"
#include "base/message.h"
#include "base/privatetemp.h"
#include "base/settings.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "mod/undo.h"
#include "sky/mainframe.h"
#include "sky/menus.h"
#include "vornak/cmdids.h"
#include "vornak/insertmenu.h"
#include "vornak/structviews.h"
#include "vornak/vornak.h"

// The text of the message shown by delete, copy and cut when the selection holds an Audio In or
// Out module.
TParamStr
    msgNoCutAudioInOut("You cannot use Cut, Copy, Delete or Save As\nwith an Audio In or Out.");

namespace {

// A StructBG value is a 0x00BBGGRR colour word.
QColor colourOfWord(int32_t w) {
    // Red is the low byte, green the next and blue the third. The default (60, 71, 64) gives the
    // word 60 + 71·256 + 64·65536 = 4212540.
    return QColor(w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF);
}

int32_t wordOfColour(const QColor& c) {
    return c.red() | c.green() << 8 | c.blue() << 16;
}

// Read from the settings whenever it is drawn, never kept in a global: a global would
// read the settings while the program's globals are built, before main chose the
// settings folder.
QColor storedBackground() {
    // The default applies only while no StructBG number is stored.
    return colourOfWord(TSettings::readNumber("StructBG", wordOfColour({60, 71, 64})));
}

std::vector<char> readWholeFile(const QString& path) {
    QFile f(path);
    // An unreadable or missing file gives an empty vector, which paste treats as an empty
    // clipboard.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return {bytes.begin(), bytes.end()};
}

} // namespace

// --- The drawing surface ---------------------------------------------------------------

TStructView::TStructView(TStructWnd& o) : TVornakWnd(*o.container().ensemble), owner(o) {}

QColor TStructView::background() {
    return storedBackground();
}

void TStructView::setBackground(const QColor& colour) {
    TSettings::writeNumber("StructBG", wordOfColour(colour));
}

// Unselected wires use the background's inverse in all three channels. Selected wires keep the
// background's red. With the default (60, 71, 64) that gives (195, 184, 191) and (60, 184, 191).
QColor TStructView::wireColour(bool selected) {
    const QColor bg = storedBackground();
    return selected ? QColor(bg.red(), 255 - bg.green(), 255 - bg.blue())
                    : QColor(255 - bg.red(), 255 - bg.green(), 255 - bg.blue());
}

// Both passes walk the views from last to first, so the most recently added view wins where views
// overlap.
TTView* TStructView::viewAt(QPoint pos) const {
    // Ports and boxes take the pointer before the wires that run across them.
    for (auto it = views().rbegin(); it != views().rend(); ++it)
        if (dynamic_cast<TModView*>(it->get()))
            if (TTView* hit = viewInTreeAt(**it, pos)) return hit;
    // Wires are tried only when no module box or port lies under the point.
    for (auto it = views().rbegin(); it != views().rend(); ++it)
        if (dynamic_cast<TWireView*>(it->get()) && (*it)->hits(pos)) return it->get();
    return nullptr;
}

void TStructView::paintBackground(QPainter& p, const QRect& dirty) {
    p.fillRect(dirty, storedBackground());
}

void TStructView::paintOverlay(QPainter& p) {
    TVornakWnd::paintOverlay(p);
    if (!m_wireFrom) return;
    p.save();
    // XOR drawing keeps the rubber-band line visible on any background colour. Drawing it twice
    // restores the pixels beneath.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(m_wireFrom->anchor(), m_wireEnd);
    p.restore();
}

void TStructView::selectionChanged() {
    update();
}

void TStructView::viewsMoved() {
    // Only wires whose rectangle changed are repainted. The old and new areas are joined and
    // widened by one pixel so no line end is left behind.
    for (TWireView* w : owner.wireViews()) {
        const QRect before = w->windowRect();
        w->updateGeometry();
        if (before != w->windowRect())
            updateArea(before.united(w->windowRect()).adjusted(-1, -1, 1, 1));
    }
}

void TStructView::setInsertPoint(QPoint p) {
    owner.setInsertPoint(p);
}

void TStructView::originMoved(QPoint shift) {
    owner.followOrigin(shift);
}

void TStructView::backgroundContextMenu(const DMouse& m) {
    if (auto menu = owner.backgroundMenu()) menu->exec(globalOf(m.pos));
}

void TStructView::startWire(TPortView& port) {
    m_wireFrom = &port;
    m_wireEnd = port.anchor();
    m_wireByClick = false;
    setMouseTracking(true);
    update();
}

void TStructView::dragWire(QPoint pos) {
    if (!m_wireFrom) return;
    // The old line's area is repainted before the end moves and the new one after. The 2-pixel
    // margin covers the pen.
    updateArea(QRect(m_wireFrom->anchor(), m_wireEnd).normalized().adjusted(-2, -2, 2, 2));
    m_wireEnd = pos;
    updateArea(QRect(m_wireFrom->anchor(), m_wireEnd).normalized().adjusted(-2, -2, 2, 2));
}

void TStructView::endWire(QPoint pos) {
    if (!m_wireFrom) return;
    auto* target = dynamic_cast<TPortView*>(viewAt(pos));
    // The first release over the starting port switches to click mode. In click mode,
    // mousePressEvent and mouseMoveEvent route the pointer here instead of to the base class.
    if (target == m_wireFrom && !m_wireByClick) {
        m_wireByClick = true; // follows the pointer until the next click
        return;
    }
    TPortView* from = m_wireFrom;
    m_wireFrom = nullptr;
    m_wireByClick = false;
    setMouseTracking(false);
    update();
    // A release over empty space, over the same port in click mode, or over two ports of the same
    // direction leaves the wiring state cleared and the model unchanged.
    if (!target || target->isInput() == from->isInput()) return;
    // The two ports are sorted so toggleWire always receives input then output, whichever end the
    // drag began at.
    TPortView& in = from->isInput() ? *from : *target;
    TPortView& out = from->isInput() ? *target : *from;
    owner.toggleWire(*in.in, *out.out);
}

void TStructView::mousePressEvent(QMouseEvent* event) {
    if (m_wireFrom && m_wireByClick) {
        if (event->button() == Qt::LeftButton) endWire(windowPointOf(event->position().toPoint()));
        return;
    }
    TVornakWnd::mousePressEvent(event);
}

void TStructView::mouseMoveEvent(QMouseEvent* event) {
    if (m_wireFrom && m_wireByClick) {
        dragWire(windowPointOf(event->position().toPoint()));
        return;
    }
    TVornakWnd::mouseMoveEvent(event);
}

// --- The window ------------------------------------------------------------------------

TStructWnd::TStructWnd(TVornak& app, KSModul& container)
    : m_app(app), m_container(container), m_view(new TStructView(*this)) {
    setWidget(m_view);
    setWidgetResizable(false);
    setWindowTitle(qs(container.label) + " - Structure");
    setAttribute(Qt::WA_DeleteOnClose);
    // The container links back to this window, which lets it send nodeGoing and childPortsChanged
    // here. The destructor clears the link again.
    m_container.structWnd = this;
    registerCommands();
    rebuild();
}

TStructWnd::~TStructWnd() {
    // After nodeGoing the container no longer exists, so none of its fields may be touched.
    if (m_gone) return;
    // Closed by the user, the container keeps its window's place.
    if (!m_detached) {
        storeState();
        // storeState marks the window open, so this line clears the mark again after the rectangle
        // and scroll position are saved.
        m_container.windowState[1] = 0;
    }
    m_container.structWnd = nullptr;
}

void TStructWnd::nodeGoing() {
    m_gone = true;
    // The views refer to the container's modules and ports, so they are dropped before anything
    // else can paint or hit-test them.
    m_view->removeAllViews();
    // The sub-window leaves the frame now (no command reaches it any more) and is
    // deleted once the event that destroyed the container has been handled.
    QWidget* sub = parentWidget();
    if (auto* mdi = m_app.mainFrame().mdi(); mdi && qobject_cast<QMdiSubWindow*>(sub))
        mdi->removeSubWindow(sub);
    (sub ? sub : this)->hide();
    (sub ? sub : this)->deleteLater();
}

void TStructWnd::childPortsChanged() {
    // The views go at once because they may point at ports the child no longer has. The rebuild
    // waits for the event loop, and it is skipped if the container went in the meantime.
    m_view->removeAllViews();
    QTimer::singleShot(0, this, [this] {
        if (!m_gone) rebuild();
    });
}

void TStructWnd::rebuild() {
    // Keep the wire selection across the rebuild (the modules keep theirs).
    m_selectedWires.clear();
    for (TWireView* w : wireViews())
        if (w->selected) m_selectedWires.insert({w->to.in, w->from.out});
    m_view->removeAllViews();
    std::map<const KOutPort*, TPortView*> outs;
    // Inputs are gathered in a first pass so that every output in the container is in `outs`
    // before any wire is looked up.
    std::vector<std::pair<TPortView*, TModView*>> ins;
    for (int32_t c = 0; c < m_container.childCount(); ++c) {
        KSModul& m = *m_container.child(c);
        auto mv = std::make_unique<TModView>(*m_view, m);
        TModView* mod = mv.get();
        for (int32_t i = 0; i < m.inCount(); ++i) {
            auto* pv = static_cast<TPortView*>(
                mod->addChild(std::make_unique<TPortView>(*m_view, *mod, m.in(i), nullptr, i)));
            ins.push_back({pv, mod});
        }
        for (int32_t i = 0; i < m.outCount(); ++i)
            outs[m.out(i)] = static_cast<TPortView*>(
                mod->addChild(std::make_unique<TPortView>(*m_view, *mod, nullptr, m.out(i), i)));
        m_view->addView(std::move(mv));
    }
    for (auto& [inView, mod] : ins) {
        KInPort& in = *inView->in;
        for (int32_t w = 0; w < in.wireCount(); ++w) {
            const auto it = outs.find(in.wire(w).source);
            // A wire whose source is not an output of a child of this container has no view here.
            if (it == outs.end()) continue;
            auto* wire = static_cast<TWireView*>(
                m_view->addView(std::make_unique<TWireView>(*m_view, *it->second, *inView)));
            // A wire counts as selected if it was selected before the rebuild or if the module at
            // either end is selected.
            wire->selected = m_selectedWires.count({&in, in.wire(w).source}) > 0 ||
                             mod->module.selected || it->second->owner.module.selected;
            mod->wires.push_back(wire);
            // The wire is listed in both modules' views, but only once when it leads from a module
            // back to itself.
            if (&it->second->owner != mod) it->second->owner.wires.push_back(wire);
        }
    }
    m_view->updateExtent();
    resizeContent();
    m_view->update();
}

void TStructWnd::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    resizeContent();
}

void TStructWnd::resizeContent() {
    // The surface is at least as large as the viewport, so the background fills the whole window
    // even when the views need less room.
    m_view->resize(m_view->minimumSize().expandedTo(viewport()->size()));
}

TModView* TStructWnd::viewOf(const KSModul& module) const {
    for (TModView* v : moduleViews())
        if (&v->module == &module) return v;
    return nullptr;
}

std::vector<TModView*> TStructWnd::moduleViews() const {
    std::vector<TModView*> out;
    for (const auto& v : m_view->views())
        if (auto* m = dynamic_cast<TModView*>(v.get())) out.push_back(m);
    return out;
}

std::vector<TWireView*> TStructWnd::wireViews() const {
    std::vector<TWireView*> out;
    for (const auto& v : m_view->views())
        if (auto* w = dynamic_cast<TWireView*>(v.get())) out.push_back(w);
    return out;
}

// Every child of the container is deselected first, so afterwards exactly the given modules are
// selected.
void TStructWnd::selectOnly(const std::vector<KSModul*>& modules) {
    for (int32_t c = 0; c < m_container.childCount(); ++c)
        m_container.child(c)->selected = false;
    for (KSModul* m : modules)
        m->selected = true;
}

bool TStructWnd::selectionHasAudioInOut() const {
    for (int32_t c = 0; c < m_container.childCount(); ++c) {
        const KSModul& m = *m_container.child(c);
        if (m.selected && (m.isAudioIn() || m.isAudioOut())) return true;
    }
    return false;
}

QString TStructWnd::clipboardPath() {
    return qs(privateTempFolder()) + "/paste";
}

// --- Edits -------------------------------------------------------------------------------

KSModul* TStructWnd::insertModule(const TInsertItem& item) {
    KEnsemble& ens = *m_container.ensemble;
    // A refused type is checked before the undo step is recorded.
    if (!m_container.mayCreateChild(item.group, item.type)) return nullptr;
    ens.undo().recordNow(kUndoInsertModule);
    KSModul* m = nullptr;
    {
        KChangeBracket bracket(&ens);
        m = m_container.createChild(item.group, item.type);
        if (!m) return nullptr;
        m->pos = {m_insert.x(), m_insert.y()};
        if (item.id == kCmdInsertKnob) { // the Knob is a Fader labelled "Knob" in control style 2
            m->label = "Knob";
            // With kModLabelFollows cleared, the label "Knob" set above is kept rather than
            // replaced.
            m->flags &= ~kModLabelFollows;
            m->ctrlStyle = 2;
        }
    }
    // Each insert shifts the next insert point diagonally, so repeated inserts cascade rather than
    // stack.
    m_insert += QPoint(16, 16);
    selectOnly({m});
    rebuild();
    return m;
}

void TStructWnd::moveInsertPointToFreeSpace() {
    // Room for a box of the default size at the point.
    const QRect wanted(m_insert, QSize(88, 72));
    int32_t bottom = 0;
    bool covered = false;
    for (TModView* v : moduleViews()) {
        const QRect box = v->windowRect();
        // The search continues after the first overlap, because `bottom` must cover every box.
        covered = covered || box.intersects(wanted);
        bottom = std::max(bottom, box.bottom() + 1);
    }
    // QRect::bottom is inclusive, hence the +1 above. The new y is 16 pixels below the lowest box,
    // rounded up to a multiple of 4. For example, bottom 101 gives (101 + 16 + 3) / 4 × 4 = 120.
    if (covered) m_insert = QPoint(8, (bottom + 16 + 3) / 4 * 4);
}

void TStructWnd::insertFile(const QString& path) {
    KEnsemble& ens = *m_container.ensemble;
    // Runs in its own change bracket; a refused file records no step.
    KSModul* m =
        loadModule(m_container, ts(path), [&ens] { ens.undo().recordNow(kUndoInsertModule); });
    // A null result means the file was refused. The rebuild still runs.
    if (m) {
        m->pos = {m_insert.x(), m_insert.y()};
        m_insert += QPoint(16, 16);
        selectOnly({m});
    }
    rebuild();
}

void TStructWnd::deleteSelection() {
    if (selectionHasAudioInOut()) {
        showMessage(msgNoCutAudioInOut);
        return;
    }
    KEnsemble& ens = *m_container.ensemble;
    // Wires are kept as their two owners and port numbers: a deleted module takes its
    // ports with it, so only pointers of owners that still exist are followed.
    struct WireRef {
        KSModul* inOwner;
        int32_t in;
        KSModul* outOwner;
        int32_t out;
    };
    // Only selected wire views are collected. They are gathered before any deletion, since
    // deleting modules changes the views' model objects.
    std::vector<WireRef> wires;
    for (TWireView* w : wireViews())
        if (w->selected)
            wires.push_back(
                {&w->to.owner.module, w->to.number, &w->from.owner.module, w->from.number});
    ens.undo().recordNow(kUndoDeleteModules);
    {
        KChangeBracket bracket(&ens);
        for (int32_t c = 0; c < m_container.childCount();) {
            if (m_container.child(c)->selected) {
                m_container.deleteChild(m_container.child(c));
                // Restarting keeps the scan independent of how deleteChild reorders or shrinks the
                // child list.
                c = 0; // the scan restarts from the first child
            } else {
                ++c;
            }
        }
        // Selected wires between modules that both survive are removed here. Wires on deleted
        // modules went with their modules.
        for (const WireRef& w : wires)
            if (m_container.childIndex(w.inOwner) >= 0 && m_container.childIndex(w.outOwner) >= 0)
                w.inOwner->in(w.in)->disconnect(*w.outOwner->out(w.out));
    }
    rebuild();
}

bool TStructWnd::copySelection() {
    if (selectionHasAudioInOut()) {
        showMessage(msgNoCutAudioInOut);
        return false;
    }
    // The container is copied into a document of its own, without an engine; there
    // every module that is not selected goes (with its wires), and the rest is the
    // clipboard file.
    TMemInOut whole("paste");
    // The whole container is serialised, so the wires among the selected modules survive the trip.
    // Unselected modules are removed afterwards.
    writeModule(m_container, whole);
    KEnsemble scratch;
    TMemInOut in(whole.data(), whole.size(), "paste");
    KSModul* copy = loadModule(*scratch.top(), in, {ts(clipboardPath()), true});
    if (!copy) return false;
    // The copy has objects of its own, so a copied child is matched to an original by group, type,
    // position and label. It is kept if any selected original matches.
    const auto selectedTwin = [this](const KSModul& c) {
        for (int32_t i = 0; i < m_container.childCount(); ++i) {
            const KSModul& m = *m_container.child(i);
            if (m.selected && m.group == c.group && m.type == c.type && m.pos.x == c.pos.x &&
                m.pos.y == c.pos.y && m.label == c.label)
                return true;
        }
        return false;
    };
    {
        KChangeBracket bracket(&scratch);
        // The children are walked backwards, so deleting one does not shift the indices still to
        // be visited.
        for (int32_t i = copy->childCount() - 1; i >= 0; --i)
            if (!selectedTwin(*copy->child(i))) copy->deleteChild(copy->child(i));
    }
    saveModule(*copy, ts(clipboardPath()));
    return true;
}

void TStructWnd::cutSelection() {
    // A refused copy also stops the cut, so nothing is deleted without reaching the clipboard
    // file.
    if (!copySelection()) return;
    KEnsemble& ens = *m_container.ensemble;
    ens.undo().recordNow(kUndoCutModules);
    {
        KChangeBracket bracket(&ens);
        for (int32_t c = 0; c < m_container.childCount();)
            if (m_container.child(c)->selected)
                m_container.deleteChild(m_container.child(c)), c = 0;
            else
                ++c;
    }
    rebuild();
}

void TStructWnd::paste() {
    const std::vector<char> bytes = readWholeFile(clipboardPath());
    if (bytes.empty()) return;
    KEnsemble& ens = *m_container.ensemble;
    // The pasted modules are taken to be the children appended beyond this count. They become the
    // new selection.
    const int32_t before = m_container.childCount();
    TMemInOut in(bytes.data(), bytes.size(), ts(clipboardPath()));
    TPnt at{m_insert.x(), m_insert.y()};
    // The undo step is recorded through the callback. `at` may be moved by the merge, and its
    // final value becomes the next insert point.
    mergeModuleFile(m_container, at, in, {ts(clipboardPath()), true},
                    [&ens] { ens.undo().recordNow(kUndoPasteModules); });
    m_insert = QPoint(at.x, at.y);
    std::vector<KSModul*> pasted;
    for (int32_t c = before; c < m_container.childCount(); ++c)
        pasted.push_back(m_container.child(c));
    selectOnly(pasted);
    rebuild();
}

void TStructWnd::toggleWire(KInPort& in, KOutPort& out) {
    KEnsemble& ens = *m_container.ensemble;
    // findWire returns a negative index when no wire joins the two ports.
    if (in.findWire(&out) >= 0) {
        ens.undo().recordNow(kUndoDeleteWire);
        in.disconnect(out);
    } else {
        // A refused wire draws nothing and records nothing; a full port raises.
        if (!in.mayConnect(out)) return;
        ens.undo().recordNow(kUndoCreateWire);
        in.connect(out);
    }
    rebuild();
}

void TStructWnd::toggleMute() {
    KEnsemble& ens = *m_container.ensemble;
    ens.undo().recordNow(kUndoMuteModules);
    {
        KChangeBracket bracket(&ens);
        for (int32_t c = 0; c < m_container.childCount(); ++c) {
            KSModul& m = *m_container.child(c);
            if (m.selected) m.setMuted(!m.isMuted());
        }
    }
    // Muting changes no views, so a repaint is enough and no rebuild is needed.
    m_view->update();
}

void TStructWnd::toggleMono() {
    KEnsemble& ens = *m_container.ensemble;
    ens.undo().recordNow(kUndoSetMono);
    {
        KChangeBracket bracket(&ens);
        for (int32_t c = 0; c < m_container.childCount(); ++c) {
            KSModul& m = *m_container.child(c);
            // Instruments are skipped, and each other selected module flips its own mono flag.
            if (m.selected && !m.isInstrument()) m.setMono(!m.mono);
        }
    }
    m_view->update();
}

// --- Window state -------------------------------------------------------------------------

void TStructWnd::storeState() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        const QRect r = sub->geometry();
        // QRect right and bottom are inclusive. The stored rectangle uses exclusive edges, hence
        // the +1.
        m_container.structRect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    m_container.structScroll = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
    m_container.windowState[1] = 1; // open; closing clears it
}

void TStructWnd::followOrigin(QPoint shift) {
    // The content is resized first so that the scroll ranges already include the grown area.
    // Otherwise setValue would clamp the shifted positions.
    resizeContent();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + shift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + shift.y());
}

void TStructWnd::placeSubWindow(QMdiSubWindow& sub) {
    const TArea& r = m_container.structRect;
    // A stored rectangle not wider and taller than 50 pixels counts as unset, so the window opens
    // at 520 by 340.
    if (r.right > r.left + 50 && r.bottom > r.top + 50)
        sub.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    else
        sub.resize(520, 340);
    // The surface is sized before the stored scroll values are applied, so they are not clamped to
    // a smaller range.
    resizeContent();
    horizontalScrollBar()->setValue(m_container.structScroll.x);
    verticalScrollBar()->setValue(m_container.structScroll.y);
}
