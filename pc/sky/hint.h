// DHint: the hint window of the view windows, and the check that shows it.
//
// While hints are on, a 200 ms timer looks at the pointer. When it has rested over
// one view for two checks and the view window has a hint there, the hint window
// opens below the pointer (above it where the screen ends). While it is open every
// check asks the view again, so a hint whose text changes (a wire's live values)
// follows at once; it closes when the pointer leaves the view, the view window goes,
// or hints are switched off. Keys do not close it: wire values can be watched while
// notes are played on the computer keyboard.
//
// The window never takes the focus. The application owns the one hint window.
// Thread: user-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class DTimerSet;
class DViewWnd;
class TTView;

class DHint : public QWidget {
  public:
    explicit DHint(DTimerSet& timers);
    ~DHint() override;

    // The timer's checks run while hints are on (DViewWnd::setHintsShown); off, the
    // window closes.
    void setActive(bool active);
    // One check: the view window under the pointer (null: none) and the pointer in
    // that window's coordinates. The timer calls it with where the pointer is.
    void check(DViewWnd* wnd, QPoint windowPos);
    void close();
    bool isOpen() const { return isVisible(); }
    const QString& text() const { return m_text; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static int32_t tick(void* self);
    void showText(const QString& text);
    void place(QPoint global);

    DTimerSet& m_timers;
    bool m_active = false;
    QPointer<DViewWnd> m_wnd;
    TTView* m_view = nullptr; // compared only: the view may be gone
    int m_rests = 0;          // checks the pointer has spent over m_view
    QString m_text;
};
