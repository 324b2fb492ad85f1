// Property controls with pictures or actions, and the composite controls.
#include <algorithm>

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "base/tstr.h"
#include "sky/ctrlers.h"
#include "sky/qtext.h"

namespace {

// A function-local static that every colour control shares. It is created on first use, so
// setChooser() works before any control exists, and it stays empty until a chooser is set.
TCtrlerColor::Chooser& colorChooser() {
    static TCtrlerColor::Chooser chooser;
    return chooser;
}

} // namespace

TCtrlerColor::TCtrlerColor(QPushButton* button, int32_t id, QString name, QColor init)
    : TValueCtrler(id, std::move(name), init), m_button(button) {
    // The connection has no context object, so it lasts as long as the button does.
    QObject::connect(button, &QPushButton::clicked, [this] { choose(); });
}
void TCtrlerColor::fill() {
    showColor(initial);
}
void TCtrlerColor::showColor(const QColor& c) {
    // Uses a 32×12 swatch. An invalid colour, such as the default initial one, fills it with
    // transparent, so only the frame shows.
    QPixmap swatch(32, 12);
    swatch.fill(c.isValid() ? c : QColor(Qt::transparent));
    QPainter p(&swatch);
    p.setPen(Qt::black);
    // With a pen, drawRect(0, 0, 31, 11) covers pixels 0..31 by 0..11, so the black frame lies on
    // the swatch's outermost pixels.
    p.drawRect(0, 0, 31, 11);
    m_button->setIcon(swatch);
    // Setting the icon size to the pixmap's size keeps the swatch from being scaled.
    m_button->setIconSize(swatch.size());
}
void TCtrlerColor::choose() {
    // The chooser starts from the current value, not the initial one, so a second click opens at
    // the colour chosen before.
    const QColor chosen = colorChooser() ? colorChooser()(value, m_button->window())
                                         : QColorDialog::getColor(value, m_button->window());
    // An invalid colour means the chooser was cancelled, and the previous value stays.
    if (chosen.isValid()) choose(chosen);
}
// Only value changes and initial stays, so changed() reports the new colour. No fill() is called,
// because that would show initial again.
void TCtrlerColor::choose(const QColor& colour) {
    value = colour;
    showColor(colour);
}
// Replaces the chooser for every colour control. An empty function brings back
// QColorDialog::getColor.
void TCtrlerColor::setChooser(Chooser chooser) {
    colorChooser() = std::move(chooser);
}
QWidget* TCtrlerColor::widget() const {
    return m_button;
}

// The name is the button's text at construction; later changes to the text don't reach it.
TCtrlerButton::TCtrlerButton(QPushButton* button, int32_t id, std::function<void()> action)
    : TCtrler(id, button->text()), m_button(button), m_action(std::move(action)) {
    QObject::connect(button, &QPushButton::clicked, [this] {
        // With no action bound, a click does nothing. setAction() can bind one after construction.
        if (m_action) m_action();
    });
}
void TCtrlerButton::setAction(std::function<void()> action) {
    m_action = std::move(action);
}
QWidget* TCtrlerButton::widget() const {
    return m_button;
}

TCtrlerBmp::TCtrlerBmp(QLabel* label, int32_t id, QPixmap pixmap)
    : TCtrler(id, {}), m_label(label), m_pixmap(std::move(pixmap)) {}
// fill() sets the pixmap again each time it runs.
void TCtrlerBmp::fill() {
    m_label->setPixmap(m_pixmap);
}
QWidget* TCtrlerBmp::widget() const {
    return m_label;
}

TCtrlerSeparator::TCtrlerSeparator(QWidget* line, int32_t id) : TCtrler(id, {}), m_line(line) {}
QWidget* TCtrlerSeparator::widget() const {
    return m_line;
}

TCtrlerCtrl::TCtrlerCtrl(int32_t id, QString name, int32_t init)
    : TValueCtrler(id, std::move(name), init), m_box(new QWidget) {}
QWidget* TCtrlerCtrl::widget() const {
    return m_box;
}

TSliderParam::TSliderParam(int32_t id, Form form, int32_t init)
    : TCtrlerCtrl(id, form.prefix.trimmed(), init), m_form(std::move(form)), m_text(new QLabel),
      m_slider(new QSlider(Qt::Horizontal)) {
    m_slider->setRange(m_form.low, m_form.high);
    auto* less = new QPushButton("<");
    auto* more = new QPushButton(">");
    for (QPushButton* b : {less, more})
        b->setFixedWidth(24);
    auto* column = new QVBoxLayout(box());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->addWidget(less);
    row->addWidget(m_slider, 1);
    row->addWidget(more);
    column->addLayout(row);
    // v != value skips echoes of values the control already holds.
    QObject::connect(m_slider, &QSlider::valueChanged, [this](int v) {
        if (v != value) userSet(v);
    });
    // At the limit this is a no-op: with low 0 and value 0, userSet(-1) clamps back to 0, equals
    // value and returns.
    QObject::connect(less, &QPushButton::clicked, [this] { userSet(value - 1); });
    QObject::connect(more, &QPushButton::clicked, [this] { userSet(value + 1); });
}

void TSliderParam::fill() {
    show(initial);
}

// A value set by the program is clamped but never reaches onChange. With the range 0..127,
// setValue(200) shows 127.
void TSliderParam::setValue(int32_t v) {
    show(std::clamp(v, m_form.low, m_form.high));
}

void TSliderParam::userSet(int32_t v) {
    v = std::clamp(v, m_form.low, m_form.high);
    // Returns before onChange, so a repeat of the same value never notifies.
    if (v == value) return;
    show(v);
    // show() runs first, so onChange already sees the new value and text.
    if (onChange) onChange(v);
}

void TSliderParam::show(int32_t v) {
    value = v;
    // Blocks valueChanged while the slider is moved, so show() never re-enters userSet().
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(v);
    m_text->setText(text());
}

QString TSliderParam::text() const {
    // With prefix "Key ", value 60 and noteName set, the text is "Key 60 (" + the note name + ")"
    // + suffix.
    QString t = m_form.prefix + QString::number(value);
    if (m_form.noteName) t += " (" + qs(TStr::noteName(value)) + ")";
    return t + m_form.suffix;
}
