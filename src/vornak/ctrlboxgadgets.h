// The control box's own gadgets: level meters of seven frames, activity lamps and
// the pictures of its buttons, all drawn by our own code.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>

#include <QIcon>
#include <QWidget>

// A gadget's width given in dialog units (about 1.5 pixels each).
inline int32_t gadgetPixels(int32_t units) {
    return units * 3 / 2;
}

// The meter frame of a peak level while audio runs: trunc(peak x 5 + 1), 1 for
// silence, 6 at full scale; louder than full scale stays at 6 (the last frame) and a
// level below silence (none is) at 0.
int32_t meterFrame(float peak);

// A level meter: frame 0 dark, frame 1 on and silent, frames 2..6 light one more of
// five segments each (green, then yellow, the last red).
class TMeterGadget : public QWidget {
  public:
    static constexpr int32_t kFrames = 7;
    explicit TMeterGadget(const QString& hint, QWidget* parent = nullptr);
    int32_t frame() const { return m_frame; }
    // Repaints only when the frame changes; clamped to 0..6.
    void setFrame(int32_t frame);
    QSize sizeHint() const override { return {11, 21}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int32_t m_frame = 0;
};

// A lamp of two frames (dark, lit), or a fixed label picture of one frame.
class TLampGadget : public QWidget {
  public:
    TLampGadget(const QString& hint, const QString& label, QWidget* parent = nullptr);
    bool lit() const { return m_lit; }
    void setLit(bool lit);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_label; // a label picture when not empty; a round lamp otherwise
    bool m_lit = false;
};

// A toolbar button's picture: the glyph centred on a raised face.
QIcon toolIcon(const QString& glyph);
