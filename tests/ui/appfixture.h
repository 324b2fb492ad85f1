// A running desktop program, offscreen, with a fresh untitled ensemble, undo switched
// on and message boxes captured instead of shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "base/message.h"
#include "engine/enginelock.h"
#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/mainframe.h"
#include "vornak/document.h"
#include "vornak/structviews.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

class CapturedMessages : public IMessageBox {
  public:
    std::vector<std::string> shown;
    // Whether the engine lock was held while each was shown (a message under the
    // lock stops the sound for as long as it is open).
    std::vector<bool> underLock;
    int answer = kAnswerOk; // what the user clicks
    int show(const TStr& text, const TStr&, int) override {
        shown.emplace_back(text.c_str());
        underLock.push_back(engineLockedHere());
        return answer;
    }
};

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TVornak::TStartOptions options;
        options.askRestore = false;
        app = std::make_unique<TVornak>(options);
        previousBox = setMessageBox(&messages);
        app->document().newEnsemble();
        app->ensemble().undo().setUndoEnabled(true);
        app->mainFrame().resize(900, 640);
        app->mainFrame().show();
        QApplication::processEvents();
    }
    void TearDown() override {
        setMessageBox(previousBox);
        app.reset();
    }

    TStructWnd& topWindow() { return *app->windows().structureOf(*app->ensemble().top()); }
    KSModul& top() { return *app->ensemble().top(); }
    // Runs a command as the menu does, with the top structure window active.
    bool run(int32_t id) { return runIn(topWindow(), id); }
    bool runIn(TStructWnd& wnd, int32_t id) {
        app->mainFrame().mdi()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(wnd.parentWidget()));
        return app->execute(id);
    }
    int32_t openWindowCount() const {
        return static_cast<int32_t>(app->mainFrame().mdi()->subWindowList().size());
    }
    // A pointer drag on the top structure from one point to another (window
    // coordinates), through intermediate moves as a hand would make them.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QWidget* w = &topWindow().view();
        QTest::mousePress(w, Qt::LeftButton, mods, from);
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, mods, to);
    }
    TModView& viewOf(const KSModul& m) { return *topWindow().viewOf(m); }
    // The module view's port strip centre, in window coordinates.
    QPoint portPoint(const KSModul& m, bool input, int32_t n) {
        for (const auto& c : viewOf(m).children()) {
            auto* p = static_cast<TPortView*>(c.get());
            if (p->isInput() == input && p->number == n) return p->windowRect().center();
        }
        ADD_FAILURE() << "no such port";
        return {};
    }

    std::unique_ptr<TVornak> app;
    CapturedMessages messages;
    IMessageBox* previousBox = nullptr;
};
