// Property controls: one object per dialog control that holds the control's id, its
// initial and current value, the changed flag, the enabled flag and, for numbers, the
// limits and the name used in messages.
//
// A control shows its initial value when it is filled; on OK it reads its widget
// (read() is false for an invalid number, with "Value of $1 has to be between $2 and
// $3." filled in but not shown) and its owner applies only the controls that changed.
// The widgets belong to the dialog page that holds them; a control object only points
// at them. Dialogs are normally built from a table of fields (dlgdesc.h), which makes
// the widgets and the controls together.
//
// Thread: user-interface thread only.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include <QColor>
#include <QPixmap>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QWidget;
class TParamStr;

extern TParamStr msgValueRange; // "Value of $1 has to be between $2 and $3."

class TCtrler {
  public:
    TCtrler(int32_t id, QString name) : id(id), name(std::move(name)) {}
    virtual ~TCtrler() = default;
    TCtrler(const TCtrler&) = delete;
    TCtrler& operator=(const TCtrler&) = delete;

    const int32_t id;
    const QString name; // the label beside the control and the name in messages

    // The control shows the initial value.
    virtual void fill() = 0;
    // Takes the widget's value; false when it is invalid (the message is set up in
    // msgValueRange, not shown).
    virtual bool read() { return true; }
    // The value read differs from the initial one.
    virtual bool changed() const { return false; }
    // The widget that stands for the control in its page (a box for composites).
    virtual QWidget* widget() const = 0;
    // Whether the page writes the name beside the widget; false for controls that
    // carry their own text (check boxes, buttons, static texts, pictures, lines).
    virtual bool labelled() const { return true; }
    void setEnabled(bool enabled);
    bool isEnabled() const;
};

// A control with a value of type V: the value read and the value it started from.
template <class V> class TValueCtrler : public TCtrler {
  public:
    TValueCtrler(int32_t id, QString name, V init)
        : TCtrler(id, std::move(name)), value(init), initial(std::move(init)) {}
    bool changed() const override { return value != initial; }
    // A new starting value, shown at once.
    void setInitial(V v) {
        value = v;
        initial = std::move(v);
        fill();
    }
    V value, initial;
};

// Static text; its text can change while the dialog is open.
class TCtrlerText : public TCtrler {
  public:
    TCtrlerText(QLabel* label, int32_t id, QString text);
    void fill() override;
    void setText(const QString& text);
    QWidget* widget() const override;
    bool labelled() const override { return false; }

  private:
    QLabel* m_label;
    QString m_text;
};

// A text field of one line or of several.
class TCtrlerEdit : public TValueCtrler<QString> {
  public:
    TCtrlerEdit(QLineEdit* edit, int32_t id, QString name, QString initial = {});
    TCtrlerEdit(QPlainTextEdit* edit, int32_t id, QString name, QString initial = {});
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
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

// A real shown "%.7G". A limit of the largest float (either sign) leaves that side
// open.
class TCtrlerReal : public TValueCtrler<float> {
  public:
    static constexpr float kOpen = 3.402823466e+38f;
    TCtrlerReal(QLineEdit* edit, int32_t id, QString name, float initial, float low = -kOpen,
                float high = kOpen);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  protected:
    virtual QString format(float v) const;

  private:
    QLineEdit* m_edit;
    float m_low, m_high;
};

// A real shown in the short form of the value fields (at most four digits).
class TCtrlerValue : public TCtrlerReal {
  public:
    using TCtrlerReal::TCtrlerReal;

  protected:
    QString format(float v) const override;
};

// A check box.
class TCtrlerBoolean : public TValueCtrler<bool> {
  public:
    TCtrlerBoolean(QCheckBox* box, int32_t id, QString name, bool initial = false);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;
    bool labelled() const override { return false; }

