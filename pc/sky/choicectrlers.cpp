// Property controls that choose: check boxes, radio groups, lists, track bars and spin
// buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "sky/ctrlers.h"

// Each control writes `initial` into its widget in fill() and copies the widget's state into
// `value` in read(). None of these reads rejects input, so each returns true.
TCtrlerBoolean::TCtrlerBoolean(QCheckBox* box, int32_t id, QString name, bool init)
    : TValueCtrler(id, std::move(name), init), m_box(box) {}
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

TCtrlerSwitch::TCtrlerSwitch(QWidget* box, std::vector<QRadioButton*> buttons, int32_t id,
                             QString name, int32_t init)
    : TValueCtrler(id, std::move(name), init), m_box(box), m_buttons(std::move(buttons)) {}
void TCtrlerSwitch::fill() {
    // Radio buttons of one box exclude each other; with no index chosen none is checked.
    for (QRadioButton* b : m_buttons)
        b->setAutoExclusive(false);
    // While exclusion is off, unchecking the checked button takes effect and checking one does not
    // clear the others. This lets an initial of -1, or one past the last button, leave every
    // button unchecked.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(static_cast<int32_t>(i) == initial);
    for (QRadioButton* b : m_buttons)
        b->setAutoExclusive(true);
}
bool TCtrlerSwitch::read() {
    // Stays -1 when no button is checked.
    value = -1;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked()) value = static_cast<int32_t>(i);
    return true;
}
QWidget* TCtrlerSwitch::widget() const {
    return m_box;
}

TCtrlerList::TCtrlerList(QListWidget* list, int32_t id, QString name, int32_t init)
    : TValueCtrler(id, std::move(name), init), m_list(list) {}
void TCtrlerList::fill() {
    m_list->setCurrentRow(initial);
}
bool TCtrlerList::read() {
    // Qt gives -1 when no row is current.
    value = m_list->currentRow();
    return true;
}
QWidget* TCtrlerList::widget() const {
    return m_list;
}

TCtrlerMenu::TCtrlerMenu(QComboBox* menu, int32_t id, QString name, int32_t init)
    : TValueCtrler(id, std::move(name), init), m_menu(menu) {}
void TCtrlerMenu::fill() {
    m_menu->setCurrentIndex(initial);
}
bool TCtrlerMenu::read() {
    // Qt gives -1 when the combo box is empty or has no current item.
    value = m_menu->currentIndex();
    return true;
}
QWidget* TCtrlerMenu::widget() const {
    return m_menu;
}

TCtrlerSlider::TCtrlerSlider(QSlider* slider, int32_t id, QString name, int32_t init, int32_t low,
                             int32_t high)
    : TValueCtrler(id, std::move(name), init), m_slider(slider) {
    // The range is set at construction, so fill()'s setValue is held within low..high. For
    // example, range 0..100 with initial 150 shows 100, and read() then returns 100.
    m_slider->setRange(low, high);
}
void TCtrlerSlider::fill() {
    m_slider->setValue(initial);
}
bool TCtrlerSlider::read() {
    value = m_slider->value();
    return true;
}
QWidget* TCtrlerSlider::widget() const {
    return m_slider;
}

TCtrlerUpDown::TCtrlerUpDown(QSpinBox* spin, int32_t id, QString name, int32_t init, int32_t low,
                             int32_t high)
    : TValueCtrler(id, std::move(name), init), m_spin(spin) {
    // As with the slider, the range is set at construction, so setValue keeps the value within
    // low..high and read() returns that bounded value.
    m_spin->setRange(low, high);
}
void TCtrlerUpDown::fill() {
    m_spin->setValue(initial);
}
bool TCtrlerUpDown::read() {
    value = m_spin->value();
    return true;
}
QWidget* TCtrlerUpDown::widget() const {
    return m_spin;
}
