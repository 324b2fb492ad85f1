/*
 * Gives each folder setting its default and reads the stored value with that default as the
 * fallback. Library settings default to the installed library, work folders to the user's own
 * library. makeUserLibrary creates that library's three subfolders.
 */
#include "base/folders.h"

#include "base/file.h"
#include "base/names.h"
#include "base/privatetemp.h"
#include "base/settings.h"

TStr defaultFolderSetting(const TStr& name) {
    const TStr own = userLibraryFolder();
    const struct {
        const char* name;
        TStr folder;
    } defaults[] = {
        {"InstrDir", instrumentsFolder()},  {"MacroDir", macrosFolder()},
        {"EnsWorkDir", own + "/Ensembles"}, {"InstrWorkDir", own + "/Instruments"},
        {"MacroWorkDir", own + "/Macros"},  {"AudioWorkDir", own},
        {"TmpDir", defaultTempRoot()},
    };
    // A name that is not in the table falls through to an empty default.
    for (const auto& d : defaults)
        if (name == d.name) return d.folder;
    return TStr();
}

TStr readFolderSetting(const TStr& name) {
    return TSettings::readText(name, defaultFolderSetting(name));
}

bool makeUserLibrary() {
    bool made = true;
    // The call comes before "&& made", so every folder is still tried after an earlier one fails.
    for (const char* part : {"/Ensembles", "/Instruments", "/Macros"})
        made = makeFolders(userLibraryFolder() + part, 0755) && made;
    return made;
}
