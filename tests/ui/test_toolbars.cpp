// The control box toolbars keep their places in the settings.
#include <QAction>
#include <QMainWindow>
#include <QToolBar>
#include <gtest/gtest.h>

#include "base/settings.h"
#include "sky/toolbars.h"

namespace {

// Location 0 is the floating case, read back from the stored X and Y. W and H are written too, so
// place() finds a whole rectangle.
TEST(ToolBars, FloatingBarReturnsToItsRectangleAndDockedBarsToTheirEdges) {
    TSettings::writeNumber("EnsembleBoxLoc", 0);
    TSettings::writeNumber("EnsembleBoxX", 300);
    TSettings::writeNumber("EnsembleBoxY", 200);
    TSettings::writeNumber("EnsembleBoxW", 180);
    TSettings::writeNumber("EnsembleBoxH", 30);
    TSettings::writeNumber("InstrumentBoxLoc", 2);
    {
        QMainWindow frame;
        DToolBars bars(frame);
        bars.ensembleBar()->addAction("Play");
        bars.instrumentBar()->addAction("Voices");
        frame.show();
        // Here place() runs after show(), while the frame is already on screen. The second half
        // calls it before show() instead.
        bars.place();
        EXPECT_TRUE(bars.ensembleBar()->isFloating());
        EXPECT_EQ(bars.ensembleBar()->pos(), QPoint(300, 200));
        EXPECT_EQ(bars.location(bars.ensembleBar()), 0);
        EXPECT_EQ(bars.location(bars.instrumentBar()), 2);
        // The move after placing is what store() must record: the checks below expect 310,220, not
        // the 300,200 that was read in.
        bars.ensembleBar()->move(310, 220);
        // store() runs inside the block, so the settings are checked only after the frame and the
        // bars have been destroyed.
        bars.store();
    }
    EXPECT_EQ(TSettings::readNumber("EnsembleBoxLoc", -1), 0);
    EXPECT_EQ(TSettings::readNumber("EnsembleBoxX", -1), 310);
    EXPECT_EQ(TSettings::readNumber("EnsembleBoxY", -1), 220);
    EXPECT_EQ(TSettings::readNumber("InstrumentBoxLoc", -1), 2);

    // Both at the top: the ensemble bar lies above the instrument bar.
    TSettings::writeNumber("EnsembleBoxLoc", 1);
    TSettings::writeNumber("InstrumentBoxLoc", 1);
    QMainWindow frame;
    DToolBars bars(frame);
    bars.ensembleBar()->addAction("Play");
    bars.instrumentBar()->addAction("Voices");
    bars.place();
    // The frame gets its size before it is shown, so the docked bars have real geometry when they
    // are compared.
    frame.resize(600, 400);
    frame.show();
    EXPECT_FALSE(bars.ensembleBar()->isFloating());
    EXPECT_LT(bars.ensembleBar()->geometry().bottom(), bars.instrumentBar()->geometry().top());
}

} // namespace
