// quarvel-shots ENSEMBLE OUTDIR [SAMPLE...]: pictures of the desktop program for the
// documentation, made by the program itself: the main window with a demo ensemble, a
// nested macro, a structure window's context menu, a wire's hint, property dialogs
// (a fader, a delay, the instrument, and a Sampler's map holding the samples given), the
// preferences' pages and the control box over the ensemble playing a chord. Run
// offscreen (QT_QPA_PLATFORM=offscreen).
// quarvel-shots --panels OUTDIR ENSEMBLE...: the ensemble panel of each ensemble, as
// panel-NAME.png.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>

#include <vector>

#include "audio/audioio.h"
#include "audio/offline.h"
#include "base/settings.h"
#include "midi/midiio.h"
#include "mod/mod.h"
#include "mod/typenumbers.h"
#include "sky/app.h"
#include "sky/hint.h"
#include "sky/mainframe.h"
#include "sky/prpsheet.h"
#include "sky/toolbars.h"
#include "vornak/ctrlbox.h"
#include "vornak/document.h"
#include "vornak/instrprp.h"
#include "vornak/modprp.h"
#include "vornak/panelwnd.h"
#include "vornak/prefs.h"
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

// A wire's hint, as the pointer rests on the wire, over the window.
bool shootWireHint(DMainFrame& frame, TStructWnd& top, const QDir& out) {
    DHint& hint = DApp::instance()->hint();
    hint.setActive(false); // the picture places the pointer itself
    for (TWireView* w : top.wireViews()) {
        const QPoint at = (w->from.anchor() + w->to.anchor()) / 2;
        if (top.view().viewAt(at) != w) continue; // the wire runs under a box there
        hint.check(&top.view(), at);
        hint.check(&top.view(), at);
        if (!hint.isOpen()) continue;
        QPixmap shot = grabFrame(frame);
        {
            QPainter p(&shot);
            p.drawPixmap(frame.mapFromGlobal(hint.pos()), hint.grab());
        }
        hint.close();
        return save(shot, out.filePath("wire-hint.png"));
    }
    return false;
}

// The structure's context menu with its Instruments submenu open, over the window.
bool shootLibraryMenu(DMainFrame& frame, TStructWnd& top, const QDir& out) {
    std::unique_ptr<QMenu> menu = top.backgroundMenu();
    QMenu* instruments = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == "Instruments") instruments = a->menu();
    if (!instruments) return false;
    menu->popup(top.view().mapToGlobal(QPoint(420, 150)));
    QApplication::processEvents();
    instruments->popup(menu->pos() + QPoint(menu->width() - 4, 40));
    QApplication::processEvents();
    QPixmap shot = grabFrame(frame);
    {
        QPainter p(&shot);
        p.drawPixmap(frame.mapFromGlobal(menu->pos()), menu->grab());
        p.drawPixmap(frame.mapFromGlobal(instruments->pos()), instruments->grab());
    }
    instruments->hide();
    menu->hide();
    return save(shot, out.filePath("library-menu.png"));
}

// The preferences, one picture per page.
bool shootPreferences(TVornak& app, const QDir& out) {
    std::unique_ptr<TPrpSheet> sheet = buildPreferences(app, &app.mainFrame());
    bool ok = true;
    const char* const names[] = {"ensembles", "usage", "appearance", "directories"};
    for (int32_t page = 0; page < sheet->pageCount(); ++page)
        ok = shootSheet(*sheet, page,
                        out.filePath(QString("preferences-%1.png").arg(names[page]))) &&
             ok;
    return ok;
}

IAudioInOut* makeOffline(KEnsemble* ensemble) {
    return new TOfflineAudio(ensemble);
}
bool always() {
    return true;
}

