// The panel pictures, drawn with QPainter at first use.
#include "vornak/panelpictures.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

#include "sky/colors.h"

namespace {

// Every picture starts fully transparent, so the pixels paint leaves alone stay see-through, and
// it is drawn antialiased.
QPixmap draw(int w, int h, const std::function<void(QPainter&)>& paint) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return pm;
}

// A strip of 128 frames of w x h, frame k drawn by paint(p, k) with the painter's
// origin at the frame's top left corner.
QPixmap strip(int w, int h, const std::function<void(QPainter&, int)>& paint) {
    // The pixmap is 128 frames tall, and frame k takes rows k * h up to k * h + h - 1. The save
    // and restore undo each frame's translation and clip, and the clip keeps an antialiased edge
    // out of the neighbouring frame.
    return draw(w, h * kStripFrames, [&](QPainter& p) {
        for (int k = 0; k < kStripFrames; ++k) {
            p.save();
            p.translate(0, k * h);
            p.setClipRect(0, 0, w, h);
            paint(p, k);
            p.restore();
        }
    });
}

// A knob of diameter d: a dark body with a light rim and a pointer that turns from
// 7:30 (frame 0) to 4:30 (frame 127) through the top.
QPixmap knobStrip(int d) {
    return strip(d, d, [d](QPainter& p, int k) {
        const QRectF body(1.5, 1.5, d - 3.0, d - 3.0);
        QRadialGradient g(body.center() - QPointF(d * 0.15, d * 0.15), d * 0.7);
        g.setColorAt(0, QColor(110, 116, 124));
        g.setColorAt(1, QColor(34, 36, 40));
        p.setPen(QPen(QColor(200, 205, 210), 1));
        p.setBrush(g);
        p.drawEllipse(body);
        // The angle runs from -135 degrees at frame 0 to +135 at frame 127, with zero pointing up;
        // frame 63 is about -1.1 degrees. The pointer spans a quarter of r to r, and y uses -cos
        // because screen y grows downward.
        const double turn = (-135.0 + 270.0 * k / (kStripFrames - 1)) * std::numbers::pi / 180.0;
        const QPointF c = body.center();
        const double r = d * 0.40;
        // The thicker pen suits the 37 pixel knob, the thinner one the 20 pixel knob.
        p.setPen(QPen(QColor(255, 190, 60), d > 30 ? 2.5 : 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(std::sin(turn) * r * 0.25, -std::cos(turn) * r * 0.25),
                   c + QPointF(std::sin(turn) * r, -std::cos(turn) * r));
    });
}

// A fader of w x h: a slot down the middle with scale marks and a cap that rises from
// the bottom (frame 0) to the top (frame 127).
QPixmap faderStrip(int w, int h) {
    return strip(w, h, [w, h](QPainter& p, int k) {
        // For the large fader capH is 100 / 9 = 11; for the small one 50 / 9 = 5 is raised to 6.
        const int capH = std::max(6, h / 9);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 22, 26));
        p.drawRoundedRect(QRectF(w / 2.0 - 2, capH / 2.0, 4, h - capH), 2, 2);
        p.setPen(QPen(QColor(60, 64, 70), 1));
        // Eleven marks on each side of the slot cover the span the cap's centre line travels, from
        // capH / 2 to h - capH / 2.
        for (int i = 0; i <= 10; ++i) {
            const double y = capH / 2.0 + (h - capH) * i / 10.0;
            p.drawLine(QPointF(2, y), QPointF(w / 2.0 - 5, y));
            p.drawLine(QPointF(w / 2.0 + 5, y), QPointF(w - 2, y));
        }
        // The cap's top edge sits at h - capH at frame 0 (89 for the large fader) and at 0 at
        // frame 127.
        const double y = (h - capH) * (1.0 - double(k) / (kStripFrames - 1));
        QLinearGradient g(0, y, 0, y + capH);
        g.setColorAt(0, QColor(230, 232, 236));
        g.setColorAt(1, QColor(120, 124, 130));
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(w * 0.12, y + 0.5, w * 0.76, capH - 1.0), 2, 2);
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.drawLine(QPointF(w * 0.18, y + capH / 2.0), QPointF(w * 0.82, y + capH / 2.0));
    });
}

