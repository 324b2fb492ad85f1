// The start picture: the program's name and version over a drawn waveform.
#include "vornak/startdlg.h"

#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include "vornak/vornak.h"

// The splash-screen flags give a window without a caption, and WA_DeleteOnClose makes close() also
// delete the widget, so nothing else has to free it.
TStartDlg::TStartDlg() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    // The widget is centred on the primary screen's available area; with no primary screen it
    // stays wherever Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TStartDlg::closeAfter(int32_t ms) {
    // The timer is bound to this widget as its context, so the close is dropped if the window is
    // gone before it fires.
    QTimer::singleShot(ms, this, &QWidget::close);
}

void TStartDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The structure background's colour, a wave in the wires' colour across it.
    p.fillRect(rect(), QColor(60, 71, 64));
    QPainterPath wave;
    for (int32_t x = 0; x <= kWidth; x += 2) {
        const double t = x / static_cast<double>(kWidth);
        // Three cycles around y = 150 with amplitude 34 that decay to the right, plus an 11-cycle
        // ripple of amplitude 8, sampled every 2 pixels; at x = 0 both terms are 0, so the path
        // starts at (0, 150).
        const double y = 150 + 34 * std::sin(t * 6.2832 * 3) * std::exp(-1.6 * t) +
                         8 * std::sin(t * 6.2832 * 11);
        if (x == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    p.setPen(QPen(QColor(195, 184, 191), 2));
    p.drawPath(wave);
    p.setPen(QColor(240, 236, 220));
    QFont title = font();
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 28, kWidth, 60), Qt::AlignCenter, "Quarvel");
    QFont small = font();
    small.setPixelSize(13);
    p.setFont(small);
    p.drawText(
        QRect(0, 84, kWidth, 20), Qt::AlignCenter,
        QString("modular synthesizer and sampler  \u2022  version %1").arg(TVornak::kVersion));
    p.setPen(QColor(0, 0, 0));
    // The -1 adjustment keeps the 1-pixel frame's right and bottom edges inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
