// Selection, moving and the rubber band.
#include "vornak/vornakwnd.h"

#include <QPainter>

#include "mod/mod.h"
#include "mod/undo.h"
#include "vornak/modgeom.h"

// kUndoNone makes viewDrag record no undo step for the move.
int32_t TVornakView::moveUndoKind() const {
    return kUndoNone;
}

TVornakWnd* TVornakView::vornakWnd() const {
    return static_cast<TVornakWnd*>(window());
}

// All three mouse handlers pass to the window, so the selection and move rules cover every view in
// it together.
void TVornakView::mousePress(const DMouse& m) {
    vornakWnd()->viewPress(*this, m);
}

void TVornakView::mouseMove(const DMouse& m) {
    vornakWnd()->viewDrag(*this, m);
}

void TVornakView::mouseRelease(const DMouse& m) {
    vornakWnd()->viewRelease(*this, m);
}

TVornakWnd::TVornakWnd(KEnsemble& ensemble, QWidget* parent)
    : DViewWnd(parent), m_ensemble(ensemble) {}

std::vector<TVornakView*> TVornakWnd::vornakViews() const {
    std::vector<TVornakView*> out;
    for (const auto& v : views())
        if (auto* vv = dynamic_cast<TVornakView*>(v.get())) out.push_back(vv);
    return out;
}

std::vector<TVornakView*> TVornakWnd::selectedViews() const {
    std::vector<TVornakView*> out;
    for (TVornakView* v : vornakViews())
        if (v->isSelected()) out.push_back(v);
    return out;
}

void TVornakWnd::deselectAll() {
    for (TVornakView* v : vornakViews())
        v->setSelected(false);
    selectionChanged();
}

void TVornakWnd::selectAll() {
    for (TVornakView* v : vornakViews())
        v->setSelected(true);
    selectionChanged();
}

// The selection changes first, then the press becomes either a move or the view's outside path; a
// locked view or a point mayStartMove refuses sends this press and its drag and release to the
// outside handlers.
void TVornakWnd::viewPress(TVornakView& view, const DMouse& m) {
    if (m.control) {
        view.setSelected(!view.isSelected());
    } else if (!view.isSelected()) {
        for (TVornakView* v : vornakViews())
            if (v != &view) v->setSelected(false);
        view.setSelected(true);
    }
    selectionChanged();
    view.m_pressedOutside = !view.mayStartMove(m.pos) || view.isLocked();
    if (view.m_pressedOutside) {
        m_moving = false;
        view.pressOutside(m);
        return;
    }
    m_moving = true;
    m_undoTaken = false;
    for (TVornakView* v : selectedViews()) {
        // m_lastPos starts at the snapped start, so a drag that stays inside one grid cell moves
        // nothing.
        v->m_pressPos = v->m_lastPos = snapToGrid(v->rect.topLeft());
        v->m_pressPoint = m.pos;
        v->m_moved = false;
    }
}

// Each selected view goes to its snapped start plus the pointer's offset since the press;
// invalidating before and after moveTo repaints both the old and the new place.
void TVornakWnd::viewDrag(TVornakView& view, const DMouse& m) {
    if (view.m_pressedOutside) {
        view.dragOutside(m);
        return;
    }
    if (!m_moving) return;
    bool any = false;
    for (TVornakView* v : selectedViews()) {
        if (!v->movable() || v->isLocked()) continue;
        const QPoint pos = snapToGrid(v->m_pressPos + (m.pos - v->m_pressPoint));
        // The undo step is taken at the first changed position of any view in this drag, with the
        // pressed view's kind and object standing for the whole group.
        if (pos != v->m_pressPos && !m_undoTaken) {
            m_undoTaken = true;
            if (view.moveUndoKind() != kUndoNone)
                m_ensemble.undo().recordCoalesced(view.moveUndoKind(), view.undoObject());
        }
        if (pos == v->m_lastPos) continue;
        v->invalidate();
        v->moveTo(pos);
        v->invalidate();
        v->m_lastPos = pos;
        v->m_moved = true;
        any = true;
    }
    if (any) {
        viewsMoved();
        updateExtent();
    }
}

// resetPending ends the coalesced step; without Control, the other selected views that did not
// move are deselected, so a click without a drag on one of several selected views leaves only that
// one.
void TVornakWnd::viewRelease(TVornakView& view, const DMouse& m) {
    if (view.m_pressedOutside) {
        view.m_pressedOutside = false;
        view.releaseOutside(m);
        return;
    }
    m_moving = false;
    m_ensemble.undo().resetPending();
    if (m.control) return;
    bool changed = false;
    for (TVornakView* v : selectedViews())
        if (v != &view && !v->m_moved) {
            v->setSelected(false);
            changed = true;
        }
    if (changed) selectionChanged();
}

// The insert point follows a press of any button; only the left one starts the band.
void TVornakWnd::backgroundPress(const DMouse& m) {
    setInsertPoint(snapToGrid(m.pos));
    if (m.button != Qt::LeftButton) return;
    deselectAll();
    m_bandActive = true;
    m_bandStart = m_bandEnd = m.pos;
}

// The old and new band together, grown by 2 pixels for the dotted outline, are repainted; a band
// of zero width or height changes no selection, and otherwise every view's selection follows
// whether it meets the band, so shrinking the band deselects.
void TVornakWnd::backgroundMove(const DMouse& m) {
    if (!m_bandActive) return;
    const QRect before = band();
    m_bandEnd = m.pos;
    const QRect r = band();
    updateArea(before.united(r).adjusted(-2, -2, 2, 2));
    if (r.width() == 0 || r.height() == 0) return;
    for (TVornakView* v : vornakViews()) {
        const bool in = v->windowRect().intersects(r);
        if (in != v->isSelected()) v->setSelected(in);
    }
    selectionChanged();
}

// Repaints the last outline away before the band ends.
void TVornakWnd::backgroundRelease(const DMouse&) {
    if (!m_bandActive) return;
    updateArea(band().adjusted(-2, -2, 2, 2));
    m_bandActive = false;
}

// XOR drawing of the dotted rectangle keeps the outline visible on light and dark backgrounds
// alike.
void TVornakWnd::paintOverlay(QPainter& p) {
    if (!m_bandActive) return;
    p.save();
    // An outline that shows on any background, in place of inverting drawing.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(band());
    p.restore();
}
