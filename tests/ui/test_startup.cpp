// What the program shows as it starts and as it loads: the start picture, the
// structure windows a file marks open, an instrument file opened into free space.
#include <cstdlib>
#include <string>

#include <QPointer>

#include "appfixture.h"
#include "base/tempfolder.h"
#include "vornak/startdlg.h"

namespace {

TEST(StartDialog, ShowsWithoutCaptionAndClosesItself) {
    QPointer<TStartDlg> dlg = new TStartDlg;
    dlg->show();
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg->size(), QSize(TStartDlg::kWidth, TStartDlg::kHeight));
    // The picture is drawn: its name in light letters over the dark background.
    const QImage shot = dlg->grab().toImage();
    int32_t light = 0;
    for (int32_t y = 28; y < 88; ++y)
        for (int32_t x = 0; x < shot.width(); ++x)
            light += shot.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    EXPECT_GT(light, 500);
    dlg->closeAfter(10);
    for (int32_t i = 0; i < 500 && !dlg.isNull(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(dlg.isNull()); // closed and deleted
}

std::string shipped(const std::string& part) {
    return std::string(std::getenv("QUARVEL_SOURCE_DIR")) + "/Library/" + part;
}

TEST_F(AppTest, TheStructureWindowsOpenAtSavingOpenAgainAfterLoading) {
    TTempFolder folder;
    const QString path = QString::fromStdString(folder.file("song.ens"));
    app->document().openFile(QString::fromStdString(shipped("Ensembles/Subtractive.ens")));
    app->document().openFile(QString::fromStdString(shipped("Instruments/FM Voice.ism")));
    KSModul* voice = nullptr;
    for (int32_t c = 0; c < top().childCount(); ++c)
        if (top().child(c)->isInstrument()) voice = top().child(c);
    ASSERT_NE(voice, nullptr);
    TStructWnd* inner = app->windows().openStructure(*voice);
    inner->parentWidget()->setGeometry(200, 120, 400, 300);
    ASSERT_TRUE(app->document().saveAs(path));

    // Loaded again: both windows open, the inner one where it was.
    app->document().newEnsemble();
    EXPECT_EQ(openWindowCount(), 1);
    app->document().openFile(path);
    ASSERT_EQ(openWindowCount(), 2);
    voice = nullptr;
    for (int32_t c = 0; c < top().childCount(); ++c)
        if (top().child(c)->isInstrument()) voice = top().child(c);
    ASSERT_NE(voice, nullptr);
    TStructWnd* again = app->windows().structureOf(*voice);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parentWidget()->geometry(), QRect(200, 120, 400, 300));

    // Closed by the user before saving: it stays closed at the next load.
    delete again->parentWidget();
    ASSERT_TRUE(app->document().saveAs(path));
    app->document().openFile(path);
    EXPECT_EQ(openWindowCount(), 1);
    EXPECT_NE(app->windows().structureOf(top()), nullptr);
}

TEST_F(AppTest, AnInstrumentFileOpensIntoFreeSpaceOfTheEnsemble) {
    app->document().openFile(QString::fromStdString(shipped("Instruments/FM Voice.ism")));
    ASSERT_GT(top().childCount(), 0);
    const KSModul& added = *top().child(top().childCount() - 1);
    ASSERT_TRUE(added.isInstrument());
    const QRect box = viewOf(added).windowRect();
    for (TModView* v : topWindow().moduleViews())
        if (&v->module != &added) {
            EXPECT_FALSE(v->windowRect().intersects(box)) << v->module.label.c_str();
        }
}

} // namespace
