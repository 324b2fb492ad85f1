// Macro and instrument frames: an etched rectangle around the views of the controls
// inside the frame's module, titled with its label. The frame is taken and moved by
// its title; moving it moves the controls inside with it.
#include <QFontMetrics>
#include <QPainter>

#include "mod/mod.h"
#include "sky/qtext.h"
#include "vornak/ctrlview.h"
#include "vornak/ctrlviews.h"
#include "vornak/panelctrl.h"
#include "vornak/panelwnd.h"

namespace {

// The two etch colours: the dark line is drawn first and the light one a pixel further right and
// down, which gives the sunken line.
const QColor kFrameDark(70, 80, 90);
const QColor kFrameLight(180, 200, 220);
// Title colour while the frame's module is selected; otherwise the title is drawn black.
const QColor kSelectedTitle(215, 20, 40);

class TFrameView final : public TCtrlView {
  public:
    using TCtrlView::TCtrlView;

    // Only the title strip counts as a hit, so a click elsewhere in the frame is not the frame's.
    // The strip is in view coordinates and is shifted to the window position before the test.
    bool hits(QPoint pos) const override {
        return visible && titleArea().translated(windowRect().topLeft()).contains(pos);
    }

    // Moving the frame moves every control inside it on this panel.
    void moveTo(QPoint topLeft) override {
        // The offset is taken from rect before the base moveTo runs. It is then added both to each
        // inner module's stored panel position and to its view rect, so the stored layout and the
        // screen stay in step.
        const QPoint delta = topLeft - rect.topLeft();
        TCtrlView::moveTo(topLeft);
        for (TCtrlView* v : surface.owner.ctrlViews())
            if (v != this && liesInside(v->module, module)) {
                TPnt& at = panelPosition(v->module, onEnsemblePanel());
                at = {at.x + delta.x(), at.y + delta.y()};
                v->rect.translate(delta);
            }
        surface.update();
    }

  protected:
    QRect titleArea() const {
        // Instrument frames take a title strip across their whole width, 16 pixels high; macro
        // frames take a fixed 191 x 19 strip starting at x 9.
        return module.isInstrument() ? QRect(1, 1, rect.width() - 3, 16) : QRect(9, 1, 191, 19);
    }

    QSize arrange() override {
        // The union of the views inside, once they are laid out (TPanelWnd::layoutFrames).
        QRect inside;
        for (TCtrlView* v : surface.owner.ctrlViews())
            if (v != this && v->visible && !v->rect.isEmpty() && liesInside(v->module, module))
                inside |= v->rect;
        const TPnt& own = panelPosition(module, onEnsemblePanel());
        // With nothing laid out inside, an instrument frame still shows as an 80 x 17 title at its
        // stored position. A macro frame hides and asks for no space.
        if (inside.isEmpty()) {
            visible = module.isInstrument();
            m_frame = QRect(0, 0, 80, 17);
            m_origin = QPoint(own.x, own.y);
            return visible ? m_frame.size() : QSize();
        }
        visible = true;
        // The frame adds 8 pixels at the sides and bottom and 16 above for the title. Inside views
        // spanning 200 x 100 from (100, 50) give a 216 x 124 frame at (92, 34).
        m_frame = QRect(0, 0, inside.width() + 16, inside.height() + 24);
        m_origin = inside.topLeft() - QPoint(8, 16);
        return m_frame.size();
    }

  public:
    void layout() override {
        TCtrlView::layout();
        // The base layout places rect, and rect is then moved to the origin that arrange worked
        // out. That origin is written back as the module's panel position, so the stored position
        // follows the frame.
        rect.moveTopLeft(m_origin);
        panelPosition(module, onEnsemblePanel()) = {m_origin.x(), m_origin.y()};
    }

  protected:
    QString valueText() const override { return {}; }

    void paintControl(QPainter& p) override {
        QFont f = p.font();
        f.setPixelSize(11);
        p.setFont(f);
        const QString title = qs(module.label);
        // The top line breaks for the title: the title's advance plus 11 pixels, or 5 without a
        // title. A 40-pixel title gives a gap of 51, so the top line stops at x 5 and resumes at x
        // 57.
        const int gap = title.isEmpty() ? 5 : QFontMetrics(f).horizontalAdvance(title) + 11;
        const int w = m_frame.width(), h = m_frame.height();
        const auto etched = [&](int inset, const QColor& c) {
            p.setPen(c);
            // A top of 7 puts the top line through the middle of the 16-pixel title row that
            // drawText uses below.
            const int top = 7 + inset, left = inset, right = w - 2 + inset, bottom = h - 2 + inset;
            p.drawLine(left, top, 6 + inset - 1, top);
            p.drawLine(6 + gap + inset, top, right, top);
            p.drawLine(left, top, left, bottom);
            p.drawLine(right, top, right, bottom);
            p.drawLine(left, bottom, right, bottom);
        };
        etched(0, kFrameDark);
        etched(1, kFrameLight);
        p.setPen(module.selected ? kSelectedTitle : Qt::black);
        p.drawText(QRect(11, 0, w - 12, 16), Qt::AlignLeft | Qt::AlignVCenter, title);
    }

  private:
    QRect m_frame;
    QPoint m_origin;
};

} // namespace

std::unique_ptr<TCtrlView> makeFrameView(TPanelView& s, KSModul& m) {
    return std::make_unique<TFrameView>(s, m);
}
