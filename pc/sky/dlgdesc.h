// Dialogs described as data: a table of fields (id, kind, label, limits, choices,
// page and group) that one builder turns into a property sheet with its controls.
//
// Fields of one page follow each other in the table, and so do the fields of one group
// within a page. A field with a page title starts that page; one with a group title
// starts that group, and the fields after it stay in it until the next title. A table
// without page titles gives a one-page dialog without tabs. Numbers without limits leave both
// sides open. Every control starts at its kind's empty value (0, false, "", none
// chosen); the owner sets the starting values by id (TPrpSheet::setInitial) and binds
// the buttons' actions (TPrpSheet::onClick).
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include <QStringList>

#include "sky/prpsheet.h"

enum class DKind : int32_t {
    Text,      // static text (the label is its text)
    Edit,      // a line of text
    Lines,     // several lines of text
    Cnt,       // integer, "%d"
    Real,      // real, "%.7G"
    Value,     // real in the short form
    Boolean,   // check box (the label is its text)
    Switch,    // radio buttons, one per choice
    List,      // list box of the choices
    Menu,      // drop-down list of the choices
    Slider,    // track bar from low to high
    UpDown,    // number with spin buttons from low to high
    Color,     // colour button with the chooser
    Button,    // push button (the label is its text)
    Bmp,       // picture number `picture`
    Separator, // a line
    Param,     // labelled slider (TSliderParam): the label is its prefix
};

struct DField {
    static constexpr double kNoLimit = std::numeric_limits<double>::infinity();

    int32_t id = 0;
    DKind kind = DKind::Text;
    const char* label = "";
    const char* page = "";  // empty: the page of the field before
    const char* group = ""; // empty: the group of the field before (none on a new page)
    double low = -kNoLimit;
    double high = kNoLimit;
    QStringList choices{};
    int32_t picture = 0;
    bool disabled = false;   // shown, not editable
    const char* suffix = ""; // labelled sliders: after the value
    bool noteName = false;   // labelled sliders: the key's name after the value
};

// Builds the sheet of the table: pages, groups, widgets and their controls, filled.
std::unique_ptr<TPrpSheet> buildDialog(const QString& caption, std::span<const DField> fields,
                                       TPrpSheet::DButtons buttons = TPrpSheet::DButtons::OkCancel,
                                       QWidget* parent = nullptr);
