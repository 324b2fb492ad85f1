// The pictures of the panel controls and the panel backgrounds, drawn by our own code
// once, at first use (after the QApplication exists), in the sizes the views lay
// out. Film strips hold 128 frames stacked from top to bottom (drawFilmFrame).
//
// Thread: user-interface thread.
#pragma once

#include <cstdint>

#include "vornak/panelctrl.h"

class QPixmap;

enum TPanelPictureId : int32_t {
    kPicKnobStrip = 8500,       // 128 frames of 37 x 37
    kPicKnobStripSmall = 8501,  // 128 frames of 20 x 20
    kPicFaderStrip = 8502,      // 128 frames of 40 x 100
    kPicFaderStripSmall = 8503, // 128 frames of 21 x 50
    kPicButtonOn = 8600,        // 39 x 18: on, pressed, off, off pressed
    kPicButtonPressed = 8601,
    kPicButtonOff = 8602,
    kPicButtonOffPressed = 8603,
    kPicButtonSmallOffset = 4, // 8604..8607: the same, 19 x 9
    kPicSwitchRowOn = 8700,    // 20 x 16
    kPicSwitchLastOn = 8702,   // 20 x 18
    kPicSwitchRowOff = 8704,
    kPicSwitchLastOff = 8706,
    kPicLampOff = 8800, // + colour (red, green, blue, yellow), 14 x 13
    kPicLampOn = 8804,
    kPicSegmentDark = 8900, // + colour, 14 x 5
    kPicSegmentLit = 8904,
    kPicInstrumentTexture = 7052, // panel backgrounds, 128 x 128
    kPicEnsembleTexture = 7850,
};

// The picture of the id (an empty pixmap for an unknown id).
const QPixmap& panelPicture(int32_t id);
