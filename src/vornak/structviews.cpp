// Module, port and wire views of the structure window.
#include "vornak/structviews.h"

#include <algorithm>

#include <QMenu>
#include <QPainter>

#include "base/valfmt.h"
#include "engine/modrun.h"
#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/colors.h"
#include "sky/pictures.h"
#include "sky/qtext.h"
#include "vornak/structwnd.h"
#include "vornak/typeicons.h"

namespace {

const QFont& moduleFont() {
    // Built once on first use and shared by every view.
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(11);
        return f;
    }();
    return font;
}

const QFont& smallFont() {
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(8);
        return f;
    }();
    return font;
}

// The colour of a module's name by its kind and by the container it sits in.
QColor nameColour(const KSModul& m) {
    // Selection wins over everything; groups 0, 1 and 7 have a fixed colour; otherwise the colour
    // depends on whether the owner is an instrument, where a terminal's owner is its parent and a
    // null parent falls through to grey.
    if (m.selected) return {165, 10, 35};
    if (m.group == 0 || m.group == 1 || m.group == 7) return {50, 100, 98};
    const KSModul* owner = m.isTerminal() ? m.parent : &m;
    if (owner && owner->isInstrument()) return {30, 50, 120};
    return {98, 98, 110};
}

// What the name rectangle shows: the processor-usage share in percent while a
// measurement has given the module one (the box is redrawn when this text changes),
// else the name.
QString shownName(const KSModul& m) {
    // One decimal: a usage of 12.345 shows "12.3".
    return m.usage > 0.0f ? QString::asprintf("%.1f", m.usage) : qs(m.label);
}

// Precedence: muted, then inactive, then mono, else normal.
int32_t stateIcon(const KSModul& m) {
    if (m.isMuted()) return kPicStateMuted;
    if (m.isInactive()) return kPicStateInactive;
    if (m.mono) return kPicStateMono;
    return kPicStateNormal;
}

bool oneOf(int32_t v, std::initializer_list<int32_t> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

// The picture a box shows beside its name, and where.
void paintPicture(QPainter& p, const KSModul& m, int32_t low) {
    // Group 1 chooses by type: type 1 a fader or a knob by ctrlStyle, 17 a button, any other type
    // except 0 and 24 the MIDI picture at x 17.
    if (m.group == 1) {
        if (m.type == 1) {
            p.drawPixmap(2, 1, picture(m.ctrlStyle == 1 ? kPicFader : kPicKnob));
        } else if (m.type == 17) {
            p.drawPixmap(2, 1, picture(kPicButton));
        } else if (m.type != 0 && m.type != 24) {
            p.drawPixmap(17, 1, picture(kPicMidi));
        }
        return;
    }
    // The remaining cases, including the type icon, apply only to group 0.
    if (m.group != 0) return;
    if (oneOf(m.type, {152, 153, 199})) {
        p.drawPixmap(60, 1, picture(kPicLamp));
    } else if (m.type == 154) {
        p.drawPixmap(60, 1, picture(kPicLevelMeter));
    } else if (m.type == 155) {
        p.drawPixmap(60, 1, picture(kPicMeter));
    } else if (oneOf(m.type, {156, 157, 159, 181, 182})) {
        p.drawPixmap(61, 1, picture(kPicMidi));
    } else if (m.type == 158) {
        p.drawPixmap(61, 12, picture(kPicMidi));
    } else if (m.modType && m.modType->helpContext >= 8000 && m.modType->helpContext <= 8112 &&
               boxGeometry(boxKindOf(m)).width >= 64) {
        // Only boxes wide enough hold the 32-pixel icon beside their ports.
        const int32_t x = m.isAudioIn() ? 12 : 28;
        p.drawPixmap(x, low / 2 - 23, typeIcon(m.modType->helpContext, qs(m.modType->name)));
    }
}

} // namespace

// --- Module -----------------------------------------------------------------------------

TModView::TModView(TStructView& wnd, KSModul& m)
    : module(m), kind(boxKindOf(m)), geom(boxGeometry(kind)), m_wnd(wnd) {
    rect = QRect(m.pos.x, m.pos.y, geom.width, geom.height);
}

bool TModView::isSelected() const {
    return module.selected;
}

void TModView::setSelected(bool s) {
    // An unchanged state returns early, with no repaint and no pass over the wires.
    if (module.selected == s) return;
    module.selected = s;
    invalidate();
    // A module's wires are selected with it, and deselected only when neither end's
    // module remains selected.
    for (TWireView* w : wires) {
        // Deselecting module A keeps a wire to module B selected while B stays selected.
        const bool keep = s || w->from.owner.module.selected || w->to.owner.module.selected;
        if (w->selected != keep) {
            w->selected = keep;
            w->invalidate();
        }
    }
}

int32_t TModView::moveUndoKind() const {
    return kUndoMoveModules;
}

