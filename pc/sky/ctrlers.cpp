// Property controls and the dialog that validates them.
#include "sky/ctrlers.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "base/message.h"
#include "base/valfmt.h"

TParamStr msgValueRange("Value of $1 has to be between $2 and $3.");

namespace {

TStr ts(const QString& s) {
    return TStr(s.toUtf8().constData());
}

// The range message for a control, limits formatted as the field shows numbers.
void setRangeMessage(const QString& name, const QString& low, const QString& high) {
    msgValueRange.setParam(1, ts(name));
    msgValueRange.setParam(2, ts(low));
    msgValueRange.setParam(3, ts(high));
}

} // namespace

void TCtrler::setEnabled(bool enabled) {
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
QWidget* TCtrlerText::widget() const {
    return m_label;
}

TCtrlerEdit::TCtrlerEdit(QLineEdit* edit, int32_t id, QString init)
    : TValueCtrler(id, {}, std::move(init)), m_edit(edit) {}
void TCtrlerEdit::fill() {
    m_edit->setText(initial);
}
bool TCtrlerEdit::read() {
    value = m_edit->text();
    return true;
}
QWidget* TCtrlerEdit::widget() const {
    return m_edit;
}

TCtrlerCnt::TCtrlerCnt(QLineEdit* edit, int32_t id, QString name, int32_t init, int32_t low,
                       int32_t high)
    : TValueCtrler(id, std::move(name), init), m_edit(edit), m_low(low), m_high(high) {}
void TCtrlerCnt::fill() {
    m_edit->setText(QString::asprintf("%d", initial));
}
bool TCtrlerCnt::read() {
    bool ok = false;
    const qlonglong v = m_edit->text().trimmed().toLongLong(&ok);
    const bool inRange = ok && v >= INT_MIN && v <= INT_MAX && (m_low == kOpen || v >= m_low) &&
                         (m_high == kOpen || v <= m_high);
    if (!inRange) {
        setRangeMessage(name, QString::number(m_low), QString::number(m_high));
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}
QWidget* TCtrlerCnt::widget() const {
    return m_edit;
}

TCtrlerReal::TCtrlerReal(QLineEdit* edit, int32_t id, QString name, float init, float low,
                         float high, bool shortForm)
    : TValueCtrler(id, std::move(name), init), m_edit(edit), m_low(low), m_high(high),
      m_short(shortForm) {}
void TCtrlerReal::fill() {
    m_edit->setText(m_short ? QString::fromUtf8(formatValueShort(initial).c_str())
                            : QString::asprintf("%.7G", static_cast<double>(initial)));
}
bool TCtrlerReal::read() {
    float v = 0.0f;
    TStr rest;
    const bool ok = ts(m_edit->text().trimmed()).parseReal(v, rest) && rest.isEmpty();
    // A limit of the largest float (either sign) leaves its side open.
    const bool inRange = ok && (std::fabs(m_low) >= kOpen || v >= m_low) &&
                         (std::fabs(m_high) >= kOpen || v <= m_high);
    if (!inRange) {
        setRangeMessage(name, QString::asprintf("%.7G", static_cast<double>(m_low)),
                        QString::asprintf("%.7G", static_cast<double>(m_high)));
        return false;
    }
    value = v;
    return true;
}
QWidget* TCtrlerReal::widget() const {
    return m_edit;
}

TCtrlerBoolean::TCtrlerBoolean(QCheckBox* box, int32_t id, bool init)
    : TValueCtrler(id, {}, init), m_box(box) {}
void TCtrlerBoolean::fill() {
    m_box->setChecked(initial);
}
bool TCtrlerBoolean::read() {
    value = m_box->isChecked();
    return true;
}
QWidget* TCtrlerBoolean::widget() const {
    return m_box;
}

TCtrlerSwitch::TCtrlerSwitch(std::vector<QRadioButton*> buttons, int32_t id, int32_t init)
    : TValueCtrler(id, {}, init), m_buttons(std::move(buttons)) {}
void TCtrlerSwitch::fill() {
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(static_cast<int32_t>(i) == initial);
}
bool TCtrlerSwitch::read() {
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked()) value = static_cast<int32_t>(i);
    return true;
}
QWidget* TCtrlerSwitch::widget() const {
    return m_buttons.front()->parentWidget();
}

TCtrlerList::TCtrlerList(QListWidget* list, int32_t id, int32_t init)
    : TValueCtrler(id, {}, init), m_list(list) {}
TCtrlerList::TCtrlerList(QComboBox* menu, int32_t id, int32_t init)
    : TValueCtrler(id, {}, init), m_menu(menu) {}
void TCtrlerList::fill() {
    if (m_list) m_list->setCurrentRow(initial);
    if (m_menu) m_menu->setCurrentIndex(initial);
}
bool TCtrlerList::read() {
    value = m_list ? m_list->currentRow() : m_menu->currentIndex();
    return true;
}
QWidget* TCtrlerList::widget() const {
    return m_list ? static_cast<QWidget*>(m_list) : m_menu;
}

TCtrlerSlider::TCtrlerSlider(QSlider* slider, int32_t id, int32_t init, int32_t low, int32_t high)
    : TValueCtrler(id, {}, init), m_slider(slider), m_low(low), m_high(high) {}
void TCtrlerSlider::fill() {
    m_slider->setRange(m_low, m_high);
    m_slider->setValue(initial);
}
bool TCtrlerSlider::read() {
    value = m_slider->value();
    return true;
}
QWidget* TCtrlerSlider::widget() const {
    return m_slider;
}

TCtrlerButton::TCtrlerButton(QPushButton* button, int32_t id, std::function<void()> action)
    : TCtrler(id, {}), m_button(button) {
    QObject::connect(button, &QPushButton::clicked, std::move(action));
}
QWidget* TCtrlerButton::widget() const {
    return m_button;
}

DDlg::DDlg(const QString& title, QWidget* parent) : QDialog(parent), m_form(new QFormLayout) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &DDlg::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &DDlg::reject);
}

void DDlg::placeControl(TCtrler& c) {
    QWidget* w = c.widget();
    if (!w->parentWidget() || w->parentWidget() == this) {
        m_form->addRow(c.name, w);
    }
}

TCtrler* DDlg::ctrler(int32_t id) const {
    for (const auto& c : m_ctrlers)
        if (c->id == id) return c.get();
    return nullptr;
}

void DDlg::fillAll() {
    for (const auto& c : m_ctrlers)
        c->fill();
}

bool DDlg::validate() {
    for (const auto& c : m_ctrlers)
        if (!c->read()) {
            showMessage(msgValueRange);
            c->widget()->setFocus();
            return false;
        }
    return true;
}

std::vector<TCtrler*> DDlg::changedCtrlers() const {
    std::vector<TCtrler*> out;
    for (const auto& c : m_ctrlers)
        if (c->changed()) out.push_back(c.get());
    return out;
}

void DDlg::accept() {
    if (validate()) QDialog::accept();
}
