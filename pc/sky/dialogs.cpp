// Qt forms of the message box and the file dialogs.
#include "sky/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "base/filename.h"
#include "base/message.h"
#include "sky/qtext.h"

namespace {

// Always uses a warning icon, parented to the active window.
class DMessageBox final : public IMessageBox {
  public:
    int show(const TStr& text, const TStr& caption, int buttons) override {
        QMessageBox box(QMessageBox::Warning, qs(caption), qs(text), QMessageBox::NoButton,
                        QApplication::activeWindow());
        switch (buttons) {
        case kMsgOkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case kMsgYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case kMsgYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        // Any other buttons code gets a single OK button.
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        }
        // Every result other than Cancel, Yes or No counts as OK.
        switch (box.exec()) {
        case QMessageBox::Cancel:
            return kAnswerCancel;
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        default:
            return kAnswerOk;
        }
    }
};

// "WAV Files (*.wav)" entries with their patterns, as Qt filter lines.
QString filterLines(int filter) {
    int count = 0;
    // fileDialogFilter() hands back the table and sets count to the number of entries in it.
    const TFileFilter* f = fileDialogFilter(filter, count);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString pattern = QString::fromUtf8(f[i].pattern);
        // Qt separates the patterns of one filter by spaces and separate filters by ";;", so
        // "*.ens;*.ism" becomes "*.ens *.ism".
        pattern.replace(';', ' ');
        // The description is cut at its first '(' and then rebuilt with the adjusted pattern in
        // brackets.
        lines << QString::fromUtf8(f[i].description).section('(', 0, 0).trimmed() + " (" + pattern +
                     ")";
    }
    return lines.join(";;");
}

bool fileDialog(bool save, const TStr& title, int filter, TStr& path) {
    const QString caption = qs(title);
    const QString start = qs(path);
    QString chosenFilter;
    // Only the save dialog reports which filter was chosen, so only saved names get an extension
    // added.
    const QString chosen =
        save ? QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, start,
                                            filterLines(filter), &chosenFilter)
             : QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, start,
                                            filterLines(filter));
    // An empty result means the dialog was cancelled, and path is left as it was.
    if (chosen.isEmpty()) return false;
    path = ts(save ? withFilterExtension(chosen, chosenFilter) : chosen);
    return true;
}

} // namespace

QString withFilterExtension(const QString& path, const QString& filterLine) {
    // Only the last path part is checked: "/a.b/song" still gets an extension, while "song.v2"
    // gets none.
    if (QFileInfo(path).fileName().contains('.')) return path;
    // "Ensembles (*.ens)" or "Structure Files (*.ens *.ism *.mdl)": the first pattern.
    const QString patterns = filterLine.section('(', -1).section(')', 0, 0);
    const QString first = patterns.section(' ', 0, 0);
    if (!first.startsWith("*.") || first == "*.*") return path;
    return path + first.mid(1);
}

void installQtDialogs() {
    // The static lives until the process ends, so the pointer handed to setMessageBox stays valid.
    static DMessageBox box;
    setMessageBox(&box);
    setFileDialogHandler(&fileDialog);
}
