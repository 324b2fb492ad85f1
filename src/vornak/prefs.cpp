// The Preferences sheet: its field table and what each page applies.
#include "vornak/prefs.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "audio/iaudioio.h"
#include "base/message.h"
#include "base/settings.h"
#include "engine/engine.h"
#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/dlgdesc.h"
#include "sky/mainframe.h"
#include "sky/qtext.h"
#include "vornak/folders.h"
#include "vornak/librarymenus.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

TParamStr msgInvalidTempFolder("Invalid path for temporary files.\nPlease enter an existing "
                               "folder in\nSystem - Preferences - Directories - Directory for "
                               "temporary Files.");

namespace {

// The colour the Reset button puts back into the background field.
const QColor kDefaultBackground(60, 71, 64);

// The four entries with .page come in the order that buildPreferences addresses as page(0) to
// page(3), so reordering them moves the apply functions onto other fields. The sheet limits the
// undo count to 1..100 and the maximum usage to 5..1000.
const DField kFields[] = {
    {.id = kPrefBackups,
     .kind = DKind::Boolean,
     .label = "Create backup file before saving",
     .page = "Ensembles"},
    {.id = kPrefReloadLast, .kind = DKind::Boolean, .label = "Reload last ensemble at startup"},
    {.id = kPrefUndoEnabled, .kind = DKind::Boolean, .label = "Undo Enabled"},
    {.id = kPrefUndoCount, .kind = DKind::Cnt, .label = "Number of Undos", .low = 1, .high = 100},
    {.id = kPrefUsageText,
     .kind = DKind::Text,
     .label = "Quarvel will automatically reduce the instruments' number of voices until the "
              "processor usage is below the maximum set here.\nOnly instruments for which "
              "automatic voice reduction is enabled are affected.",
     .page = "Processor Usage"},
    {.id = kPrefMaxUsage,
     .kind = DKind::Cnt,
     .label = "Maximum processor usage in %",
     .low = 5,
     .high = 1000},
    {.id = kPrefBackground,
     .kind = DKind::Color,
     .label = "Background Color for Structures:",
     .page = "Appearance"},
    {.id = kPrefBackgroundReset, .kind = DKind::Button, .label = "Reset"},
    {.id = kPrefMacroDir,
     .kind = DKind::Edit,
     .label = "Directory for Macros",
     .page = "Directories"},
    {.id = kPrefInstrDir, .kind = DKind::Edit, .label = "Directory for Instruments"},
    {.id = kPrefTmpDir, .kind = DKind::Edit, .label = "Directory for temporary Files"},
    {.id = kPrefTmpNote,
     .kind = DKind::Text,
     .label = "A new folder for temporary files is used from the next start on."},
    {.id = kPrefEditor, .kind = DKind::Edit, .label = "Sample - Editor Application"},
};

// Empty (the default), or an existing folder the user can write into.
bool usableTempFolder(const QString& text) {
    // An empty text stands for the default folder and always passes.
    if (text.isEmpty()) return true;
    const QFileInfo info(text);
    // The path must be absolute and an existing directory, and access() must allow this process to
    // write into it and enter it. A relative "tmp" fails even when such a folder exists.
    return info.isAbsolute() && info.isDir() &&
           ::access(QFile::encodeName(text).constData(), W_OK | X_OK) == 0;
}

void applyEnsembles(TVornak& app, const TPrpSheet& s) {
    KEnsemble& ens = app.ensemble();
    // The sheet's booleans are stored as 1 or 0.
    ens.createBackups = s.valueOf<bool>(kPrefBackups) ? 1 : 0;
    ens.reloadLastEns = s.valueOf<bool>(kPrefReloadLast) ? 1 : 0;
    // Each empties the undo list only when it changes.
    ens.undo().setUndoEnabled(s.valueOf<bool>(kPrefUndoEnabled));
    ens.undo().setUndoMax(s.valueOf<int32_t>(kPrefUndoCount));
    // The settings are stored once, after all four values are set.
    ens.storeSettings();
}

void applyUsage(TVornak& app, const TPrpSheet& s) {
    const int32_t percent = s.valueOf<int32_t>(kPrefMaxUsage);
    // A port made later (another audio port) reads it from the settings.
    TSettings::writeNumber("MaxUsage", percent);
    if (auto* engine = dynamic_cast<TEngine*>(&app.audioPort())) engine->setMaxUsage(percent);
}

void applyAppearance(TVornak& app, const TPrpSheet& s) {
    const QColor chosen = s.valueOf<QColor>(kPrefBackground);
    // An invalid or unchanged colour returns without repainting anything.
    if (!chosen.isValid() || chosen == TStructView::background()) return;
    TStructView::setBackground(chosen);
    // Only containers that have a structure window open are repainted.
    for (KSModul* container : app.windows().openContainers())
        if (TStructWnd* wnd = app.windows().structureOf(*container)) wnd->view().update();
}

void applyDirectories(TVornak& app, const TPrpSheet& s) {
    TFolders& folders = app.folders();
    const QString macros = s.valueOf<QString>(kPrefMacroDir);
    const QString instruments = s.valueOf<QString>(kPrefInstrDir);
    // The library is rebuilt and its menus are checked only when the macro or instrument folder
    // text differs from the stored one.
    if (macros != qs(folders.get(TFolders::kMacroDir)) ||
        instruments != qs(folders.get(TFolders::kInstrDir))) {
        // The texts are kept as typed even when a folder does not exist.
        folders.set(TFolders::kMacroDir, ts(macros));
        folders.set(TFolders::kInstrDir, ts(instruments));
        app.rebuildLibrary();
        TLibraryMenus::validate(macros, instruments);
    }
    // The temporary folder and the editor are set and stored on every apply, changed or not.
    folders.set(TFolders::kTmpDir, ts(s.valueOf<QString>(kPrefTmpDir)));
    folders.set(TFolders::kEditorPath, ts(s.valueOf<QString>(kPrefEditor)));
    folders.store();
    // The folders' own store leaves the editor to the sample editor's hand-over.
    TSettings::writeText(TFolders::key(TFolders::kEditorPath), folders.get(TFolders::kEditorPath));
}

} // namespace

