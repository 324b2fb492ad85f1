// The views of a structure window: one TModView per child module with a TPortView
// per port as its children, and one TWireView per wire.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QPixmap>

#include "vornak/modgeom.h"
#include "vornak/vornakwnd.h"

class KSModul;
class KInPort;
class KOutPort;
class TStructView;
class TWireView;

class TModView : public TVornakView {
  public:
    TModView(TStructView& wnd, KSModul& module);

    KSModul& module;
    const TBoxKind kind;
    const TBoxGeom geom;
    std::vector<TWireView*> wires; // every wire that touches one of its ports

    bool isSelected() const override;
    void setSelected(bool selected) override;
    int32_t moveUndoKind() const override;
    const void* undoObject() const override { return &module; }
    void moveTo(QPoint topLeft) override;
    void paint(QPainter& p) override;
    QString hint(QPoint) const override;
    void contextMenu(const DMouse& m) override;
    void mouseDouble(const DMouse& m) override;

  private:
    uint64_t drawState() const;
    void paintBox(QPainter& p);
    TStructView& m_wnd;
    QPixmap m_cache;
    uint64_t m_cacheState = 0;
};

class TPortView : public TTView {
  public:
    // Exactly one of in and out is set; number is the port's place among its kind.
    TPortView(TStructView& wnd, TModView& owner, KInPort* in, KOutPort* out, int32_t number);

    TModView& owner;
    KInPort* const in;
    KOutPort* const out;
    const int32_t number;
    // Where wires attach, in window coordinates.
    QPoint anchor() const;
    bool isInput() const { return in != nullptr; }

    // Drawn into its module's picture (the port view itself paints nothing).
    void paintPort(QPainter& p);
    QString hint(QPoint) const override;
    void mousePress(const DMouse& m) override;
    void mouseMove(const DMouse& m) override;
    void mouseRelease(const DMouse& m) override;
    void contextMenu(const DMouse& m) override;

  private:
    TStructView& m_wnd;
};

class TWireView : public TVornakView {
  public:
    TWireView(TStructView& wnd, TPortView& from, TPortView& to);

    TPortView& from; // the output
    TPortView& to;   // the input
    bool selected = false;
    // Follows the two anchors (after a move).
    void updateGeometry();

    bool isSelected() const override { return selected; }
    void setSelected(bool s) override;
    bool movable() const override { return false; }
    bool mayStartMove(QPoint) const override { return false; }
    bool hits(QPoint pos) const override;
    void paint(QPainter& p) override;
    // The source's live values, one line per voice of a polyphonic source; while the
    // hint stays open each voice's lowest and highest value are tracked, and a voice
    // whose value changed shows "<lowest> ...<highest>".
    QString hint(QPoint) const override;
    void hintOpened() override;
    void contextMenu(const DMouse& m) override;

  private:
    // The value shown for a voice, with its range since the hint opened.
    QString tracked(int32_t voice, float value) const;

    TStructView& m_wnd;
    struct TSeen {
        bool any = false;
        float low = 0.0f, high = 0.0f;
    };
    mutable std::array<TSeen, 64> m_seen; // per voice, while the hint is open
};
