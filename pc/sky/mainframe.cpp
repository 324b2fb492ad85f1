// The main frame window.
#include "sky/mainframe.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>

#include "base/settings.h"
#include "sky/app.h"
#include "sky/menus.h"

// The area is created as the frame's child, so the frame deletes it; the geometry comes from the
// settings that closeEvent writes.
DMainFrame::DMainFrame(DApp& app) : m_app(app), m_mdi(new QMdiArea(this)) {
    setCentralWidget(m_mdi);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setGeometry(TSettings::readNumber("MainX", 40), TSettings::readNumber("MainY", 40),
                TSettings::readNumber("MainW", 600), TSettings::readNumber("MainH", 440));
}

DMainFrame::~DMainFrame() = default;

QMenu* DMainFrame::addMenu(const QString& title) {
    QMenu* menu = menuBar()->addMenu(title);
    // Refreshing on aboutToShow makes the enable and check states current each time the menu
    // opens, whatever the timer last set.
    QObject::connect(menu, &QMenu::aboutToShow,
                     [this, menu] { refreshMenu(menu, m_app.router()); });
    return menu;
}

QAction* DMainFrame::addItem(QMenu* menu, int32_t id, const QString& text) {
    return addCommandItem(menu, id, text, m_app.router());
}

QMdiSubWindow* DMainFrame::addChild(QWidget* widget) {
    QMdiSubWindow* sub = m_mdi->addSubWindow(widget);
    // Closing the child window deletes it, together with the widget it holds.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    return sub;
}

QAction* DMainFrame::item(int32_t id) const {
    // Searches the top-level menus in menu-bar order, submenus included; toolbars are not
    // searched.
    for (QAction* top : menuBar()->actions())
        if (top->menu())
            if (QAction* found = findCommandItem(top->menu(), id)) return found;
    return nullptr;
}

void DMainFrame::setItemText(int32_t id, const QString& text) {
    if (QAction* a = item(id)) a->setText(text);
}

void DMainFrame::checkItem(int32_t id, bool checked) {
    if (QAction* a = item(id)) {
        // Made checkable first, because Qt ignores setChecked on an action that is not checkable.
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

void DMainFrame::refreshItems() {
    for (QAction* top : menuBar()->actions())
        if (top->menu()) refreshMenu(top->menu(), m_app.router());
    // Only toolbars that are direct children of the frame are refreshed.
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        refreshActions(bar->actions(), m_app.router());
}

void DMainFrame::closeEvent(QCloseEvent* event) {
    // An unset mayClose lets the frame close; a false answer cancels the close and writes nothing.
    if (mayClose && !mayClose()) {
        event->ignore();
        return;
    }
    if (onClose) onClose();
    // The geometry is read after onClose has run and is saved only when the close goes ahead.
    const QRect r = geometry();
    TSettingsBatch batch;
    TSettings::writeNumber("MainX", r.x());
    TSettings::writeNumber("MainY", r.y());
    TSettings::writeNumber("MainW", r.width());
    TSettings::writeNumber("MainH", r.height());
    event->accept();
}
