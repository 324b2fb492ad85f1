// Message boxes and file dialogs of the lower layers, shown with Qt. Installed by
// the application at start-up; until then messages go to stderr.
#pragma once

#include <QString>

// Installs the message box and the file-dialog handler for the rest of the process.
// A name typed into a save dialog without an extension gets the chosen filter's.
void installQtDialogs();

// The path with the first extension of the filter line ("Ensembles (*.ens)") added
// when its file name has none; a filter of all files adds nothing.
QString withFilterExtension(const QString& path, const QString& filterLine);
