// TVornakWnd and TVornakView: an editing window with a grid and a rubber band, and
// the selectable, movable views in it. The structure window and the panel windows
// share the selection and move rules kept here.
//
// Selection: a press on a view with Control held toggles it; without Control an
// unselected view becomes the only selected one and a selected one stays with the
// others. Moving: every selected movable view follows the pointer, snapped to the
// grid; the view's undo step is recorded once, the first time a position changes,
// and the pending step is reset on release so the next press starts a new step.
// A press on the background starts a rubber band whose views become the selection.
#pragma once

#include <cstdint>
#include <vector>

#include "sky/views.h"

class KEnsemble;
class TVornakWnd;

class TVornakView : public TTView {
  public:
    virtual bool isSelected() const = 0;
    virtual void setSelected(bool selected) = 0;
    // Views that follow a move (wires do not: they follow their modules).
    virtual bool movable() const { return true; }
    // Whether a press at the point starts a move (otherwise the press-outside path).
    virtual bool mayStartMove(QPoint) const { return true; }
    virtual void pressOutside(const DMouse&) {}
    virtual void dragOutside(const DMouse&) {}
    virtual void releaseOutside(const DMouse&) {}
    virtual bool isLocked() const { return false; }
    // The undo step a move of this view records (a KUndoKind; none by default).
    virtual int32_t moveUndoKind() const;
    virtual const void* undoObject() const { return this; }
    // Puts the view's top left corner at the point (and the model's position with it).
    virtual void moveTo(QPoint topLeft) { rect.moveTopLeft(topLeft); }

    void mousePress(const DMouse& m) override;
    void mouseMove(const DMouse& m) override;
    void mouseRelease(const DMouse& m) override;

  private:
    friend class TVornakWnd;
    TVornakWnd* vornakWnd() const;
    QPoint m_pressPos, m_lastPos, m_pressPoint;
    bool m_moved = false;
    bool m_pressedOutside = false;
};

class TVornakWnd : public DViewWnd {
  public:
    explicit TVornakWnd(KEnsemble& ensemble, QWidget* parent = nullptr);

    KEnsemble& ensemble() const { return m_ensemble; }
    int32_t gridStep() const { return m_grid; }

    // The selectable views among the top-level views.
    std::vector<TVornakView*> vornakViews() const;
    std::vector<TVornakView*> selectedViews() const;
    void deselectAll();
    void selectAll();
    // The rubber band in window coordinates; null while none is drawn.
    QRect band() const {
        return m_bandActive ? QRect(m_bandStart, m_bandEnd).normalized() : QRect();
    }

    void viewPress(TVornakView& view, const DMouse& m);
    void viewDrag(TVornakView& view, const DMouse& m);
    void viewRelease(TVornakView& view, const DMouse& m);

  protected:
    // After the selection changed (repaint, wire selection).
    virtual void selectionChanged() {}
    // After views moved during a drag (their wires follow).
    virtual void viewsMoved() {}
    // A press on the background (left or right) gives the window's insert point.
    virtual void setInsertPoint(QPoint) {}

    void backgroundPress(const DMouse& m) override;
    void backgroundMove(const DMouse& m) override;
    void backgroundRelease(const DMouse& m) override;
    void paintOverlay(QPainter& p) override;

  private:
    KEnsemble& m_ensemble;
    int32_t m_grid = 4;
    bool m_moving = false;
    bool m_undoTaken = false;
    bool m_bandActive = false;
    QPoint m_bandStart, m_bandEnd;
};
