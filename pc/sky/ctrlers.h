// The property-control framework: one object per dialog control that holds the
// control's id, its initial and current value, the changed flag, the enabled flag and,
// for numbers, the limits and the name used in messages. A dialog fills its controls
// from the initial values when it opens; on OK every control reads its value, the
// first invalid number shows "Value of $1 has to be between $2 and $3." and the
// dialog stays open; the owner then applies only the controls that changed.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QRadioButton;
class TParamStr;

extern TParamStr msgValueRange; // "Value of $1 has to be between $2 and $3."

class TCtrler {
  public:
    TCtrler(int32_t id, QString name) : id(id), name(std::move(name)) {}
    virtual ~TCtrler() = default;
    TCtrler(const TCtrler&) = delete;
    TCtrler& operator=(const TCtrler&) = delete;

    const int32_t id;
    const QString name; // for messages

    // The control shows the initial value.
    virtual void fill() = 0;
    // Takes the control's value; false when it is invalid (the message is set up in
    // msgValueRange, not shown).
    virtual bool read() { return true; }
    // The value read differs from the initial one.
    virtual bool changed() const = 0;
    virtual QWidget* widget() const = 0;
    void setEnabled(bool enabled);
    bool isEnabled() const;
};

// A control with a value of type V: the value read and the value it started from.
template <class V> class TValueCtrler : public TCtrler {
  public:
    TValueCtrler(int32_t id, QString name, V init)
        : TCtrler(id, std::move(name)), value(init), initial(std::move(init)) {}
    bool changed() const override { return value != initial; }
    V value, initial;
};

// Static text.
class TCtrlerText : public TCtrler {
  public:
    TCtrlerText(QLabel* label, int32_t id, QString text);
    void fill() override;
    bool changed() const override { return false; }
    QWidget* widget() const override;

  private:
    QLabel* m_label;
    QString m_text;
};

// A text field.
class TCtrlerEdit : public TValueCtrler<QString> {
  public:
    TCtrlerEdit(QLineEdit* edit, int32_t id, QString initial);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QLineEdit* m_edit;
};

// An integer shown "%d". A limit equal to INT_MIN leaves that side open.
class TCtrlerCnt : public TValueCtrler<int32_t> {
  public:
    static constexpr int32_t kOpen = INT_MIN;
    TCtrlerCnt(QLineEdit* edit, int32_t id, QString name, int32_t initial, int32_t low = kOpen,
               int32_t high = kOpen);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QLineEdit* m_edit;
    int32_t m_low, m_high;
};

// A real shown "%.7G" (or, with the short form, as the value fields show numbers). A
// limit equal to the largest float leaves that side open.
class TCtrlerReal : public TValueCtrler<float> {
  public:
    static constexpr float kOpen = 3.402823466e+38f;
    TCtrlerReal(QLineEdit* edit, int32_t id, QString name, float initial, float low = -kOpen,
                float high = kOpen, bool shortForm = false);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QLineEdit* m_edit;
    float m_low, m_high;
    bool m_short;
};

// A check box.
class TCtrlerBoolean : public TValueCtrler<bool> {
  public:
    TCtrlerBoolean(QCheckBox* box, int32_t id, bool initial);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QCheckBox* m_box;
};

// A group of radio buttons: the index of the chosen one.
class TCtrlerSwitch : public TValueCtrler<int32_t> {
  public:
    TCtrlerSwitch(std::vector<QRadioButton*> buttons, int32_t id, int32_t initial);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    std::vector<QRadioButton*> m_buttons;
};

// A list box or a drop-down list: the index of the chosen entry.
class TCtrlerList : public TValueCtrler<int32_t> {
  public:
    TCtrlerList(QListWidget* list, int32_t id, int32_t initial);
    TCtrlerList(QComboBox* menu, int32_t id, int32_t initial);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QListWidget* m_list = nullptr;
    QComboBox* m_menu = nullptr;
};

// A track bar.
class TCtrlerSlider : public TValueCtrler<int32_t> {
  public:
    TCtrlerSlider(QSlider* slider, int32_t id, int32_t initial, int32_t low, int32_t high);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QSlider* m_slider;
    int32_t m_low, m_high;
};

// A push button that runs an action.
class TCtrlerButton : public TCtrler {
  public:
    TCtrlerButton(QPushButton* button, int32_t id, std::function<void()> action);
    void fill() override {}
    bool changed() const override { return false; }
    QWidget* widget() const override;

  private:
    QPushButton* m_button;
};

// A modal dialog whose controls are property controls. OK reads and validates every
// control in order; the first invalid one shows its message and keeps the dialog open.
class DDlg : public QDialog {
  public:
    explicit DDlg(const QString& title, QWidget* parent = nullptr);
    // Takes the control object; its widget goes into the dialog's form.
    template <class T> T* add(std::unique_ptr<T> ctrler) {
        T* raw = ctrler.get();
        m_ctrlers.push_back(std::move(ctrler));
        placeControl(*raw);
        return raw;
    }
    TCtrler* ctrler(int32_t id) const;
    // Fills every control from its initial value.
    void fillAll();
    // Reads every control; false, with the message shown, at the first invalid one.
    bool validate();
    // The controls that changed, in order (after a validate).
    std::vector<TCtrler*> changedCtrlers() const;
    void accept() override;

  private:
    void placeControl(TCtrler& c);
    std::vector<std::unique_ptr<TCtrler>> m_ctrlers;
    class QFormLayout* m_form;
};
