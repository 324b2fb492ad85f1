// Views and the windows that host them.
//
// A TTView is a rectangle of a DViewWnd with optional child views; the window owns
// its top-level views and each view owns its children. The window paints the views
// in order (children on top of their parent), finds the view under the pointer
// (last painted first, children before parents), sends it the press and, while the
// button is held, every move and the release (pointer capture). It shows a view's
// hint ("No Info" when the view has none) and turns the arrow and page keys into
// the owner's actions 0..5. The hint window itself is DHint (hint.h).
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class DViewWnd;
class QPainter;

// A pointer event as the views see it: the point in window coordinates.
struct DMouse {
    QPoint pos;
    Qt::MouseButton button = Qt::LeftButton;
    bool control = false; // the Control key was held
};

class TTView {
  public:
    TTView() = default;
    virtual ~TTView();
    TTView(const TTView&) = delete;
    TTView& operator=(const TTView&) = delete;

    // In the parent's coordinates (the window's for a top-level view).
    QRect rect;
    bool visible = true;

    TTView* parent() const { return m_parent; }
    DViewWnd* window() const;
    const std::vector<std::unique_ptr<TTView>>& children() const { return m_children; }
    TTView* addChild(std::unique_ptr<TTView> child);
    // The rectangle in window coordinates.
    QRect windowRect() const;
    void invalidate();

    // Painting with the painter's origin at the view's top left corner.
    virtual void paint(QPainter&) {}
    // Whether the point (window coordinates) belongs to the view; the rectangle by
    // default.
    virtual bool hits(QPoint pos) const { return windowRect().contains(pos); }
    // The hint at a point (window coordinates); empty: none. Asked again every check
    // while the hint window is open.
    virtual QString hint(QPoint) const { return {}; }
    // The hint window opens for this view (before its first hint() call).
    virtual void hintOpened() {}

    virtual void mousePress(const DMouse&) {}
    virtual void mouseMove(const DMouse&) {}
    virtual void mouseRelease(const DMouse&) {}
    virtual void mouseDouble(const DMouse&) {}
    virtual void contextMenu(const DMouse&) {}

    // A timer (period in ms) or an idle action that calls onTimer / onIdle until it
    // returns 0 or the view goes.
    void startTimer(int32_t periodMs);
    void stopTimer();
    void startIdle();
    void stopIdle();
    virtual int32_t onTimer() { return 0; }
    virtual int32_t onIdle() { return 0; }

  private:
    friend class DViewWnd;
    static int32_t timerThunk(void* view);
    static int32_t idleThunk(void* view);
    TTView* m_parent = nullptr;
    DViewWnd* m_window = nullptr; // top-level views only
    std::vector<std::unique_ptr<TTView>> m_children;
    bool m_hasTimer = false;
    bool m_hasIdle = false;
};

class DViewWnd : public QWidget {
  public:
    explicit DViewWnd(QWidget* parent = nullptr);
    ~DViewWnd() override;

    TTView* addView(std::unique_ptr<TTView> view);
    // Deletes the view (and its children).
    void removeView(TTView* view);
    void removeAllViews();
    const std::vector<std::unique_ptr<TTView>>& views() const { return m_views; }
    // The view under the point, or null: by default the last painted first, children
    // before their parent.
    virtual TTView* viewAt(QPoint pos) const;
    // Makes the widget as large as the views' extent (for scrolling). Views may sit
    // at negative positions: the widget then grows to the left and up, and its top
    // left corner shows the window point origin() instead of (0, 0).
    void updateExtent();
    QPoint origin() const { return m_origin; }
    // Window coordinates (the views') to and from the widget's and the screen's.
    QPoint widgetPointOf(QPoint windowPos) const { return windowPos - m_origin; }
    QPoint windowPointOf(QPoint widgetPos) const { return widgetPos + m_origin; }
    QPoint globalOf(QPoint windowPos) const { return mapToGlobal(widgetPointOf(windowPos)); }
    // Repaints a rectangle given in window coordinates.
    void updateArea(const QRect& windowRect) { update(windowRect.translated(-m_origin)); }

    // The background: a colour, or a picture tiled from the window's top left corner.
    void setBackground(const QColor& color);
    void setBackgroundTexture(const QPixmap& texture);

    bool controlHeld() const { return m_control; }
    // Hint windows for every view window (the ShowHints setting).
    static void setHintsShown(bool shown);
    static bool hintsShown();
    // The hint shown for a point: the view's, "No Info" for a view without one, and
    // nothing over the background. Broken into lines of at most 60 characters.
    QString hintAt(QPoint pos) const;

  protected:
    virtual void paintBackground(QPainter&, const QRect& dirty);
    // Drawn above every view (rubber band, wire being dragged).
    virtual void paintOverlay(QPainter&) {}
    virtual void backgroundPress(const DMouse&) {}
    virtual void backgroundMove(const DMouse&) {}
    virtual void backgroundRelease(const DMouse&) {}
    virtual void backgroundContextMenu(const DMouse&) {}
    // Page Up, Page Down, Left, Down, Right, Up as the actions 4, 5, 2, 1, 3, 0.
    virtual void keyAction(int32_t) {}
    // Called when a pressed view is removed while it has the capture.
    void releaseCapture() { m_capture = nullptr; }
    // After updateExtent moved the origin by `shift` (window points now drawn that
    // much further right and down): a scrolling owner scrolls along, so that the
    // views stay where they were on the screen.
    virtual void originMoved(QPoint) {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    DMouse mouseOf(const QMouseEvent* event) const;
    void paintTree(QPainter& p, TTView& view, const QRect& dirty);

    std::vector<std::unique_ptr<TTView>> m_views;
    QPoint m_origin;
    TTView* m_capture = nullptr;
    bool m_captureBackground = false;
    bool m_control = false;
    QColor m_background;
    QPixmap m_texture;
};

// Breaks a hint into lines of at most `width` characters (at spaces where possible).
// The deepest visible view of the tree that the point hits, or null.
TTView* viewInTreeAt(TTView& tree, QPoint pos);

QString breakHintLines(const QString& text, int width = 60);
