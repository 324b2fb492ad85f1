// Views, view windows and hint texts.
#include "sky/views.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "sky/app.h"
#include "sky/guard.h"
#include "sky/hint.h"

// Keeps a window's view trees, paints them, and routes pointer and key events to them in window
// coordinates, which differ from widget coordinates by m_origin. Only top-level views carry
// m_window; children reach it through their parents. Painting goes first to last with children
// after parents, and hit testing goes the opposite way. A left press fixes m_capture for the moves
// and release that follow, and removing views clears it when it points into them.
TTView::~TTView() {
    // The timer set and the idle list hold this pointer, and stopping both keeps them from calling
    // a destroyed view.
    stopTimer();
    stopIdle();
}

DViewWnd* TTView::window() const {
    const TTView* v = this;
    // Only a view added by addView has m_window, so a child finds it through its root, and a tree
    // not yet added gets null.
    while (v->m_parent)
        v = v->m_parent;
    return v->m_window;
}

TTView* TTView::addChild(std::unique_ptr<TTView> child) {
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

QRect TTView::windowRect() const {
    QRect r = rect;
    // Adds each ancestor's offset: a child at (5, 5) inside a parent at (100, 20) lies at (105,
    // 25) in the window.
    for (const TTView* p = m_parent; p; p = p->m_parent)
        r.translate(p->rect.topLeft());
    return r;
}

void TTView::invalidate() {
    if (DViewWnd* w = window()) w->updateArea(windowRect().adjusted(-1, -1, 1, 1));
}

int32_t TTView::timerThunk(void* view) {
    auto* v = static_cast<TTView*>(view);
    const int32_t keep = v->onTimer();
    // DTimerSet drops an entry that returns 0, so the flag is cleared here and a later stopTimer
    // does not try to remove it again.
    if (!keep) v->m_hasTimer = false;
    return keep;
}

int32_t TTView::idleThunk(void* view) {
    auto* v = static_cast<TTView*>(view);
    const int32_t keep = v->onIdle();
    if (!keep) v->m_hasIdle = false;
    return keep;
}

void TTView::startTimer(int32_t periodMs) {
    stopTimer();
    DApp::instance()->timers().add(periodMs, &TTView::timerThunk, this);
    m_hasTimer = true;
}

void TTView::stopTimer() {
    if (!m_hasTimer) return;
    if (DApp* app = DApp::instance()) app->timers().remove(&TTView::timerThunk, this);
    m_hasTimer = false;
}

void TTView::startIdle() {
    stopIdle();
    DApp::instance()->addIdle(&TTView::idleThunk, this);
    m_hasIdle = true;
}

void TTView::stopIdle() {
    if (!m_hasIdle) return;
    if (DApp* app = DApp::instance()) app->removeIdle(&TTView::idleThunk, this);
    m_hasIdle = false;
}

DViewWnd::DViewWnd(QWidget* parent) : QWidget(parent) {
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DViewWnd::~DViewWnd() = default;

TTView* DViewWnd::addView(std::unique_ptr<TTView> view) {
    view->m_window = this;
    m_views.push_back(std::move(view));
    m_views.back()->invalidate();
    return m_views.back().get();
}

namespace {
bool contains(const TTView& tree, const TTView* v) {
    if (&tree == v) return true;
    for (const auto& c : tree.children())
        if (contains(*c, v)) return true;
    return false;
}
} // namespace

void DViewWnd::removeView(TTView* view) {
    for (auto it = m_views.begin(); it != m_views.end(); ++it)
        if (it->get() == view) {
            // The captured view may be this view or any descendant, and the erase below destroys
            // all of them.
            if (m_capture && contains(*view, m_capture)) m_capture = nullptr;
            view->invalidate();
            m_views.erase(it);
            return;
        }
}

void DViewWnd::removeAllViews() {
    m_capture = nullptr;
    m_views.clear();
    update();
}

TTView* viewInTreeAt(TTView& view, QPoint pos) {
    if (!view.visible) return nullptr;
    // Children are tried last first, which is the one painted on top; a hidden view hides its
    // whole subtree.
    for (auto it = view.children().rbegin(); it != view.children().rend(); ++it)
        if (TTView* hit = viewInTreeAt(**it, pos)) return hit;
    return view.hits(pos) ? &view : nullptr;
}

TTView* DViewWnd::viewAt(QPoint pos) const {
    for (auto it = m_views.rbegin(); it != m_views.rend(); ++it)
        if (TTView* hit = viewInTreeAt(**it, pos)) return hit;
    return nullptr;
}

void DViewWnd::updateExtent() {
    // Starting at (0, 0, 1, 1) keeps the window origin inside the extent.
    QRect all(0, 0, 1, 1);
    for (const auto& v : m_views)
        all |= v->windowRect();
    // A margin beyond the views on every side that holds any.
    constexpr int kMargin = 64;
    // For one view at (-30, 10) sized 230 by 50, all spans x -30..199 and y 0..59, so the origin
    // is (-94, 0), the minimum size is 199 + 64 + 94 = 357 by 59 + 64 = 123, and from an old
    // origin of (0, 0) the shift is (94, 0).
    const QPoint origin(all.left() < 0 ? all.left() - kMargin : 0,
                        all.top() < 0 ? all.top() - kMargin : 0);
    const QPoint shift = m_origin - origin;
    m_origin = origin;
    setMinimumSize(all.right() + kMargin - origin.x(), all.bottom() + kMargin - origin.y());
    resize(size().expandedTo(minimumSize()));
    if (!shift.isNull()) {
        update();
        originMoved(shift);
    }
}

QString DViewWnd::hintAt(QPoint pos) const {
    const TTView* v = viewAt(pos);
    if (!v) return {};
    const QString text = v->hint(pos);
    return breakHintLines(text.isEmpty() ? QStringLiteral("No Info") : text);
}

void DViewWnd::setBackground(const QColor& color) {
    m_background = color;
    m_texture = {};
    update();
}

void DViewWnd::setBackgroundTexture(const QPixmap& texture) {
    m_texture = texture;
    update();
}

void DViewWnd::paintBackground(QPainter& p, const QRect& dirty) {
    // Keeps the remainder in 0..size-1 for negative coordinates: phase(-7, 32) is (-7 + 32) % 32 =
    // 25, and phase(40, 32) is 8, so a dirty area at x 40 starts 8 pixels into the tile.
    const auto phase = [](int at, int size) { return (at % size + size) % size; };
    if (!m_texture.isNull())
        // Tiles stay put on the window whatever part of it is repainted.
        p.drawTiledPixmap(
            dirty, m_texture,
            QPoint(phase(dirty.x(), m_texture.width()), phase(dirty.y(), m_texture.height())));
    else
        p.fillRect(dirty, m_background.isValid() ? QBrush(m_background) : palette().window());
}

void DViewWnd::paintTree(QPainter& p, TTView& view, const QRect& dirty) {
    if (!view.visible) return;
    const QRect r = view.windowRect();
    // Wires and other views may draw up to their rectangle's edge; a margin of one
    // pixel keeps anti-aliased edges inside the dirty test.
    if (!r.adjusted(-1, -1, 1, 1).intersects(dirty)) return;
    p.save();
    p.translate(r.topLeft());
    view.paint(p);
    p.restore();
    for (const auto& c : view.children())
        paintTree(p, *c, dirty);
}

void DViewWnd::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Everything below paints in window coordinates.
    p.translate(-m_origin);
    // The event's rectangle is in widget coordinates, and adding the origin gives the window
    // rectangle that views are tested against.
    const QRect dirty = event->rect().translated(m_origin);
    paintBackground(p, dirty);
    for (const auto& v : m_views)
        paintTree(p, *v, dirty);
    paintOverlay(p);
}

DMouse DViewWnd::mouseOf(const QMouseEvent* event) const {
    DMouse m;
    m.pos = windowPointOf(event->position().toPoint());
    m.button = event->button();
    m.control = (event->modifiers() & Qt::ControlModifier) != 0;
    return m;
}

void DViewWnd::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const DMouse m = mouseOf(event);
    m_control = m.control;
    if (event->button() == Qt::RightButton) {
        if (!viewAt(m.pos)) backgroundPress(m);
        return; // the context menu event follows
    }
    if (event->button() != Qt::LeftButton) return;
    // The press fixes the target: later moves and the release go to this view, or to the
    // background when no view was hit, whatever lies under the pointer by then.
    m_capture = viewAt(m.pos);
    m_captureBackground = m_capture == nullptr;
    if (m_capture)
        m_capture->mousePress(m);
    else
        backgroundPress(m);
}

