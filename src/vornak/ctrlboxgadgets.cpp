// Meters, lamps and button pictures of the control box.
#include "vornak/ctrlboxgadgets.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPixmap>

int32_t meterFrame(float peak) {
    // The negated test also catches NaN, so negative and NaN peaks give frame 0.
    if (!(peak >= 0.0f)) return 0;
    // For example, peak 0 gives frame 1, peak 0.5 gives trunc(3.5) = 3, and any peak of 1 or above
    // gives 6.
    const float frame = std::trunc(peak * 5.0f + 1.0f);
    return frame >= 6.0f ? 6 : static_cast<int32_t>(frame);
}

TMeterGadget::TMeterGadget(const QString& hint, QWidget* parent) : QWidget(parent) {
    setToolTip(hint);
    setFixedSize(sizeHint());
}

void TMeterGadget::setFrame(int32_t frame) {
    // Frames outside 0..kFrames - 1 are clamped; an unchanged frame causes no repaint.
    frame = std::clamp(frame, 0, kFrames - 1);
    if (frame == m_frame) return;
    m_frame = frame;
    update();
}

void TMeterGadget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, m_frame == 0 ? QColor(24, 24, 24) : QColor(16, 40, 16));
    // Five segments from the bottom up; frame n lights n - 1 of them.
    const int32_t segment = (r.height() - 2) / 5;
    for (int32_t i = 0; i < 5; ++i) {
        const QRect s(1, r.height() - 1 - (i + 1) * segment, r.width() - 2, segment - 1);
        const bool on = m_frame >= i + 2;
        // The top segment is red, the one below it yellow, and the lower three green.
        QColor c = i == 4   ? QColor(230, 40, 30)
                   : i == 3 ? QColor(230, 210, 40)
                            : QColor(60, 210, 60);
        // Unlit segments are plain grey on a dark meter (frame 0); otherwise they keep a darkened
        // version of their colour.
        if (!on) c = m_frame == 0 ? QColor(40, 40, 40) : c.darker(400);
        p.fillRect(s, c);
    }
}

TLampGadget::TLampGadget(const QString& hint, const QString& label, QWidget* parent)
    : QWidget(parent), m_label(label) {
    setToolTip(hint);
    setFixedSize(sizeHint());
}

QSize TLampGadget::sizeHint() const {
    // A labelled gadget is wider so its text fits.
    return m_label.isEmpty() ? QSize(16, 21) : QSize(24, 21);
}

void TLampGadget::setLit(bool lit) {
    if (lit == m_lit) return;
    m_lit = lit;
    update();
}

void TLampGadget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A labelled gadget draws only its text and returns, so setLit changes nothing visible on it.
    if (!m_label.isEmpty()) {
        QFont f = font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, m_label);
        return;
    }
    const QRectF lamp(2, 5.5, 11, 11);
    p.setPen(QColor(30, 30, 30));
    p.setBrush(m_lit ? QColor(255, 70, 40) : QColor(90, 30, 24));
    p.drawEllipse(lamp);
}

QIcon toolIcon(const QString& glyph) {
    QPixmap face(22, 18);
    face.fill(Qt::transparent);
    QPainter p(&face);
    QFont f;
    // Glyphs longer than two characters use a smaller font so they fit in the 22 by 18 face.
    f.setPixelSize(glyph.size() > 2 ? 8 : 11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(20, 20, 40));
    p.drawText(face.rect(), Qt::AlignCenter, glyph);
    return QIcon(face);
}