void TModView::moveTo(QPoint topLeft) {
    rect.moveTopLeft(topLeft);
    // The view's rectangle and the module's stored position move together.
    module.pos = {topLeft.x(), topLeft.y()};
}

uint64_t TModView::drawState() const {
    // Everything the picture of the box depends on that can change while the view
    // lives (a new label or new ports rebuild the views).
    uint64_t state = module.flags;
    // Module fields are mixed with factor 31 and each port's flag byte with 257, so most changes
    // to any of them change the value compared in paint.
    state = state * 31 + (module.selected ? 1 : 0);
    state = state * 31 + static_cast<uint64_t>(module.mono);
    state = state * 31 + static_cast<uint64_t>(module.ctrlStyle);
    state = state * 31 + qHash(shownName(module));
    for (int32_t i = 0; i < module.inCount(); ++i)
        state = state * 257 + module.in(i)->flags;
    for (int32_t i = 0; i < module.outCount(); ++i)
        state = state * 257 + module.out(i)->flags;
    return state;
}

void TModView::paint(QPainter& p) {
    // The box with its ports is drawn once into a picture and copied on every repaint
    // until something it shows changes.
    const uint64_t state = drawState();
    // A null picture means nothing has been drawn yet; after that the picture is redrawn only when
    // drawState differs from the one stored with it.
    if (m_cache.isNull() || state != m_cacheState) {
        m_cache = QPixmap(geom.width, geom.height);
        QPainter cp(&m_cache);
        paintBox(cp);
        for (const auto& c : children()) {
            cp.save();
            cp.translate(c->rect.topLeft());
            // Port views paint into the module's picture at their own offset; the cast relies on
            // every child being a TPortView.
            static_cast<TPortView*>(c.get())->paintPort(cp);
            cp.restore();
        }
        m_cacheState = state;
    }
    p.drawPixmap(0, 0, m_cache);
}

void TModView::paintBox(QPainter& p) {
    const int w = geom.width, h = geom.height;
    p.drawTiledPixmap(0, 0, w, h, picture(kPicModuleTexture));
    // White top and left edges with black and grey bottom and right edges give the box a raised
    // look.
    p.setPen(DColors::white);
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(DColors::black);
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.setPen(DColors::grey);
    p.drawLine(1, h - 2, w - 2, h - 2);
    p.drawLine(w - 2, 1, w - 2, h - 2);
    if (!geom.icon.isNull()) p.drawPixmap(geom.icon.topLeft(), picture(stateIcon(module)));
    p.setFont(moduleFont());
    const QString text = shownName(module);
    // The usage number is drawn in black; the name uses the colour by kind.
    p.setPen(module.usage > 0.0f ? DColors::black : nameColour(module));
    p.drawText(geom.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(text, Qt::ElideRight, geom.name.width()));
    // The box height is passed as low, from which the type icon's vertical position is derived.
    paintPicture(p, module, h);
}

QString TModView::hint(QPoint) const {
    return qs(module.desc);
}

void TModView::contextMenu(const DMouse& m) {
    if (auto menu = m_wnd.owner.moduleMenu(*this)) menu->exec(m_wnd.globalOf(m.pos));
}

void TModView::mouseDouble(const DMouse&) {
    m_wnd.owner.moduleDefault(*this);
}

// --- Port -------------------------------------------------------------------------------

namespace {
bool labelled(const KInPort* in, const KOutPort* out) {
    // An input port decides by its own label when in is set; otherwise out's label is used.
    return in ? !in->label.isEmpty() : !out->label.isEmpty();
}
} // namespace

TPortView::TPortView(TStructView& wnd, TModView& o, KInPort* i, KOutPort* out, int32_t n)
    : owner(o), in(i), out(out), number(n), m_wnd(wnd) {
    // The rectangle comes from the owner's box kind and geometry, the port's number and whether it
    // has a label.
    rect = i ? inPortRect(o.kind, o.geom, n, labelled(i, out))
             : outPortRect(o.kind, o.geom, n, labelled(i, out));
}

QPoint TPortView::anchor() const {
    const QRect r = windowRect();
    return in ? inAnchor(r) : outAnchor(r);
}

