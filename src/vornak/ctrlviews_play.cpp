// The operable control views: faders and knobs, buttons, switches.
#include <algorithm>

#include <QPainter>

#include "mod/mod.h"
#include "sky/pictures.h"
#include "sky/qtext.h"
#include "vornak/ctrlview.h"
#include "vornak/ctrlviews.h"
#include "vornak/panelctrl.h"
#include "vornak/panelpictures.h"

namespace {

// A rectangle given by its corners (x1, y1)-(x2, y2), the right and bottom edges
// excluded.
QRect corners(int x1, int y1, int x2, int y2) {
    // For example, corners(0, 1, 24, 10) is QRect(0, 1, 24, 9), whose right() is 23 and bottom()
    // is 9.
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

} // namespace

// --- Fader and knob -----------------------------------------------------------------------

namespace {

class TFaderView final : public TCtrlView {
  public:
    using TCtrlView::TCtrlView;
    bool operable() const override { return true; }

  protected:
    // Any other style is sized and drawn as a knob.
    bool isFader() const { return module.ctrlStyle == kStyleFader; }

    QSize arrange() override {
        const bool small = smallDesign(), fader = isFader();
        // The label row is 10 pixels high in the small design and 16 in the normal one, and takes
        // no space when hidden; every part below it is shifted down by that amount.
        const int d = labelHidden() ? 0 : (small ? 10 : 16);
        if (!labelHidden()) m_label = small ? corners(0, 1, 24, 10) : corners(0, 3, 48, 16);
        int height = 0;
        if (small && fader) {
            m_active = corners(1, d + 1, 23, d + 51);
            m_value = corners(1, d + 52, 23, d + 61);
            height = valueHidden() ? d + 52 : d + 62;
        } else if (small) {
            m_active = corners(1, d + 1, 23, d + 22);
            m_value = corners(1, d + 22, 23, d + 31);
            height = valueHidden() ? d + 22 : d + 32;
        } else if (fader) {
            // A normal fader with a label has a 40 x 100 active part from (4, 20) and value text
            // from y 127 to 139. Its total height is 144, or 128 without the value.
            m_active = corners(4, d + 4, 44, d + 104);
            m_value = corners(4, d + 111, 44, d + 124);
            height = valueHidden() ? d + 112 : d + 128;
        } else {
            m_active = corners(5, d + 2, 42, d + 37);
            m_value = corners(4, d + 39, 44, d + 52);
            height = valueHidden() ? d + 40 : d + 56;
        }
        // Each branch sets m_value, so it is cleared afterwards to leave a hidden value with no
        // text area.
        if (valueHidden()) m_value = QRect();
        return QSize(small ? 24 : 48, height);
    }

    void paintControl(QPainter& p) override {
        const bool small = smallDesign(), fader = isFader();
        const int32_t strip = fader ? (small ? kPicFaderStripSmall : kPicFaderStrip)
                                    : (small ? kPicKnobStripSmall : kPicKnobStrip);
        // The knob pictures sit one pixel right (small) or up (normal) of the active part.
        QPoint at = m_active.topLeft();
        if (!fader) at += small ? QPoint(1, 0) : QPoint(0, -1);
        // The picture is one frame of a film strip of kStripFrames frames, chosen by faderFrame
        // from the module's state.
        drawFilmFrame(p, at, panelPicture(strip), kStripFrames, faderFrame(module));
    }

    void operatePress(QPoint pos) override {
        // The anchor folds the press height into the position. Position 40 pressed at y 30 gives
        // an anchor of 70, and dragging to y 20 then yields position 50.
        m_anchor = module.currentPosition() + pos.y();
        m_last = module.currentPosition();
    }

    void operateDrag(QPoint pos) override {
        // The range is the module's low and high positions held inside 0 to kPositions - 1. High
        // is never below low, so reversed bounds collapse to a single position.
        const int32_t lo = std::clamp(module.lowPos, 0, kPositions - 1);
        const int32_t hi = std::clamp(module.highPos, lo, kPositions - 1);
        // One pixel is one position; moving up raises the value.
        const int32_t p = std::clamp(m_anchor - pos.y(), lo, hi);
        // A position that repeats, whether the mouse stays in one pixel row or is held past a
        // bound, is not applied again.
        if (p == m_last) return;
        m_last = p;
        applyPosition(p);
    }

  private:
    int32_t m_anchor = 0;
    int32_t m_last = 0;
};

// --- Button -------------------------------------------------------------------------------

class TButtonView final : public TCtrlView {
  public:
    using TCtrlView::TCtrlView;
    bool operable() const override { return true; }

  protected:
    QSize arrange() override {
        const bool small = smallDesign();
        const int a = labelHidden() ? 0 : (small ? 10 : 16);
        if (!labelHidden()) m_label = small ? corners(0, 1, 24, 10) : corners(0, 3, 48, 16);
        // In the small design with a label, the active part runs from (1, 11) to (22, 19) and the
        // value starts at y 22. The height is 32, or 22 without the value.
        m_active = small ? corners(1, a + 1, 23, a + 10) : corners(5, a + 1, 42, a + 17);
        if (!valueHidden())
            m_value = small ? corners(1, a + 12, 23, a + 21) : corners(4, a + 19, 44, a + 32);
        const int height =
            small ? (valueHidden() ? a + 12 : a + 22) : (valueHidden() ? a + 20 : a + 36);
        return QSize(small ? 24 : 48, height);
    }

