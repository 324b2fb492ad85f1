// The hint window.
#include "sky/hint.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScreen>

#include "sky/timers.h"
#include "sky/views.h"

namespace {
// Period of the pointer check; a hint opens on the second check over the same view.
constexpr int32_t kCheckMs = 200;
constexpr int kTextLeft = 3; // the text's distance from the left edge
// Gap from the pointer down to the hint's top edge, used by place.
constexpr int kPointerHeight = 20;
} // namespace

DHint::DHint(DTimerSet& timers)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_timers(timers) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setActive(DViewWnd::hintsShown());
}

DHint::~DHint() {
    setActive(false);
}

// Every call with false closes the window, even when already inactive; the timer is added or
// removed only on a real change, so tick is never registered twice.
void DHint::setActive(bool active) {
    if (!active) close();
    if (active == m_active) return;
    m_active = active;
    if (active)
        m_timers.add(kCheckMs, &DHint::tick, this);
    else
        m_timers.remove(&DHint::tick, this);
}

int32_t DHint::tick(void* self) {
    auto& hint = *static_cast<DHint*>(self);
    const QPoint global = QCursor::pos();
    DViewWnd* wnd = nullptr;
    // Walks up from the innermost widget under the pointer to the first DViewWnd ancestor, so
    // child widgets of a view window still count.
    for (QWidget* w = QApplication::widgetAt(global); w && !wnd; w = w->parentWidget())
        wnd = dynamic_cast<DViewWnd*>(w);
    hint.check(wnd, wnd ? wnd->windowPointOf(wnd->mapFromGlobal(global)) : QPoint());
    return 1;
}

void DHint::check(DViewWnd* wnd, QPoint windowPos) {
    TTView* view = wnd ? wnd->viewAt(windowPos) : nullptr;
    const bool shown = DViewWnd::hintsShown();
    // A change of window or view, or hints off, restarts the count: a new view starts at one rest,
    // so the next check over it is the second and may open.
    if (!shown || !view || wnd != m_wnd || view != m_view) {
        close();
        m_wnd = wnd;
        m_view = shown ? view : nullptr;
        m_rests = m_view ? 1 : 0;
        return;
    }
    if (!isOpen() && ++m_rests < 2) return;
    const bool opening = !isOpen();
    if (opening) view->hintOpened();
    const QString text = wnd->hintAt(windowPos);
    // An empty hint closes the window; the next check finds it closed and asks again.
    if (text.isEmpty()) return close();
    if (opening || text != m_text) showText(text);
    if (opening) place(wnd->globalOf(windowPos));
}

void DHint::close() {
    hide();
    m_text.clear();
}

void DHint::showText(const QString& text) {
    m_text = text;
    const QFontMetrics fm(font());
    const QStringList lines = text.split('\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    // Eight pixels of width and four of height around the text; two lines with a font height of 15
    // give a height of 34.
    resize(width + 8, static_cast<int>(lines.size()) * fm.height() + 4);
    show();
    update();
}

void DHint::place(QPoint global) {
    QPoint at(global.x(), global.y() + kPointerHeight);
    if (const QScreen* screen = QGuiApplication::screenAt(global)) {
        const QRect area = screen->availableGeometry();
        // Keeps the hint inside the screen sideways: on an area 1920 wide, a hint 200 wide placed
        // at x 1800 moves to x 1719.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - width())));
        // When the hint would pass the bottom of the screen, it flips so that its bottom sits at
        // the pointer.
        if (at.y() + height() > area.bottom()) at.setY(global.y() - height());
    }
    move(at);
}

void DHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().toolTipBase());
    p.setPen(palette().toolTipText().color());
    const QFontMetrics fm(font());
    int y = 2 + fm.ascent();
    for (const QString& line : m_text.split('\n')) {
        p.drawText(kTextLeft, y, line);
        y += fm.height();
    }
    p.setPen(palette().toolTipText().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
