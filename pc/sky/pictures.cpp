// The pictures, drawn with QPainter at first use.
#include "sky/pictures.h"

#include <algorithm>
#include <functional>
#include <map>

#include <QPainter>
#include <QPixmap>

#include "sky/colors.h"

namespace {

// Every picture starts fully transparent, so any pixel a painter leaves alone shows what lies
// beneath.
QPixmap draw(int w, int h, const std::function<void(QPainter&)>& paint) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p);
    return pm;
}

// A state icon: a small lamp in a sunken square.
QPixmap stateIcon(const QColor& lamp, bool cross) {
    return draw(14, 13, [&](QPainter& p) {
        // Grey on the top and left edges and white on the bottom and right make the square look
        // sunken.
        p.fillRect(0, 0, 14, 13, DColors::lightGrey);
        p.setPen(DColors::grey);
        p.drawLine(0, 0, 13, 0);
        p.drawLine(0, 0, 0, 12);
        p.setPen(DColors::white);
        p.drawLine(13, 1, 13, 12);
        p.drawLine(1, 12, 13, 12);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(DColors::black);
        p.setBrush(lamp);
        // The 8 x 8 lamp spans x 3..11 and y 2.5..10.5, centred in the 14 x 13 square.
        p.drawEllipse(QRectF(3, 2.5, 8, 8));
        if (cross) {
            p.setPen(QPen(DColors::black, 1.5));
            // The muted state adds a diagonal stroke across the lamp.
            p.drawLine(QPointF(3.5, 3), QPointF(10.5, 10));
        }
    });
}

// A pin: a flat connector 10 x 5, pointing left (input) or right (output).
QPixmap pin(bool input, const QColor& body) {
    return draw(10, 5, [&](QPainter& p) {
        // Input: body at x 0..7 and a two-pixel stub at x 8..9 on the middle row. Output mirrors
        // it, with the stub at x 0..1 and the body at x 2..9.
        p.fillRect(input ? 0 : 2, 1, 8, 3, body);
        p.setPen(DColors::black);
        p.drawRect(input ? 0 : 2, 0, 7, 4);
        p.fillRect(input ? 8 : 0, 2, 2, 1, DColors::black);
    });
}

QPixmap texture() {
    return draw(32, 32, [](QPainter& p) {
        p.fillRect(0, 0, 32, 32, QColor(176, 176, 168));
        // A fine, regular grain so that the boxes read as brushed panels.
        for (int y = 0; y < 32; ++y)
            for (int x = (y * 7) % 5; x < 32; x += 5) {
                // Grain falls on every fifth pixel of a row, with the start shifted per row by (y
                // * 7) % 5: row 0 starts at x 0, row 1 at 2, row 2 at 4. The shade runs from -8 to
                // +8; at x 0, y 0 it is -8, giving (168, 168, 160).
                const int shade = ((x * 13 + y * 29) % 17) - 8;
                p.setPen(QColor(176 + shade, 176 + shade, 168 + shade));
                p.drawPoint(x, y);
            }
    });
}

QPixmap eventMark(bool input) {
    return draw(4, 9, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(DColors::darkRed);
        const QPointF in[] = {{0, 0}, {4, 4.5}, {0, 9}};
        const QPointF out[] = {{4, 0}, {0, 4.5}, {4, 9}};
        // The input mark's tip points right at x 4; the output mark's tip points left at x 0.
        p.drawPolygon(input ? in : out, 3);
    });
}

// Control pictures are 10 x 14: they sit between a box's edge (or state icon) and its
// name, so every shape stays within x 0..9.
QPixmap control(int32_t id) {
    return draw(10, 14, [id](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(DColors::black);
        switch (id) {
        case kPicButton:
            p.setBrush(DColors::lightGrey);
            p.drawRoundedRect(QRectF(0.5, 3.5, 9, 7), 2, 2);
            break;
        case kPicFader:
            p.drawLine(5, 1, 5, 13);
            p.setBrush(DColors::grey);
            p.drawRect(QRectF(1.5, 5.5, 7, 3));
            break;
        case kPicKnob:
            p.setBrush(DColors::grey);
            p.drawEllipse(QRectF(0.5, 2.5, 9, 9));
            p.drawLine(QPointF(5, 7), QPointF(2.2, 4.2));
            break;
        case kPicMidi:
            p.setBrush(DColors::black);
            p.drawEllipse(QRectF(0.5, 2.5, 9, 9));
            p.setBrush(DColors::white);
            for (const QPointF c : {QPointF(2.6, 7.4), QPointF(3.4, 5.2), QPointF(5, 4.4),
                                    QPointF(6.6, 5.2), QPointF(7.4, 7.4)})
                p.drawEllipse(c, 0.8, 0.8);
            break;
        case kPicLamp:
            p.setBrush(DColors::red);
            p.drawEllipse(QRectF(1.5, 3.5, 7, 7));
            break;
        case kPicLevelMeter:
        case kPicMeter:
            p.setBrush(DColors::black);
            p.drawRect(QRectF(0.5, 3.5, 9, 7));
            // Both meters share a black frame; the level meter's green bar is 6 wide and the other
            // meter's is 4.
            p.fillRect(QRectF(2, 5, id == kPicMeter ? 4 : 6, 4), DColors::brightGreen);
            break;
        // An id without a case keeps an all-transparent 10 x 14 picture.
        default:
            break;
        }
    });
}

std::map<int32_t, QPixmap> makePictures() {
    std::map<int32_t, QPixmap> pics;
    pics[kPicStateMuted] = stateIcon(DColors::darkRed, true);
    pics[kPicStateNormal] = stateIcon(DColors::brightGreen, false);
    pics[kPicStateMono] = stateIcon(DColors::yellow, false);
    pics[kPicStateInactive] = stateIcon(DColors::grey, false);
    pics[kPicModuleTexture] = texture();
    pics[kPicPinOut] = pin(false, DColors::lightGrey);
    pics[kPicPinIn] = pin(true, DColors::lightGrey);
    pics[kPicPinOutOff] = pin(false, DColors::grey);
    pics[kPicPinInOff] = pin(true, DColors::grey);
    pics[kPicPinOutNoChannel] = pin(false, DColors::red);
    pics[kPicPinInNoChannel] = pin(true, DColors::red);
    pics[kPicEventMarkOut] = eventMark(false);
    pics[kPicEventMarkIn] = eventMark(true);
    for (int32_t id :
         {kPicButton, kPicFader, kPicKnob, kPicMidi, kPicLamp, kPicLevelMeter, kPicMeter})
        pics[id] = control(id);
    return pics;
}

} // namespace

const QPixmap& picture(int32_t id) {
    // Built on the first call only, as a function-local static; later calls just look the id up.
    static const std::map<int32_t, QPixmap> pics = makePictures();
    // An unknown id returns this shared empty pixmap, so the returned reference stays valid.
    static const QPixmap none;
    const auto it = pics.find(id);
    return it == pics.end() ? none : it->second;
}

void drawFilmFrame(QPainter& p, QPoint at, const QPixmap& strip, int32_t frames, int32_t frame) {
    // Frame counts below one and null strips draw nothing, so the division below never runs on
    // zero.
    if (frames < 1 || strip.isNull()) return;
    // Integer frame height: a strip 64 high with 4 frames gives 16; asking for frame 5 clamps it
    // to 3, so the source starts at y 48.
    const int h = strip.height() / frames;
    const int index = std::clamp(frame, 0, frames - 1);
    p.drawPixmap(at, strip, QRect(0, index * h, strip.width(), h));
}
