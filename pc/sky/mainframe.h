// DMainFrame: the main window. Its centre is the multiple-document area that holds the
// structure and panel windows; its menu bar items are command items routed by the
// application. Position and size come from the settings MainX, MainY, MainW, MainH
// (defaults 40, 40, 600, 440) and are written back when the frame closes.
#pragma once

#include <cstdint>
#include <functional>

#include <QMainWindow>

class DApp;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

class DMainFrame : public QMainWindow {
  public:
    explicit DMainFrame(DApp& app);
    ~DMainFrame() override;

    QMdiArea* mdi() const { return m_mdi; }
    // A top-level menu of the menu bar whose items refresh before it opens.
    QMenu* addMenu(const QString& title);
    // A command item routed by the application (active child first).
    QAction* addItem(QMenu* menu, int32_t id, const QString& text);
    // Adds a child window around the widget and shows it.
    QMdiSubWindow* addChild(QWidget* widget);

    // The menu-bar item of the id (the first one when several exist), or null.
    QAction* item(int32_t id) const;
    void setItemText(int32_t id, const QString& text);
    void checkItem(int32_t id, bool checked);
    // Enable and check states of every menu-bar and toolbar item from the router (run
    // on a timer, so that shortcuts and toolbar buttons follow the enablers too).
    void refreshItems();

    // Asked first when the frame is about to close; false keeps it open.
    std::function<bool()> mayClose;
    // Runs before the frame closes (the application's exit steps).
    std::function<void()> onClose;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    DApp& m_app;
    QMdiArea* m_mdi;
};