// A push button: lit or dark face, sunk while pressed.
QPixmap button(int w, int h, bool lit, bool pressed) {
    return draw(w, h, [=](QPainter& p) {
        const QRectF r(0.5, 0.5, w - 1.0, h - 1.0);
        const QColor face = lit ? QColor(250, 160, 40) : QColor(96, 100, 108);
        QLinearGradient g(0, 0, 0, h);
        // Pressing swaps the gradient to darker at the top, and the extra line below the top edge
        // adds an inner shadow.
        g.setColorAt(0, pressed ? face.darker(130) : face.lighter(125));
        g.setColorAt(1, pressed ? face.lighter(105) : face.darker(125));
        p.setPen(QPen(DColors::black, 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 2, 2);
        if (pressed) {
            p.setPen(QPen(QColor(0, 0, 0, 90), 1));
            p.drawLine(QPointF(2, 1.5), QPointF(w - 2, 1.5));
        }
    });
}

// A switch row: a square lamp, lit while the row's input is chosen.
QPixmap switchRow(int h, bool on) {
    return draw(20, h, [=](QPainter& p) {
        p.fillRect(0, 0, 20, h, QColor(54, 58, 64));
        p.setPen(QColor(30, 30, 30));
        p.drawLine(0, h - 1, 19, h - 1);
        // The 9 x 9 lamp is centred vertically, so the last row's 18 pixels move it down by one
        // against the 16 pixel rows.
        const QRectF lamp(5.5, (h - 9) / 2.0, 9, 9);
        p.setPen(QPen(DColors::black, 1));
        p.setBrush(on ? QColor(80, 255, 110) : QColor(24, 60, 32));
        p.drawRoundedRect(lamp, 1.5, 1.5);
    });
}

// Indexed by the colour added to the lamp and segment ids: 0 red, 1 green, 2 blue, 3 yellow.
const QColor kLampColours[4] = {QColor(255, 40, 30), QColor(40, 230, 60), QColor(60, 120, 255),
                                QColor(255, 220, 40)};

QPixmap lamp(int colour, bool on) {
    return draw(14, 13, [=](QPainter& p) {
        const QColor c = kLampColours[colour];
        QRadialGradient g(QPointF(5.5, 5), 7);
        // When on, the centre is brightened and the rim keeps the full colour; when off, both are
        // darkened strongly.
        g.setColorAt(0, on ? c.lighter(160) : c.darker(260));
        g.setColorAt(1, on ? c : c.darker(420));
        p.setPen(QPen(DColors::black, 1));
        p.setBrush(g);
        p.drawEllipse(QRectF(1.5, 1, 11, 11));
    });
}

QPixmap segment(int colour, bool lit) {
    return draw(14, 5, [=](QPainter& p) {
        const QColor c = kLampColours[colour];
        p.fillRect(0, 0, 14, 5, DColors::black);
        p.fillRect(1, 1, 12, 3, lit ? c : c.darker(400));
    });
}

// A brushed surface with a faint grain; the ensemble panel's is darker and bluer.
QPixmap texture(bool ensemble) {
    return draw(128, 128, [ensemble](QPainter& p) {
        const QColor base = ensemble ? QColor(92, 100, 112) : QColor(150, 152, 148);
        p.fillRect(0, 0, 128, 128, base);
        // With antialiasing off, each drawPoint sets exactly one pixel.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int y = 0; y < 128; ++y)
            for (int x = (y * 5) % 3; x < 128; x += 3) {
                const int shade = ((x * 17 + y * 31 + x * y) % 13) - 6;
                p.setPen(QColor(base.red() + shade, base.green() + shade, base.blue() + shade));
                p.drawPoint(x, y);
            }
    });
}

std::map<int32_t, QPixmap> makePictures() {
    std::map<int32_t, QPixmap> pics;
    pics[kPicKnobStrip] = knobStrip(37);
    pics[kPicKnobStripSmall] = knobStrip(20);
    pics[kPicFaderStrip] = faderStrip(40, 100);
    pics[kPicFaderStripSmall] = faderStrip(21, 50);
    for (int small = 0; small < 2; ++small) {
        // The second pass adds kPicButtonSmallOffset, putting the small buttons on 8604..8607.
        const int w = small ? 19 : 39, h = small ? 9 : 18, o = small ? kPicButtonSmallOffset : 0;
        pics[kPicButtonOn + o] = button(w, h, true, false);
        pics[kPicButtonPressed + o] = button(w, h, true, true);
        pics[kPicButtonOff + o] = button(w, h, false, false);
        pics[kPicButtonOffPressed + o] = button(w, h, false, true);
    }
    pics[kPicSwitchRowOn] = switchRow(16, true);
    pics[kPicSwitchRowOff] = switchRow(16, false);
    pics[kPicSwitchLastOn] = switchRow(18, true);
    pics[kPicSwitchLastOff] = switchRow(18, false);
    // c runs 0..3, filling the lamp ids 8800..8807 and the segment ids 8900..8907.
    for (int c = 0; c < 4; ++c) {
        pics[kPicLampOff + c] = lamp(c, false);
        pics[kPicLampOn + c] = lamp(c, true);
        pics[kPicSegmentDark + c] = segment(c, false);
        pics[kPicSegmentLit + c] = segment(c, true);
    }
    pics[kPicInstrumentTexture] = texture(false);
    pics[kPicEnsembleTexture] = texture(true);
    return pics;
}

} // namespace

const QPixmap& panelPicture(int32_t id) {
    // The map is built on the first call, as a function-local static that C++ initialises once;
    // later calls only look the id up. An unknown id gets the one empty pixmap, whose reference
    // stays valid.
    static const std::map<int32_t, QPixmap> pics = makePictures();
    static const QPixmap none;
    const auto it = pics.find(id);
    return it == pics.end() ? none : it->second;
}