void DViewWnd::mouseMoveEvent(QMouseEvent* event) {
    DMouse m = mouseOf(event);
    // Qt reports no button for a move, and with mouse tracking off, moves arrive only while a
    // button is held, so they are passed on as the left button.
    m.button = Qt::LeftButton;
    if (m_capture)
        m_capture->mouseMove(m);
    else if (m_captureBackground)
        backgroundMove(m);
}

void DViewWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const DMouse m = mouseOf(event);
    TTView* v = m_capture;
    const bool background = m_captureBackground;
    // Both capture fields are cleared before the handler runs, so the handler may remove its own
    // view.
    m_capture = nullptr;
    m_captureBackground = false;
    if (v)
        v->mouseRelease(m);
    else if (background)
        backgroundRelease(m);
}

void DViewWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    const DMouse m = mouseOf(event);
    if (TTView* v = viewAt(m.pos)) v->mouseDouble(m);
}

void DViewWnd::contextMenuEvent(QContextMenuEvent* event) {
    DMouse m;
    m.pos = windowPointOf(event->pos());
    m.button = Qt::RightButton;
    m.control = (event->modifiers() & Qt::ControlModifier) != 0;
    if (TTView* v = viewAt(m.pos))
        v->contextMenu(m);
    else
        backgroundContextMenu(m);
}

void DViewWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) m_control = true;
    static const std::pair<int, int32_t> kKeys[] = {{Qt::Key_PageUp, 4}, {Qt::Key_PageDown, 5},
                                                    {Qt::Key_Left, 2},   {Qt::Key_Down, 1},
                                                    {Qt::Key_Right, 3},  {Qt::Key_Up, 0}};
    for (const auto& [key, action] : kKeys)
        if (event->key() == key) {
            keyAction(action);
            return;
        }
    QWidget::keyPressEvent(event);
}

void DViewWnd::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) m_control = false;
    QWidget::keyReleaseEvent(event);
}

namespace {
bool gHintsShown = true;
}

void DViewWnd::setHintsShown(bool shown) {
    gHintsShown = shown;
    if (DApp* app = DApp::instance()) app->hint().setActive(shown);
}

bool DViewWnd::hintsShown() {
    return gHintsShown;
}

bool DViewWnd::event(QEvent* event) {
    // Hints are the hint window's (DHint), not the toolkit's tooltips.
    if (event->type() == QEvent::ToolTip) return true;
    // Every pointer, key and paint handler of a view window runs inside this call.
    bool handled = true;
    runGuarded([&] { handled = QWidget::event(event); });
    return handled;
}

QString breakHintLines(const QString& text, int width) {
    QStringList lines;
    for (const QString& para : text.split('\n')) {
        QString rest = para;
        while (rest.size() > width) {
            qsizetype cut = rest.lastIndexOf(' ', width);
            // When no space lies after index 0 within the first width characters, the line is cut
            // hard at width.
            if (cut <= 0) cut = width;
            lines << rest.left(cut);
            // trimmed drops the space at the cut: with width 10, "alpha beta gamma" is cut at the
            // space at index 10 into "alpha beta" and "gamma".
            rest = rest.mid(cut).trimmed();
        }
        lines << rest;
    }
    return lines.join('\n');
}
