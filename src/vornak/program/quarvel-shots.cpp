// quarvel-shots ENSEMBLE OUTDIR [SAMPLE...]: pictures of the desktop program for the
// documentation, made by the program itself: the main window with a demo ensemble, a
// nested macro, a structure window's context menu, and property dialogs (a fader, a
// delay, the instrument, and a Sampler's map holding the samples given). Run offscreen
// (QT_QPA_PLATFORM=offscreen).
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include "base/settings.h"
#include "mod/mod.h"
#include "mod/typenumbers.h"
#include "sky/mainframe.h"
#include "vornak/document.h"
#include "vornak/instrprp.h"
#include "vornak/modprp.h"
#include "vornak/prpfields.h"
#include "vornak/samplerprp.h"
#include "vornak/structviews.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

namespace {

bool save(const QPixmap& pm, const QString& path) {
    if (pm.save(path)) return true;
    std::fprintf(stderr, "quarvel-shots: cannot write %s\n", qPrintable(path));
    return false;
}

QPixmap grabFrame(DMainFrame& frame) {
    QApplication::processEvents();
    return frame.grab();
}

// A macro "Filter Env" inside the top structure: audio in through a 2-pole low-pass,
// multiplied by an ADSR on the gate, audio out.
KSModul* addMacro(KEnsemble& ens) {
    KChangeBracket bracket(&ens);
    KSModul* macro = ens.top()->createChild(4, 0);
    macro->label = "Filter Env";
    macro->flags &= ~kModLabelFollows;
    macro->pos = {436, 240};
    KSModul* in = macro->createChild(5, 1);
    KSModul* gate = macro->createChild(5, 3);
    KSModul* env = macro->createChild(0, 38);
    KSModul* filter = macro->createChild(0, 171);
    KSModul* vca = macro->createChild(0, 9);
    KSModul* out = macro->createChild(6, 1);
    in->pos = {16, 40};
    gate->pos = {16, 120};
    env->pos = {96, 112};
    filter->pos = {96, 16};
    vca->pos = {232, 48};
    out->pos = {312, 60};
    filter->in(2)->connect(*in->out(0));
    env->in(0)->connect(*gate->out(0));
    vca->in(0)->connect(*filter->out(2));
    vca->in(1)->connect(*env->out(0));
    out->in(0)->connect(*vca->out(0));
    return macro;
}

// One page of a property dialog, as it shows on the screen.
bool shootSheet(TPrpSheet& sheet, int32_t page, const QString& path) {
    sheet.showPage(page);
    sheet.show();
    QApplication::processEvents();
    const bool ok = save(sheet.grab(), path);
    sheet.hide();
    return ok;
}

bool shootDialogs(KEnsemble& ens, const QDir& out, const QStringList& samples) {
    KSModul* fader = nullptr;
    KSModul* delay = nullptr;
    KSModul* sampler = nullptr;
    {
        KChangeBracket bracket(&ens);
        fader = ens.top()->createChild(kGroupSource, kSourceFader);
        fader->label = "Cutoff";
        fader->flags &= ~kModLabelFollows;
        fader->midiRemote = true;
        fader->midiNumber = 74;
        delay = ens.top()->createChild(kGroupBasic, kBasicStaticDelay);
        sampler = ens.top()->createChild(kGroupBasic, kBasicSampler);
    }
    bool ok = shootSheet(TModPrp(*fader).sheet(), 2, out.filePath("fader-properties.png"));
    ok = shootSheet(TModPrp(*delay).sheet(), 1, out.filePath("delay-properties.png")) && ok;
    ok = shootSheet(TInstrPrp(*ens.top()).sheet(), 0, out.filePath("instrument-properties.png")) &&
         ok;
    TSamplerPrp page(*sampler);
    for (const QString& sample : samples)
        page.addSample(sample);
    page.select(0);
    ok = shootSheet(page.sheet(), 1, out.filePath("sample-map.png")) && ok;
    return shootSheet(page.sheet(), 2, out.filePath("selected-sample.png")) && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs("Usage: quarvel-shots ENSEMBLE OUTDIR [SAMPLE...]\n"
                   "Writes main-window.png, nested-macro.png, context-menu.png and the\n"
                   "property dialogs fader-properties.png, delay-properties.png,\n"
                   "instrument-properties.png, sample-map.png and selected-sample.png\n"
                   "(the map holding the SAMPLE files).\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    QApplication qapp(argc, argv);
    TSettings::open(TSettings::kDefaultKey);
    TVornak::TStartOptions options;
    options.file = QString::fromLocal8Bit(argv[1]);
    options.askRestore = false;
    TVornak app(options);
    DMainFrame& frame = app.mainFrame();
    frame.resize(1240, 720);
    frame.show();
    const QDir out(QString::fromLocal8Bit(argv[2]));
    TStructWnd* top = app.windows().structureOf(*app.ensemble().top());
    if (!top) return 1;
    top->parentWidget()->setGeometry(0, 0, 1200, 600);
    bool ok = save(grabFrame(frame), out.filePath("main-window.png"));

    KSModul* macro = addMacro(app.ensemble());
    top->rebuild();
    TStructWnd* inner = app.windows().openStructure(*macro);
    inner->parentWidget()->setGeometry(560, 250, 600, 330);
    ok = save(grabFrame(frame), out.filePath("nested-macro.png")) && ok;

    // The context menu of a processing module, drawn over the window where it opens.
    TModView* view = top->moduleViews().front();
    for (TModView* v : top->moduleViews())
        if (v->module.group == 0 && v->module.outCount() == 3) view = v; // the filter
    app.mainFrame().mdi()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(top->parentWidget()));
    inner->parentWidget()->hide();
    std::unique_ptr<QMenu> menu = top->moduleMenu(*view);
    const QPoint at = view->windowRect().center();
    menu->popup(top->view().mapToGlobal(at));
    QApplication::processEvents();
    QPixmap shot = grabFrame(frame);
    {
        QPainter p(&shot);
        p.drawPixmap(frame.mapFromGlobal(menu->pos()), menu->grab());
    }
    menu->hide();
    ok = save(shot, out.filePath("context-menu.png")) && ok;

    QStringList samples;
    for (int i = 3; i < argc; ++i)
        samples << QString::fromLocal8Bit(argv[i]);
    ok = shootDialogs(app.ensemble(), out, samples) && ok;
    return ok ? 0 : 1;
}
