// Module type icons.
#include "vornak/typeicons.h"

#include <cmath>
#include <map>
#include <numbers>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

enum class Glyph { Saw, Triangle, Sine, Pulse, Noise, Envelope, Filter, Delay, Mix, Shape, Text };

// Matching is case-insensitive on substrings, and the first test that matches wins. For example,
// "Saw LFO" gets the Saw glyph, because "saw" is tested before "lfo".
Glyph glyphOf(const QString& name) {
    const QString n = name.toLower();
    const auto has = [&](const char* s) { return n.contains(QLatin1String(s)); };
    if (has("saw")) return Glyph::Saw;
    // "par " with its trailing space matches only where a word ends after "par".
    if (has("tri") || has("parabol") || has("par ")) return Glyph::Triangle;
    if (has("sine") || has("lfo")) return Glyph::Sine;
    if (has("pulse") || has("impulse") || has("step")) return Glyph::Pulse;
    if (has("noise") || has("random")) return Glyph::Noise;
    if (has("env") || has("adsr")) return Glyph::Envelope;
    if (has("filter") || has("pole") || has("eq") || has("notch")) return Glyph::Filter;
    if (has("delay") || has("echo")) return Glyph::Delay;
    if (has("mix") || has("amp") || has("pan") || has("fade")) return Glyph::Mix;
    if (has("shp") || has("shaper") || has("clip") || has("satur") || has("mirror") ||
        has("rectif"))
        return Glyph::Shape;
    // Names matching no test fall back to showing their own first letters.
    return Glyph::Text;
}

QPixmap drawIcon(const QString& name) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(222, 222, 212));
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 4, 4);
    QPainterPath path;
    const auto wave = [&](auto f) {
        for (int x = 0; x <= 22; ++x) {
            const QPointF pt(5 + x, 16 - 8 * f(x / 22.0));
            x == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
    };
    switch (glyphOf(name)) {
    case Glyph::Saw:
        path.moveTo(5, 24), path.lineTo(15, 8), path.lineTo(15, 24), path.lineTo(26, 8);
        break;
    case Glyph::Triangle:
        path.moveTo(5, 24), path.lineTo(10.5, 8), path.lineTo(21, 24), path.lineTo(26, 12);
        break;
    case Glyph::Sine:
        wave([](double t) { return std::sin(2 * std::numbers::pi * t); });
        break;
    case Glyph::Pulse:
        path.moveTo(5, 24), path.lineTo(5, 8), path.lineTo(13, 8), path.lineTo(13, 24);
        path.lineTo(21, 24), path.lineTo(21, 8), path.lineTo(26, 8);
        break;
    case Glyph::Noise:
        // A fixed function gives a ragged line. The same picture is drawn every time.
        wave([](double t) { return std::sin(97 * t) * std::cos(31 * t * t); });
        break;
    case Glyph::Envelope:
        path.moveTo(5, 24), path.lineTo(9, 7), path.lineTo(14, 14), path.lineTo(21, 14);
        path.lineTo(26, 24);
        break;
    case Glyph::Filter:
        path.moveTo(5, 12), path.lineTo(15, 12), path.quadTo(19, 4, 21, 14);
        path.lineTo(26, 25);
        break;
    case Glyph::Delay:
        for (int i = 0; i < 4; ++i)
            path.addRect(6 + 5.5 * i, 10 + 3 * i, 2, 14 - 3 * i);
        break;
    case Glyph::Mix:
        path.moveTo(6, 9), path.lineTo(16, 16), path.lineTo(6, 23);
        path.moveTo(16, 16), path.lineTo(26, 16);
        break;
    case Glyph::Shape:
        wave([](double t) { return std::tanh(6 * (t - 0.5)); });
        break;
    case Glyph::Text: {
        QFont f;
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        // The Text glyph has no path, so it returns here with the first three characters of the
        // name drawn in the middle.
        p.drawText(QRect(2, 2, 28, 28), Qt::AlignCenter, name.left(3));
        return pm;
    }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 40, 110), 1.6));
    p.drawPath(path);
    return pm;
}

} // namespace

const QPixmap& typeIcon(int32_t id, const QString& name) {
    // Icons are cached per id for the life of the program. `name` matters only on the first call
    // for an id; later calls return the cached picture.
    static std::map<int32_t, QPixmap> icons;
    auto it = icons.find(id);
    if (it == icons.end()) it = icons.emplace(id, drawIcon(name)).first;
    return it->second;
}
