// The one builder of dialogs from their field tables.
#include "sky/dlgdesc.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "sky/pictures.h"

namespace {

// Numbers start at 0, or at the limit nearest to it when 0 lies outside, so that a
// field the owner does not set is valid.
double startOf(const DField& f) {
    // With low 20 and high 100 this gives 20; with low -infinity and high -5 it gives -5; with no
    // limits it gives 0.
    return std::clamp(0.0, f.low, f.high);
}

int32_t intLimit(double limit) {
    // Infinite means open (INT_MIN); a finite limit is truncated toward zero, so 2.7 becomes 2.
    return std::isinf(limit) ? TCtrlerCnt::kOpen : static_cast<int32_t>(limit);
}

float realLimit(double limit) {
    // Maps ±infinity to ±kOpen, which TCtrlerReal::read() treats as open on either side.
    if (std::isinf(limit)) return limit < 0 ? -TCtrlerReal::kOpen : TCtrlerReal::kOpen;
    return static_cast<float>(limit);
}

// Ranges of track bars and spin buttons: the field's limits, 0 ... 100 when open.
int32_t boundedLow(const DField& f) {
    // An open side falls back to 0 or 100, so a field limited only below to 10 gives the range
    // 10..100.
    return std::isinf(f.low) ? 0 : static_cast<int32_t>(f.low);
}
int32_t boundedHigh(const DField& f) {
    return std::isinf(f.high) ? 100 : static_cast<int32_t>(f.high);
}

std::unique_ptr<TCtrler> switchOf(const DField& f, const QString& label) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    std::vector<QRadioButton*> buttons;
    for (const QString& choice : f.choices) {
        buttons.push_back(new QRadioButton(choice));
        row->addWidget(buttons.back());
    }
    // The stretch keeps the buttons packed to the left.
    row->addStretch(1);
    // Starts at -1, so no button is chosen until the owner sets one.
    return std::make_unique<TCtrlerSwitch>(box, std::move(buttons), f.id, label, -1);
}

std::unique_ptr<TCtrler> ctrlerOf(const DField& f) {
    const QString label = QString::fromUtf8(f.label);
    switch (f.kind) {
    case DKind::Text:
        // The label text becomes the static text, and the control's name stays empty.
        return std::make_unique<TCtrlerText>(new QLabel, f.id, label);
    case DKind::Edit:
        return std::make_unique<TCtrlerEdit>(new QLineEdit, f.id, label);
    case DKind::Lines: {
        auto* edit = new QPlainTextEdit;
        // Tab moves focus instead of typing a tab. The height fits four lines plus 10 pixels.
        edit->setTabChangesFocus(true);
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 4 + 10);
        return std::make_unique<TCtrlerEdit>(edit, f.id, label);
    }
    case DKind::Cnt:
        return std::make_unique<TCtrlerCnt>(new QLineEdit, f.id, label,
                                            static_cast<int32_t>(startOf(f)), intLimit(f.low),
                                            intLimit(f.high));
    case DKind::Real:
        return std::make_unique<TCtrlerReal>(new QLineEdit, f.id, label,
                                             static_cast<float>(startOf(f)), realLimit(f.low),
                                             realLimit(f.high));
    case DKind::Value:
        return std::make_unique<TCtrlerValue>(new QLineEdit, f.id, label,
                                              static_cast<float>(startOf(f)), realLimit(f.low),
                                              realLimit(f.high));
    case DKind::Boolean:
        return std::make_unique<TCtrlerBoolean>(new QCheckBox(label), f.id, label);
    case DKind::Switch:
        return switchOf(f, label);
    case DKind::List: {
        auto* list = new QListWidget;
        list->addItems(f.choices);
        // As high as its entries, up to eight lines; more scroll.
        const int rows = std::clamp(static_cast<int>(f.choices.size()), 3, 8);
        list->setFixedHeight(list->fontMetrics().lineSpacing() * rows + 2 * list->frameWidth() + 4);
        return std::make_unique<TCtrlerList>(list, f.id, label);
    }
    case DKind::Menu: {
        auto* menu = new QComboBox;
        menu->addItems(f.choices);
        return std::make_unique<TCtrlerMenu>(menu, f.id, label);
    }
    case DKind::Slider:
        return std::make_unique<TCtrlerSlider>(new QSlider(Qt::Horizontal), f.id, label,
                                               boundedLow(f), boundedLow(f), boundedHigh(f));
    case DKind::UpDown:
        return std::make_unique<TCtrlerUpDown>(new QSpinBox, f.id, label, boundedLow(f),
                                               boundedLow(f), boundedHigh(f));
    case DKind::Color:
        // The colour starts invalid, so the button first shows an empty frame.
        return std::make_unique<TCtrlerColor>(new QPushButton, f.id, label);
    case DKind::Button:
        // No action is bound here, and the control's name comes from the button's text.
        return std::make_unique<TCtrlerButton>(new QPushButton(label), f.id);
    case DKind::Bmp:
        return std::make_unique<TCtrlerBmp>(new QLabel, f.id, picture(f.picture));
    case DKind::Param:
        return std::make_unique<TSliderParam>(f.id,
                                              TSliderParam::Form{.prefix = label,
                                                                 .suffix = f.suffix,
                                                                 .low = boundedLow(f),
                                                                 .high = boundedHigh(f),
                                                                 .noteName = f.noteName},
                                              boundedLow(f));
    case DKind::Separator: {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return std::make_unique<TCtrlerSeparator>(line, f.id);
    }
    }
    return nullptr;
}

} // namespace

std::unique_ptr<TPrpSheet> buildDialog(const QString& caption, std::span<const DField> fields,
                                       TPrpSheet::DButtons buttons, QWidget* parent) {
    auto sheet = std::make_unique<TPrpSheet>(caption, buttons, parent);
    TPrpPage* page = nullptr;
    QString group;
    for (const DField& f : fields) {
        const QString pageTitle = QString::fromUtf8(f.page);
        // The first field always opens a page, with an empty title when the table has none. An
        // empty title, or the title of the current page, keeps adding to the current page.
        if (!page || (!pageTitle.isEmpty() && pageTitle != page->title)) {
            page = sheet->addPage(pageTitle);
            // A new page starts with no group.
            group.clear();
        }
        // Tests only the first character, so an empty group string keeps the current group.
        if (*f.group) group = QString::fromUtf8(f.group);
        std::unique_ptr<TCtrler> c = ctrlerOf(f);
        // A disabled control is disabled before it is added, so it is never shown enabled.
        if (f.disabled) c->setEnabled(false);
        page->add(std::move(c), group);
    }
    // Fills every control once all are added, so each one shows its initial value before the owner
    // changes any.
    sheet->fillAll();
    return sheet;
}
