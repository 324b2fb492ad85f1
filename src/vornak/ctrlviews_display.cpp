// The display views: lamps, meters, graphs (filter and envelope curves, the Scope)
// and file displays. They draw from the module's engine record; the engine marks the
// module when they must look again (refreshDisplay), and they repaint only what
// changed. Nothing here allocates on a refresh: the graph's column buffer is sized
// when the view is laid out.
#include <algorithm>
#include <cmath>
#include <vector>

#include <QFileInfo>
#include <QPainter>

#include "engine/modrun.h"
#include "mod/mod.h"
#include "mod/typenumbers.h"
#include "modules/graphs.h"
#include "sky/qtext.h"
#include "vornak/ctrlview.h"
#include "vornak/ctrlviews.h"
#include "vornak/panelpictures.h"

namespace {

// Takes two corners. The right and bottom values lie one past the rectangle, so corners(0, 3, 24,
// 16) is 24 wide and 13 high.
QRect corners(int x1, int y1, int x2, int y2) {
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

// The engine words the lamps and meters show (voice 0).
constexpr int32_t kLampOnWord = 0;
constexpr int32_t kLevelWord = 1; // "Lvl": squared peak; "Mtr": the value shown

const QColor kGraphBackground(70, 80, 90);
const QColor kGraphTrace(0, 255, 0);
const QColor kGraphArea(0, 128, 0);
const QColor kScopeDots(0, 192, 0);
const QColor kNameField(50, 50, 50);

// --- Lamp ---------------------------------------------------------------------------------

class TLampView final : public TCtrlView {
  public:
    using TCtrlView::TCtrlView;

    void refreshDisplay() override {
        // Repaints only when the lit state differs from the one last painted.
        if (lit() != m_drawnOn) invalidate();
    }

  protected:
    // Reads voice 0's output word; a module without a run record shows dark.
    bool lit() const { return module.run && module.run->out(0, kLampOnWord) != 0.0f; }
    // An offset from the lamp style, clamped to 0..3 and added to the picture index; a style of
    // kStyleLamp + 5 gives 3.
    int32_t colour() const { return std::clamp(module.ctrlStyle - kStyleLamp, 0, 3); }

    QSize arrange() override {
        const int a = labelHidden() ? 0 : 16;
        if (!labelHidden()) m_label = corners(0, 3, 24, 16);
        m_lamp = corners(4, a + 1, 18, a + 17);
        // With a label the lamp sits 16 pixels lower and the view is 24 × 36; without one, 24 ×
        // 20.
        return QSize(24, a + 20);
    }

    QString valueText() const override { return {}; }

    void paintControl(QPainter& p) override {
        m_drawnOn = lit();
        p.drawPixmap(m_lamp.topLeft() + QPoint(2, 1),
                     panelPicture((m_drawnOn ? kPicLampOn : kPicLampOff) + colour()));
    }

  private:
    QRect m_lamp;
    bool m_drawnOn = false;
};

// --- Meter --------------------------------------------------------------------------------

constexpr int32_t kSegments = 17;

class TMeterView final : public TCtrlView {
  public:
    using TCtrlView::TCtrlView;

    void refreshDisplay() override {
        // Only segments whose lit state changed are invalidated. Example: drawn 5 and now 8 gives
        // from 5 and to 8, so segments 5..7 are updated; dropping from 3 to 0 updates 0..2.
        const int32_t n = litSegments();
        if (n == m_drawnLit) return;
        // Only the segments between the old and the new count change.
        const int32_t from = std::min(n, m_drawnLit), to = std::max(n, m_drawnLit);
        const QPoint origin = windowRect().topLeft();
        QRect dirty = segmentRect(from).united(segmentRect(to - 1));
        if (DViewWnd* w = window()) w->update(dirty.translated(origin));
    }

    // The number of thresholds the level exceeds (0 to 17).
    int32_t litSegments() const {
        // Counts thresholds from the lowest upward and stops at the first the level does not
        // exceed; a level equal to a threshold does not light that segment.
        if (!module.run) return 0;
        const float level = module.run->out(0, kLevelWord);
        int32_t n = 0;
        while (n < kSegments && level > m_thresholds[n])
            ++n;
        return n;
    }

  protected:
    bool levelMeter() const { return module.type == kBasicLevelMeter; }

    QSize arrange() override {
        const int b = labelHidden() ? 0 : 16;
        if (!labelHidden()) m_label = corners(0, 3, 24, 16);
        // The value field is never drawn; it only moves the bar down.
        const int d = valueHidden() ? b : b + 10;
        m_bar = corners(4, d + 1, 18, d + 88);
        for (int32_t k = 0; k < kSegments; ++k) {
            // t_k = min + (max − min) · k / 17. Example: a range of −60..0 dB gives −60 for k = 0,
            // and 10^(−60/10) = 1e-6 is compared with the squared peak.
            const double t = module.minValue + (module.maxValue - module.minValue) * k / kSegments;
            // A level meter's range is in dB; the engine keeps the squared peak.
            m_thresholds[k] = float(levelMeter() ? std::pow(10.0, t / 10.0) : t);
        }
        return QSize(24, d + 88);
    }

    QString valueText() const override { return {}; }

    QRect segmentRect(int32_t k) const {
        // Segments stack from the bottom, 5 pixels each: segment 0 starts at m_bar.top() + 81 and
        // segment 16 at m_bar.top() + 1.
        return QRect(m_bar.left(), m_bar.top() + 1 + 80 - 5 * k, 14, 5);
    }

    int32_t segmentColour(int32_t k) const {
        // The returned values are offsets into the segment pictures. A level meter lights segments
        // 0..10 in one colour, 11..15 in the next and 16 in the last; other meters use one colour
        // for all.
        if (!levelMeter()) return 2; // blue
        if (k <= 10) return 1;       // green
        return k <= 15 ? 3 : 0;      // yellow, then red
    }

    void paintControl(QPainter& p) override {
        m_drawnLit = litSegments();
        for (int32_t k = 0; k < kSegments; ++k)
            p.drawPixmap(segmentRect(k).topLeft(),
                         panelPicture((k < m_drawnLit ? kPicSegmentLit : kPicSegmentDark) +
                                      segmentColour(k)));
    }

  private:
    QRect m_bar;
    float m_thresholds[kSegments] = {};
    // -1 never equals a count, so the first refresh after creation always differs.
    int32_t m_drawnLit = -1;
};

// --- Graph --------------------------------------------------------------------------------

class TGraphView final : public TCtrlView {
  public:
    using TCtrlView::TCtrlView;

    // Every mark repaints the whole graph, because its columns are recomputed on each paint.
    void refreshDisplay() override { invalidate(); }

  protected:
    bool isScope() const { return module.group == kGroupBasic && module.type == kBasicScope; }

    QSize arrange() override {
        // Each side is at least 8 pixels; m_columns holds one value per pixel column of the plot.
        const int w = std::max(module.ctrlSize.x, 8), h = std::max(module.ctrlSize.y, 8);
        const int a = labelHidden() ? 0 : 16;
        if (!labelHidden()) m_label = corners(4, 3, w + 4, 16);
        m_plot = corners(4, a + 4, w + 4, a + h + 4);
        m_columns.assign(size_t(w), kGraphNoData);
        return QSize(w + 8, a + h + 8);
    }

    QString valueText() const override { return {}; }

    void fillColumns() {
        std::fill(m_columns.begin(), m_columns.end(), kGraphNoData);
        const TGraphRoutine routine = graphRoutine(module.group, module.type);
        // Without a routine for this group and type, or without a run record, every column stays
        // kGraphNoData and only the background and frame are drawn.
        if (!routine || !module.run) return;
        TGraphColumns columns{m_columns.data(), int32_t(m_columns.size()), m_plot.height()};
        routine(*module.run, columns);
    }

    // Each column value is a height in pixels above the plot's bottom. The trace fills the span
    // between the previous and the current value, so steep changes stay connected, and area fills
    // below the lower one. Example: h = 50, pv = 10, v = 20 fills area rows bottom−9..bottom and
    // trace rows bottom−20..bottom−10.
    void paintControl(QPainter& p) override {
        fillColumns();
        const int h = m_plot.height(), top = m_plot.top(), bottom = m_plot.bottom();
        // The Scope's area colour equals the background, so the Scope shows only its trace.
        const QColor area = isScope() ? kGraphBackground : kGraphArea;
        p.fillRect(m_plot, kGraphBackground);
        float previous = kGraphNoData;
        for (int i = 0; i < int(m_columns.size()); ++i) {
            const float value = m_columns[size_t(i)];
            const int x = m_plot.left() + i;
            if (value == kGraphNoData) {
                // A column without data draws nothing and breaks the connection, so the next
                // column starts from its own value.
                previous = value;
                continue;
            }
            const int v = int(std::lround(value));
            const int pv = previous == kGraphNoData ? v : int(std::lround(previous));
            previous = value;
            // Both values below the plot draw nothing; both above fill the whole column with area
            // and draw no trace.
            if (pv < 0 && v < 0) continue;
            if (pv > h - 1 && v > h - 1) {
                p.fillRect(x, top, 1, h, area);
                continue;
            }
            const int low = std::clamp(std::min(pv, v), 0, h - 1);
            const int high = std::clamp(std::max(pv, v), 0, h - 1);
            if (low > 0) p.fillRect(x, bottom - low + 1, 1, low, area);
            p.fillRect(x, bottom - high, 1, high - low + 1, kGraphTrace);
        }
        if (isScope() && module.run) {
            const float yp = scopeLevelOffset(*module.run);
            // Maps an offset of +1 to the top row and −1 to the bottom row; with h = 101, an
            // offset of 0 gives top + 50. The line is dotted every 4 pixels and drawn only if it
            // falls inside the plot.
            const int y = top + int(std::lround((1.0f - yp) * (h - 1) / 2.0f));
            if (y >= top && y <= bottom)
                for (int x = 0; x < m_plot.width(); x += 4)
                    p.fillRect(m_plot.left() + x, y, 1, 1, kScopeDots);
        }
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_plot.adjusted(-1, -1, 0, 0));
    }

  private:
    QRect m_plot;
    std::vector<float> m_columns;
};

// --- File display -------------------------------------------------------------------------

class TFileView final : public TCtrlView {
  public:
    using TCtrlView::TCtrlView;

