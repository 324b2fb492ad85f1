// Every picture the user interface shows is drawn here by our own code, once, when
// the first picture is asked for (after the QApplication exists). Pictures are named
// by their resource numbers.
#pragma once

#include <cstdint>

class QPainter;
class QPixmap;
class QPoint;

enum DPictureId : int32_t {
    kPicStateMuted = 7600, // state icons, 14 x 13
    kPicStateNormal = 7601,
    kPicStateMono = 7602,
    kPicStateInactive = 7603,
    kPicModuleTexture = 7604, // module box background, tiled
    kPicPinOut = 7700,        // port pins, 10 x 5 (out: 7700, 7702, 7704; in: 7701, ...)
    kPicPinIn = 7701,
    kPicPinOutOff = 7702,
    kPicPinInOff = 7703,
    kPicPinOutNoChannel = 7704,
    kPicPinInNoChannel = 7705,
    kPicEventMarkOut = 7706, // event marker of an unlabelled port, 4 x 9
    kPicEventMarkIn = 7707,
    kPicButton = 8088, // control pictures in module boxes, 10 x 14
    kPicFader = 8089,
    kPicKnob = 8090,
    kPicMidi = 8091,
    kPicLamp = 8014,
    kPicLevelMeter = 8015,
    kPicMeter = 8016,
};

// The picture of the id (an empty pixmap for an unknown id).
const QPixmap& picture(int32_t id);

// A film strip holds the frames of one picture (knob positions, button states) of one
// size stacked from top to bottom. Draws frame `frame` (clamped to the strip) with its
// top left corner at `at`.
void drawFilmFrame(QPainter& p, QPoint at, const QPixmap& strip, int32_t frames, int32_t frame);