  private:
    QCheckBox* m_box;
};

// A group of radio buttons in one box: the index of the chosen one (-1: none).
class TCtrlerSwitch : public TValueCtrler<int32_t> {
  public:
    TCtrlerSwitch(QWidget* box, std::vector<QRadioButton*> buttons, int32_t id, QString name,
                  int32_t initial = 0);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QWidget* m_box;
    std::vector<QRadioButton*> m_buttons;
};

// A list box: the index of the chosen entry (-1: none).
class TCtrlerList : public TValueCtrler<int32_t> {
  public:
    TCtrlerList(QListWidget* list, int32_t id, QString name, int32_t initial = -1);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QListWidget* m_list;
};

// A drop-down list: the index of the chosen entry (-1: none).
class TCtrlerMenu : public TValueCtrler<int32_t> {
  public:
    TCtrlerMenu(QComboBox* menu, int32_t id, QString name, int32_t initial = -1);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QComboBox* m_menu;
};

// A track bar from low to high.
class TCtrlerSlider : public TValueCtrler<int32_t> {
  public:
    TCtrlerSlider(QSlider* slider, int32_t id, QString name, int32_t initial, int32_t low,
                  int32_t high);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QSlider* m_slider;
};

// Spin buttons beside a number from low to high; typing cannot leave the range.
class TCtrlerUpDown : public TValueCtrler<int32_t> {
  public:
    TCtrlerUpDown(QSpinBox* spin, int32_t id, QString name, int32_t initial, int32_t low,
                  int32_t high);
    void fill() override;
    bool read() override;
    QWidget* widget() const override;

  private:
    QSpinBox* m_spin;
};

// A button that shows a colour and opens the colour chooser. The value is the colour
// chosen; cancelling the chooser keeps the previous one.
class TCtrlerColor : public TValueCtrler<QColor> {
  public:
    // Asks the user for a colour, starting at the current one; invalid: cancelled.
    using Chooser = std::function<QColor(const QColor& current, QWidget* parent)>;
    TCtrlerColor(QPushButton* button, int32_t id, QString name, QColor initial = {});
    void fill() override;
    bool read() override { return true; }
    QWidget* widget() const override;
    // The chooser every colour control uses (empty: the system's colour dialog; tests
    // put their own).
    static void setChooser(Chooser chooser);
    // What a click does: ask, and show the colour chosen.
    void choose();
    // Takes the colour as if the user had chosen it (a Reset button).
    void choose(const QColor& colour);

  private:
    void showColor(const QColor& c);
    QPushButton* m_button;
};

// A push button that runs an action at once.
class TCtrlerButton : public TCtrler {
  public:
    TCtrlerButton(QPushButton* button, int32_t id, std::function<void()> action = {});
    void fill() override {}
    QWidget* widget() const override;
    bool labelled() const override { return false; }
    void setAction(std::function<void()> action);

  private:
    QPushButton* m_button;
    std::function<void()> m_action;
};

// A picture.
class TCtrlerBmp : public TCtrler {
  public:
    TCtrlerBmp(QLabel* label, int32_t id, QPixmap pixmap);
    void fill() override;
    QWidget* widget() const override;
    bool labelled() const override { return false; }

  private:
    QLabel* m_label;
    QPixmap m_pixmap;
};

// A horizontal line between groups of controls.
class TCtrlerSeparator : public TCtrler {
  public:
    TCtrlerSeparator(QWidget* line, int32_t id);
    void fill() override {}
    QWidget* widget() const override;
    bool labelled() const override { return false; }

  private:
    QWidget* m_line;
};

// The base of composite controls: several widgets in one box that together show one
// number. The subclass builds its widgets into box().
class TCtrlerCtrl : public TValueCtrler<int32_t> {
  public:
    TCtrlerCtrl(int32_t id, QString name, int32_t initial);
    QWidget* widget() const override;
    bool labelled() const override { return false; }

  protected:
    QWidget* box() const { return m_box; }

  private:
    QWidget* m_box;
};

// A labelled slider: a text line (prefix, value, optional note name in brackets,
// suffix), a track bar and the buttons "<" and ">" that step by one. Every change the
// user makes is the value at once and goes to onChange (immediate actions); setValue()
// moves it from the program without calling onChange.
class TSliderParam : public TCtrlerCtrl {
  public:
    struct Form {
        QString prefix{};
        QString suffix{};
        int32_t low = 0;
        int32_t high = 127;
        bool noteName = false; // show " (C3)" after the value
    };
    TSliderParam(int32_t id, Form form, int32_t initial = 0);
    void fill() override;
    bool read() override { return true; }
    void setValue(int32_t v);
    // The text line as shown.
    QString text() const;
    QSlider* slider() const { return m_slider; }
    std::function<void(int32_t)> onChange;

  private:
    void userSet(int32_t v);
    void show(int32_t v);
    Form m_form;
    QLabel* m_text;
    QSlider* m_slider;
};