  protected:
    QSize arrange() override {
        const int b = labelHidden() ? 0 : 16;
        if (!labelHidden()) m_label = corners(0, 3, 96, 16);
        m_name = corners(4, b + 3, 92, b + 16);
        // The size stays 96 × 36 whether or not the label is hidden; a hidden label only moves the
        // name field up.
        return QSize(96, 36);
    }

    QString valueText() const override { return {}; }

    void paintControl(QPainter& p) override {
        p.fillRect(m_name, kNameField);
        QFont f = p.font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(Qt::white);
        // Shows only the file's name, without its directory.
        p.drawText(m_name.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QFileInfo(qs(module.fileName)).fileName());
    }

  private:
    QRect m_name;
};

} // namespace

// The display factories always return a view and never null, so makeCtrlView can pass it to
// watchDisplay.
std::unique_ptr<TCtrlView> makeLampView(TPanelView& s, KSModul& m) {
    return std::make_unique<TLampView>(s, m);
}

std::unique_ptr<TCtrlView> makeMeterView(TPanelView& s, KSModul& m) {
    return std::make_unique<TMeterView>(s, m);
}

std::unique_ptr<TCtrlView> makeGraphView(TPanelView& s, KSModul& m) {
    return std::make_unique<TGraphView>(s, m);
}

std::unique_ptr<TCtrlView> makeFileView(TPanelView& s, KSModul& m) {
    return std::make_unique<TFileView>(s, m);
}