// The initial values come from the ensemble, from the engine or else the settings, from the
// current structure background and from the folders.
std::unique_ptr<TPrpSheet> buildPreferences(TVornak& app, QWidget* parent) {
    std::unique_ptr<TPrpSheet> sheet =
        buildDialog(kPreferencesTitle, kFields, TPrpSheet::DButtons::OkCancel, parent);
    TPrpSheet* s = sheet.get();
    const KEnsemble& ens = app.ensemble();
    s->setInitial<bool>(kPrefBackups, ens.createBackups != 0);
    s->setInitial<bool>(kPrefReloadLast, ens.reloadLastEns != 0);
    s->setInitial<bool>(kPrefUndoEnabled, ens.undoEnabled != 0);
    s->setInitial<int32_t>(kPrefUndoCount, ens.undoMax);
    const auto* engine = dynamic_cast<const TEngine*>(&app.audioPort());
    s->setInitial<int32_t>(kPrefMaxUsage,
                           engine ? engine->maxUsage() : TSettings::readNumber("MaxUsage", 95));
    s->setInitial<QColor>(kPrefBackground, TStructView::background());
    const TFolders& folders = app.folders();
    s->setInitial<QString>(kPrefMacroDir, qs(folders.get(TFolders::kMacroDir)));
    s->setInitial<QString>(kPrefInstrDir, qs(folders.get(TFolders::kInstrDir)));
    s->setInitial<QString>(kPrefTmpDir, qs(folders.get(TFolders::kTmpDir)));
    s->setInitial<QString>(kPrefEditor, qs(folders.get(TFolders::kEditorPath)));

    if (auto* text = qobject_cast<QLabel*>(s->ctrler(kPrefUsageText)->widget()))
        text->setWordWrap(true);
    // The Reset lambda keeps this raw pointer, and it stays valid only as long as the sheet.
    auto* colour = s->find<TCtrlerColor>(kPrefBackground);
    if (auto* button = qobject_cast<QPushButton*>(colour->widget())) button->setText("Change");
    s->onClick(kPrefBackgroundReset, [colour] { colour->choose(kDefaultBackground); });

    // The apply and check lambdas capture the raw sheet pointer and &app; the sheet must not
    // outlive app, and they must not run after the sheet is gone.
    s->page(0)->apply = [&app, s] { applyEnsembles(app, *s); };
    s->page(1)->apply = [&app, s] { applyUsage(app, *s); };
    s->page(2)->apply = [&app, s] { applyAppearance(app, *s); };
    TPrpPage* dirs = s->page(3);
    // The Directories page refuses a temporary folder that is neither empty nor usable and shows
    // msgInvalidTempFolder.
    dirs->check = [s] {
        if (usableTempFolder(s->valueOf<QString>(kPrefTmpDir))) return true;
        showMessage(msgInvalidTempFolder);
        return false;
    };
    dirs->apply = [&app, s] { applyDirectories(app, *s); };
    return sheet;
}

void showPreferences(TVornak& app) {
    std::unique_ptr<TPrpSheet> sheet = buildPreferences(app, &app.mainFrame());
    // The result of exec() is not used, because each page applies its own fields.
    sheet->exec();
}
