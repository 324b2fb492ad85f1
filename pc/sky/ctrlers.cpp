// Property controls that show text and numbers, and the range message.
#include "sky/ctrlers.h"

#include <cmath>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "base/message.h"
#include "base/valfmt.h"
#include "sky/qtext.h"

TParamStr msgValueRange("Value of $1 has to be between $2 and $3.");

namespace {

// A side without a limit reads as infinite rather than as the number that marks it.
QString lowText(bool open, const QString& limit) {
    return open ? QStringLiteral("-infinity") : limit;
}
QString highText(bool open, const QString& limit) {
    return open ? QStringLiteral("infinity") : limit;
}

// Only fills parameters $1..$3 of the message. Each failing read() overwrites them, so they
// describe the last control that failed.
void setRangeMessage(const QString& name, const QString& low, const QString& high) {
    msgValueRange.setParam(1, ts(name));
    msgValueRange.setParam(2, ts(low));
    msgValueRange.setParam(3, ts(high));
}

QString realText(float v) {
    // Uses seven significant digits with trailing zeros dropped: 0.1f prints "0.1" and 1e-10f
    // prints "1E-10".
    return QString::asprintf("%.7G", static_cast<double>(v));
}

} // namespace

void TCtrler::setEnabled(bool enabled) {
    // Goes through widget(), so for a composite control it disables the whole box, together with
    // the widgets inside it.
    widget()->setEnabled(enabled);
}

bool TCtrler::isEnabled() const {
    return widget()->isEnabled();
}

TCtrlerText::TCtrlerText(QLabel* label, int32_t id, QString text)
    : TCtrler(id, {}), m_label(label), m_text(std::move(text)) {}
void TCtrlerText::fill() {
    m_label->setText(m_text);
}
void TCtrlerText::setText(const QString& text) {
    // The text is stored before fill(), so a later fill() shows it rather than the text from
    // construction.
    m_text = text;
    fill();
}
QWidget* TCtrlerText::widget() const {
    return m_label;
}

TCtrlerEdit::TCtrlerEdit(QLineEdit* edit, int32_t id, QString name, QString init)
    : TValueCtrler(id, std::move(name), std::move(init)), m_line(edit) {}
TCtrlerEdit::TCtrlerEdit(QPlainTextEdit* edit, int32_t id, QString name, QString init)
    : TValueCtrler(id, std::move(name), std::move(init)), m_lines(edit) {}
void TCtrlerEdit::fill() {
    // Only the pointer passed to the constructor is set; the other stays null.
    if (m_line) m_line->setText(initial);
    if (m_lines) m_lines->setPlainText(initial);
}
bool TCtrlerEdit::read() {
    // Any text is accepted, so read() is always true here.
    value = m_line ? m_line->text() : m_lines->toPlainText();
    return true;
}
QWidget* TCtrlerEdit::widget() const {
    // The static_cast gives both branches of the conditional one type.
    return m_line ? static_cast<QWidget*>(m_line) : m_lines;
}

TCtrlerCnt::TCtrlerCnt(QLineEdit* edit, int32_t id, QString name, int32_t init, int32_t low,
                       int32_t high)
    : TValueCtrler(id, std::move(name), init), m_edit(edit), m_low(low), m_high(high) {}
void TCtrlerCnt::fill() {
    m_edit->setText(QString::asprintf("%d", initial));
}
bool TCtrlerCnt::read() {
    bool ok = false;
    // Reads as a 64-bit integer after trimming, so "  42 " reads 42 and "4x" fails.
    const qlonglong v = m_edit->text().trimmed().toLongLong(&ok);
    // The INT_MIN/INT_MAX test guards the narrowing cast below. With low 1 and high open, "0"
    // fails, and the message reads "between 1 and infinity".
    const bool inRange = ok && v >= INT_MIN && v <= INT_MAX && (m_low == kOpen || v >= m_low) &&
                         (m_high == kOpen || v <= m_high);
    if (!inRange) {
        setRangeMessage(name, lowText(m_low == kOpen, QString::number(m_low)),
                        highText(m_high == kOpen, QString::number(m_high)));
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}
QWidget* TCtrlerCnt::widget() const {
    return m_edit;
}

TCtrlerReal::TCtrlerReal(QLineEdit* edit, int32_t id, QString name, float init, float low,
                         float high)
    : TValueCtrler(id, std::move(name), init), m_edit(edit), m_low(low), m_high(high) {}
QString TCtrlerReal::format(float v) const {
    return realText(v);
}
void TCtrlerReal::fill() {
    m_edit->setText(format(initial));
}
bool TCtrlerReal::read() {
    const QString text = m_edit->text().trimmed();
    // A field left as it was shown keeps the exact value it started from: the display's
    // rounding (or the short form's ">>") is never a change.
    if (text == format(initial)) {
        value = initial;
        return true;
    }
    float v = 0.0f;
    TStr rest;
    const bool ok = ts(text).parseReal(v, rest) && rest.isEmpty();
    // fabs makes both -kOpen and kOpen count as open, whichever side they are on.
    const bool lowOpen = std::fabs(m_low) >= kOpen;
    const bool highOpen = std::fabs(m_high) >= kOpen;
    // isfinite rejects an infinite or NaN result even when it parsed. A non-empty rest means other
    // characters followed the number, so "1.5x" fails.
    const bool inRange =
        ok && std::isfinite(v) && (lowOpen || v >= m_low) && (highOpen || v <= m_high);
    if (!inRange) {
        setRangeMessage(name, lowText(lowOpen, realText(m_low)),
                        highText(highOpen, realText(m_high)));
        return false;
    }
    value = v;
    return true;
}
QWidget* TCtrlerReal::widget() const {
    return m_edit;
}

QString TCtrlerValue::format(float v) const {
    // This short form is used both to show the value and, in read(), to check whether the field
    // was left untouched.
    return qs(formatValueShort(v));
}