// The control box over the demo playing a chord: the program computes its blocks on
// the headless port, as a sound card would ask for them, and the box shows the levels
// and the usage of the last second.
bool shootControlBox(TVornak& app, const QDir& out) {
    registerAudioPortKind({kAudioPortOffline, "", always, makeOffline, 2});
    app.chooseAudioPort(kAudioPortOffline);
    auto* port = dynamic_cast<TOfflineAudio*>(&app.audioPort());
    if (!port) return false;
    TCtrlBox& box = app.ctrlBox();
    if (box.instrumentList()->count() > 1) box.chooseInstrument(1);
    for (const int32_t note : {48, 55, 60, 64})
        app.midi().playNote(note, 110);
    std::vector<int16_t> block(2 * 4410);
    for (int32_t tick = 0; tick < 15; ++tick) {
        port->render(block.data(), 4410);
        box.tick();
    }
    QMainWindow& frame = app.mainFrame();
    QApplication::processEvents();
    const QToolBar* ens = app.toolBars().ensembleBar();
    const QToolBar* instr = app.toolBars().instrumentBar();
    const QRect bars = ens->geometry().united(instr->geometry());
    const QPixmap whole = frame.grab();
    bool ok = save(whole.copy(bars.adjusted(0, 0, 0, 2)), out.filePath("control-box.png"));
    return save(whole, out.filePath("playing.png")) && ok;
}

// The ensemble panel of each file, alone in the frame, grabbed once it is drawn.
int shootPanels(int argc, char** argv) {
    if (argc < 4) return 2;
    TVornak::TStartOptions options;
    options.askRestore = false;
    TVornak app(options);
    DMainFrame& frame = app.mainFrame();
    frame.resize(1000, 700);
    frame.show();
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // The headless port computes what the panels show, as a sound card would ask.
    registerAudioPortKind({kAudioPortOffline, "", always, makeOffline, 2});
    app.chooseAudioPort(kAudioPortOffline);
    auto* port = dynamic_cast<TOfflineAudio*>(&app.audioPort());
    if (!port) return 1;
    bool ok = true;
    for (int i = 3; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        app.document().openFile(path);
        app.windows().closeAllStructures();
        TPanelWnd* panel = app.windows().openPanel(*app.ensemble().top(), false);
        if (!panel) return 1;
        panel->resync(); // a panel that stayed open shows the new ensemble at once
        panel->parentWidget()->resize(panel->view().minimumSize() + QSize(24, 48));
        // A chord for a moment, so that the Scope shows it.
        for (const int32_t note : {48, 55, 60, 64})
            app.midi().playNote(note, 110);
        std::vector<int16_t> block(2 * 2205);
        for (int32_t tick = 0; tick < 12; ++tick) {
            port->render(block.data(), 2205);
            app.refresh().poll();
            panel->poll();
        }
        QApplication::processEvents();
        const QString name = QFileInfo(path).completeBaseName().toLower().replace(' ', '-');
        ok = save(panel->grab(), out.filePath("panel-" + name + ".png")) && ok;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--panels") == 0) {
        QApplication qapp(argc, argv);
        TSettings::open(TSettings::kDefaultKey);
        return shootPanels(argc, argv);
    }
    if (argc < 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs("Usage: quarvel-shots ENSEMBLE OUTDIR [SAMPLE...]\n"
                   "       quarvel-shots --panels OUTDIR ENSEMBLE...\n"
                   "Writes main-window.png, nested-macro.png, context-menu.png,\n"
                   "wire-hint.png and the\n"
                   "property dialogs fader-properties.png, delay-properties.png,\n"
                   "instrument-properties.png, sample-map.png and selected-sample.png\n"
                   "(the map holding the SAMPLE files), the preferences' pages\n"
                   "preferences-*.png, and the control box over the ensemble playing a\n"
                   "chord, control-box.png and playing.png, and the library menu\n"
                   "library-menu.png. With --panels, writes the ensemble panel of each\n"
                   "ENSEMBLE as panel-NAME.png.\n",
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
    ok = shootWireHint(frame, *top, out) && ok;

    QStringList samples;
    for (int i = 3; i < argc; ++i)
        samples << QString::fromLocal8Bit(argv[i]);
    ok = shootDialogs(app.ensemble(), out, samples) && ok;
    ok = shootLibraryMenu(frame, *top, out) && ok;
    ok = shootPreferences(app, out) && ok;
    ok = shootControlBox(app, out) && ok;
    return ok ? 0 : 1;
}