void TPortView::paintPort(QPainter& p) {
    const uint8_t flags = in ? in->flags : out->flags;
    int32_t pin = in ? kPicPinIn : kPicPinOut;
    // Precedence: a channel that is off wins, then disabled or incompatible for inputs or disabled
    // for outputs, else the plain pin.
    if (in && (flags & kPortChannelOff))
        pin = kPicPinInNoChannel;
    else if (!in && (flags & kOutChannelOff))
        pin = kPicPinOutNoChannel;
    else if (in && (flags & (kPortDisabled | kPortIncompatible)))
        pin = kPicPinInOff;
    else if (!in && (flags & kPortDisabled))
        pin = kPicPinOutOff;
    const int w = rect.width();
    p.drawPixmap(in ? 0 : w - kPortWidth, 6, picture(pin));
    const TStr& label = in ? in->label : out->label;
    // Event ports are inputs that say so and outputs that are not audio; labelled ones get dark
    // red text, unlabelled ones a small mark.
    const bool event = in ? in->isEvent() : !out->isAudio();
    if (!label.isEmpty()) {
        p.setFont(smallFont());
        p.setPen(event ? DColors::darkRed : DColors::black);
        // The label sits beside the pin, towards the inside of the box.
        const QRect text =
            in ? QRect(kPortWidth, 0, w - kPortWidth, 16) : QRect(0, 0, w - kPortWidth, 16);
        // The text area is shrunk by one pixel at each side and six at the bottom.
        p.drawText(text.adjusted(1, 0, -1, -6),
                   (in ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop, qs(label));
    } else if (event) {
        p.drawPixmap(in ? 4 : w - 8, 3, picture(in ? kPicEventMarkIn : kPicEventMarkOut));
    }
}

QString TPortView::hint(QPoint) const {
    return qs(in ? in->desc : out->desc);
}

void TPortView::mousePress(const DMouse&) {
    // Press, move and release drive the window's wire drag: start here, follow the pointer, end
    // where the button is released.
    m_wnd.startWire(*this);
}

void TPortView::mouseMove(const DMouse& m) {
    m_wnd.dragWire(m.pos);
}

void TPortView::mouseRelease(const DMouse& m) {
    m_wnd.endWire(m.pos);
}

void TPortView::contextMenu(const DMouse& m) {
    if (auto menu = m_wnd.owner.portMenu(*this)) menu->exec(m_wnd.globalOf(m.pos));
}

// --- Wire -------------------------------------------------------------------------------

TWireView::TWireView(TStructView& wnd, TPortView& f, TPortView& t) : from(f), to(t), m_wnd(wnd) {
    updateGeometry();
}

void TWireView::updateGeometry() {
    const QPoint a = from.anchor(), b = to.anchor();
    // normalized() gives a positive size for wires running left or up; the box widens by
    // kWireTolerance above and below, plus one pixel right and down so both anchors lie inside.
    rect = QRect(a, b).normalized().adjusted(0, -kWireTolerance, 1, kWireTolerance + 1);
}

void TWireView::setSelected(bool s) {
    // A wire stays selected while either of its modules is.
    s = s || from.owner.module.selected || to.owner.module.selected;
    if (selected == s) return;
    selected = s;
    invalidate();
}

bool TWireView::hits(QPoint pos) const {
    return wireHits(from.anchor(), to.anchor(), pos);
}

void TWireView::paint(QPainter& p) {
    p.setPen(TStructView::wireColour(selected));
    const QPoint tl = rect.topLeft();
    p.drawLine(from.anchor() - tl, to.anchor() - tl);
}

QString TWireView::hint(QPoint) const {
    const KSModul& source = from.owner.module;
    const KModRun* run = source.run;
    // With no run, or an output without a valid index, the hint says "Inactive".
    if (!run || from.out->index < 0) return QStringLiteral("Inactive");
    const int32_t word = from.out->index;
    // A non-polyphonic output, or a source outside any instrument, shows one line for voice 0.
    if (!from.out->isPoly() || !source.instr()) return tracked(0, run->out(0, word));
    QStringList lines;
    const KInstr& instr = *source.instr();
    for (int32_t v = 0; v < instr.voices(); ++v) {
        const int32_t key = instr.key[static_cast<size_t>(v)];
        const QString head =
            key == kFreeKey ? QStringLiteral("Note: Off, ") : QString("Note:%1, ").arg(key, 4);
        lines << head + tracked(v, run->out(v, word));
    }
    return lines.join('\n');
}

void TWireView::hintOpened() {
    // Each opening starts every voice's range afresh.
    m_seen.fill({});
}

QString TWireView::tracked(int32_t voice, float value) const {
    const QString now = qs(formatValueShort(value));
    // Voices beyond the 64 tracked slots show their current value without a range.
    if (voice < 0 || voice >= static_cast<int32_t>(m_seen.size())) return now;
    TSeen& seen = m_seen[static_cast<size_t>(voice)];
    // The first value seeds both bounds; seeing 0.5 and then 0.7 widens the range so the hint
    // shows the low value, " ...", then the high value.
    if (!seen.any) seen = {true, value, value};
    seen.low = std::min(seen.low, value);
    seen.high = std::max(seen.high, value);
    if (seen.low == seen.high) return now;
    return qs(formatValueShort(seen.low)) + " ..." + qs(formatValueShort(seen.high));
}

void TWireView::contextMenu(const DMouse& m) {
    if (auto menu = m_wnd.owner.wireMenu(*this)) menu->exec(m_wnd.globalOf(m.pos));
}
