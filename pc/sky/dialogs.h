// Message boxes and file dialogs of the lower layers, shown with Qt. Installed by
// the application at start-up; until then messages go to stderr.
#pragma once

// Installs the message box and the file-dialog handler for the rest of the process.
void installQtDialogs();