    int32_t pictureId() const {
        // A trigger shows pressed only while held. A gate shows pressed while held or on. Any
        // other style is a toggle with separate pictures for on, off and both pressed states.
        const bool on = module.currentPosition() >= kPanelButtonOn;
        switch (module.ctrlStyle) {
        case kStyleTrigger:
            return m_pressed ? kPicButtonPressed : kPicButtonOff;
        case kStyleGate:
            return on || m_pressed ? kPicButtonPressed : kPicButtonOff;
        default: // toggle
            if (on) return m_pressed ? kPicButtonPressed : kPicButtonOn;
            return m_pressed ? kPicButtonOffPressed : kPicButtonOff;
        }
    }

    void paintControl(QPainter& p) override {
        // The small pictures sit kPicButtonSmallOffset ids after the normal ones.
        const int32_t id = pictureId() + (smallDesign() ? kPicButtonSmallOffset : 0);
        p.drawPixmap(m_active.topLeft(), panelPicture(id));
    }

    void operatePress(QPoint) override {
        m_pressed = true;
        // Press always applies kPanelButtonOn and release applies 0, whatever the style; the style
        // changes only the picture.
        applyPosition(kPanelButtonOn);
    }

    void operateRelease() override {
        m_pressed = false;
        applyPosition(0);
    }

  private:
    bool m_pressed = false;
};

// --- Switch -------------------------------------------------------------------------------

class TSwitchView final : public TCtrlView {
  public:
    using TCtrlView::TCtrlView;
    bool operable() const override { return true; }

  protected:
    bool smallLabel() const override { return true; }

    // The 2 x 2 switch always has two rows; any other switch has one row per input.
    int32_t inputs() const { return module.isSwitch2x2() ? 2 : module.inCount(); }
    // The small two-way switches and the one-input switch are one toggle row.
    bool oneRow() const { return inputs() <= 1 || (smallDesign() && inputs() == 2); }
    int32_t rows() const { return oneRow() ? 1 : inputs(); }

    QSize arrange() override {
        const int c = labelHidden() ? 0 : 16;
        if (!labelHidden()) m_label = corners(0, 3, smallDesign() ? 24 : 48, 16);
        // Each row is 16 pixels. A labelled three-row switch is 16 + 48 + 8 = 72 high, and its
        // active part runs from y 19 to 67.
        const int bottom = c + rows() * 16 + 4;
        // The normal design leaves the left 26 pixels free for the input labels.
        m_active = smallDesign() ? corners(2, c + 3, 23, bottom) : corners(26, c + 3, 47, bottom);
        return QSize(smallDesign() ? 24 : 48, c + rows() * 16 + 8);
    }

    QString valueText() const override { return {}; }

    void paintControl(QPainter& p) override {
        const int32_t index = module.currentPosition();
        const int x = m_active.left(), top = m_active.top() + 1;
        if (oneRow()) {
            // A one-row switch shows on for any position other than 0.
            p.drawPixmap(x, top, panelPicture(index != 0 ? kPicSwitchLastOn : kPicSwitchLastOff));
            if (!smallDesign() && inputs() == 1) paintInputLabel(p, 0, top);
            return;
        }
        const int32_t n = rows();
        for (int32_t i = 0; i < n; ++i) {
            // Rows are drawn top down, and position 0 is the bottom row. With three rows, position
            // 0 lights row 2 and position 2 lights row 0.
            const bool selected = i == n - 1 - index;
            const bool last = i == n - 1;
            // The bottom row takes the "last" pictures; the rows above it take the row pictures.
            const int32_t id = last ? (selected ? kPicSwitchLastOn : kPicSwitchLastOff)
                                    : (selected ? kPicSwitchRowOn : kPicSwitchRowOff);
            p.drawPixmap(x, top + i * 16, panelPicture(id));
            if (!smallDesign()) paintInputLabel(p, i, top + i * 16);
        }
    }

    void paintInputLabel(QPainter& p, int32_t row, int y) const {
        // Row i stands for input i (on the 2 x 2 switch: the first and the second
        // input of the pairs).
        const int32_t input = row;
        // Rows beyond the module's inputs get no label.
        if (input >= module.inCount()) return;
        QFont f = p.font();
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(Qt::black);
        // The label is 21 pixels wide and right-aligned, so it ends one pixel left of the active
        // part.
        p.drawText(QRect(m_active.left() - 22, y, 21, 16), Qt::AlignRight | Qt::AlignVCenter,
                   qs(module.in(input)->label));
    }

    void operatePress(QPoint pos) override {
        if (oneRow()) {
            // A one-row switch toggles between positions 0 and 1.
            applyPosition(module.currentPosition() == 0 ? 1 : 0);
            return;
        }
        // Counts 16-pixel rows up from the active part's bottom edge, matching the drawing order.
        // With that edge at 68, y 66 gives position 0 and y 50 gives position 1. The result is
        // clamped to the module's switch positions.
        const int32_t index = (m_active.bottom() + 1 - pos.y()) / 16;
        applyPosition(std::clamp(index, 0, module.switchPositions() - 1));
    }
};

} // namespace

// The factories hand each view out as a TCtrlView owned by the caller.
std::unique_ptr<TCtrlView> makeFaderView(TPanelView& s, KSModul& m) {
    return std::make_unique<TFaderView>(s, m);
}

std::unique_ptr<TCtrlView> makeButtonView(TPanelView& s, KSModul& m) {
    return std::make_unique<TButtonView>(s, m);
}

std::unique_ptr<TCtrlView> makeSwitchView(TPanelView& s, KSModul& m) {
    return std::make_unique<TSwitchView>(s, m);
}
