// Qt forms of the message box and the file dialogs.
#include "sky/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "base/filename.h"
#include "base/message.h"

namespace {

class DMessageBox final : public IMessageBox {
  public:
    int show(const TStr& text, const TStr& caption, int buttons) override {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption.c_str()),
                        QString::fromUtf8(text.c_str()), QMessageBox::NoButton,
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
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        }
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
    const TFileFilter* f = fileDialogFilter(filter, count);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString pattern = QString::fromUtf8(f[i].pattern);
        pattern.replace(';', ' ');
        lines << QString::fromUtf8(f[i].description).section('(', 0, 0).trimmed() + " (" + pattern +
                     ")";
    }
    return lines.join(";;");
}

bool fileDialog(bool save, const TStr& title, int filter, TStr& path) {
    const QString caption = QString::fromUtf8(title.c_str());
    const QString start = QString::fromUtf8(path.c_str());
    const QString chosen = save ? QFileDialog::getSaveFileName(QApplication::activeWindow(),
                                                               caption, start, filterLines(filter))
                                : QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                               caption, start, filterLines(filter));
    if (chosen.isEmpty()) return false;
    path = TStr(chosen.toUtf8().constData());
    return true;
}

} // namespace

void installQtDialogs() {
    static DMessageBox box;
    setMessageBox(&box);
    setFileDialogHandler(&fileDialog);
}
