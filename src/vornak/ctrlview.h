// TCtrlView: the view of one panel control (fader, knob, button, switch, lamp, meter,
// graph, file display, macro or instrument frame) on one panel. Its rectangles
// (label, active part, value), relative to its top left corner, come from the
// module's flags (label hidden, value hidden, small design) and style; its place is
// the module's position on that panel.
//
// A press in the active part of an operable control (fader, knob, button, switch)
// moves the control and neither selects nor moves the view; a press elsewhere
// selects and moves it as in the structure editor. The selection is the module's
// own flag, shared with the structure window.
//
// Displays (lamps, meters, graphs) never poll: the engine marks the module's
// display-changed flag and the application's refresh set calls refreshDisplay() of
// every view of the module on its next tick. Operable controls repaint when their
// position changes whatever moved them: the panel compares what each view drew
// with the module on every tick (TPanelWnd).
//
// Thread: user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include "vornak/vornakwnd.h"

class KSModul;
class TPanelView;

class TCtrlView : public TVornakView {
  public:
    TCtrlView(TPanelView& surface, KSModul& module);
    ~TCtrlView() override;

    KSModul& module;
    TPanelView& surface;
    bool onEnsemblePanel() const;

    // Computes the rectangles from the module and puts the view at its position.
    virtual void layout();
    // Whether what the view drew (position, selection) differs from the module.
    bool stale() const;
    // The engine marked the module's display (lamps, meters, graphs).
    virtual void refreshDisplay() {}
    // The active part in window coordinates (empty for displays and frames).
    QRect activeWindowRect() const;
    virtual bool operable() const { return false; }

    bool isSelected() const override;
    void setSelected(bool selected) override;
    bool isLocked() const override;
    int32_t moveUndoKind() const override;
    const void* undoObject() const override { return &module; }
    void moveTo(QPoint topLeft) override;

    void mousePress(const DMouse& m) override;
    void mouseMove(const DMouse& m) override;
    void mouseRelease(const DMouse& m) override;
    void mouseDouble(const DMouse& m) override;
    void contextMenu(const DMouse& m) override;
    QString hint(QPoint) const override;
    void paint(QPainter& p) override;

  protected:
    // Sets m_label, m_active and m_value and returns the view's size.
    virtual QSize arrange() = 0;
    virtual void paintControl(QPainter& p) = 0;
    // The value field's text (drawn when the value rectangle is not empty).
    virtual QString valueText() const;
    // Pointer inside the active part (points relative to the view).
    virtual void operatePress(QPoint) {}
    virtual void operateDrag(QPoint) {}
    virtual void operateRelease() {}
    // Whether the label uses the small font.
    virtual bool smallLabel() const;
    bool smallDesign() const;
    bool labelHidden() const;
    bool valueHidden() const;
    // Moves the control as the pointer does: records "Change Control(s)" (one step per
    // press) and applies the position, repainting every view of the module.
    void applyPosition(int32_t position);
    void paintLabel(QPainter& p) const;
    void paintValue(QPainter& p) const;

    QRect m_label, m_active, m_value;
    int32_t m_drawnPosition = -1;
    bool m_drawnSelected = false;

  private:
    bool m_operating = false;
};

// The view for the module's panel kind (frames for macros and instruments).
std::unique_ptr<TCtrlView> makeCtrlView(TPanelView& surface, KSModul& module);
// Lets the engine's display marks of the view's module reach it (refreshDisplay).
void watchDisplay(TCtrlView& view);
// Invalidates every view of the module on every open panel.
void repaintCtrlViews(const KSModul& module);
