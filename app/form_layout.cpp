/*
 * Builds the description of every control on the main window: its name, kind, text, rectangle and,
 * where they apply, alignment, input limit and starting state. Placement and creation order are
 * kept apart. One function describes the controls and files them in a map by name, another lists
 * the names in creation order, and formDescription() joins the two by looking up each name. The
 * name is the only link, so a control that is added, renamed or removed must be changed in both.
 */
#include "app/form_layout.h"

#include <cstdio>
#include <map>

#include "platform/controls.h"
#include "platform/initial_controls.h"

namespace {

constexpr Qt::Alignment kCentred = Qt::AlignHCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight;

// printf-style formatting of a short text (g++ 12 warns falsely on some string sums).
std::string format(const char* pattern, int n)
{
    // Holds 31 characters and the terminator; snprintf cuts off anything longer instead of
    // overrunning. The pattern must take exactly one int.
    char text[32];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

ControlDescription label(std::string name, std::string text, int x, int y, int w, int h,
                         Qt::Alignment alignment = Qt::AlignLeft)
{
    return {std::move(name), ControlKind::Label, std::move(text), x, y, w, h, alignment};
}

// An edit box with the text the window starts with.
ControlDescription edit(std::string name, int x, int y, int w, int h, int limit, bool digitsOnly = false)
{
    // Looked up before the return, which moves the name away.
    std::string text = initialEditTexts().at(name);
    return {std::move(name), ControlKind::EditBox, std::move(text), x, y, w, h, Qt::AlignLeft,
            limit, digitsOnly};
}

// The members after the height, such as alignment and limit, keep their defaults.
ControlDescription button(std::string name, ControlKind kind, std::string text, int x, int y,
                          int w, int h)
{
    return {std::move(name), kind, std::move(text), x, y, w, h};
}

// An option button or a check box in the state the window starts with.
ControlDescription checkable(std::string name, ControlKind kind, std::string text, int x, int y,
                             int w, int h)
{
    ControlDescription d = button(std::move(name), kind, std::move(text), x, y, w, h);
    // The parameter has been moved from by now, so the lookup uses the name stored in the
    // description.
    d.checkState = initialCheckStates().at(d.name);
    return d;
}

// The controls by name, as the form describes them.
std::map<std::string, ControlDescription> describedControls()
{
    // The sequence of these entries has no effect, because they end up in a map sorted by name. A
    // caption of several lines is one label per line, each with its own name: TEXT04, TEXT04B and
    // TEXT04C stand 14 apart at 106, 120 and 134.
    std::vector<ControlDescription> all = {
        // Section 1, fixed controls.
        label("TEXT01", "1. Definition of Polynomial  f (x)", 8, 10, 192, 18),
        button("GROUP1", ControlKind::GroupBox, "", 8, 28, 306, 30),
        checkable("RADIO1", ControlKind::OptionButton, "by Coefficients", 14, 34, 120, 22),
        checkable("RADIO2", ControlKind::OptionButton, "by Roots of  f (x) = 0", 158, 34, 148, 22),
        label("TEXT66", "Coefficient of Highest-order", 182, 66, 174, 16, kCentred),
        edit("EDITCHO", 358, 74, 76, 18, 10),
        label("TEXT66B", "(real number)", 226, 82, 84, 16, kCentred),
        label("TEXT02", "Order", 14, 82, 38, 14, kCentred),
        label("TEXT02B", "of x", 20, 96, 28, 16, kCentred),
        label("TEXT03", "Coefficient", 56, 82, 80, 14, kCentred),
        label("TEXT03B", "(real number)", 54, 96, 84, 16, kCentred),
        label("TEXT04", "No. ", 156, 106, 28, 14, kCentred),
        label("TEXT04B", "of", 154, 120, 28, 14, kCentred),
        label("TEXT04C", "root", 154, 134, 28, 14, kCentred),
        label("TEXT05", "Real root", 188, 106, 82, 14, kCentred),
        label("TEXT05B", "or", 188, 120, 82, 14, kCentred),
        label("TEXT05C", "Real part", 188, 134, 82, 14, kCentred),
        label("TEXT05D", "(real number)", 188, 148, 82, 14, kCentred),
        label("TEXT06", "None or", 290, 106, 78, 14, kCentred),
        label("TEXT06B", "Imaginary", 290, 120, 78, 16, kCentred),
        label("TEXT06C", "part", 290, 134, 78, 16, kCentred),
        label("TEXT06D", "(0 or plus)", 290, 148, 78, 16, kCentred),
        label("TEXT07", "Multiplicity", 378, 106, 98, 16, kCentred),
        label("TEXT07B", "(one pair of", 376, 120, 98, 14, kCentred),
        label("TEXT07C", "conjugate roots", 378, 134, 98, 14, kCentred),
        label("TEXT07D", "is counted as 1)", 378, 148, 98, 14, kCentred),
        // Section 2.
        label("TEXT31", "2. Condition of Search and Plot", 8, 418, 190, 18),
        label("TEXT32", "Range of Search and Plot", 140, 442, 158, 18),
        label("TEXT32B", "Search step", 304, 442, 78, 18),
        label("TEXT32C", "Magnification", 390, 442, 84, 18),
        label("TEXT33", "x  Real part", 18, 466, 102, 18),
        edit("EDITXRMIN", 140, 466, 60, 18, 8),
        label("TEXT36", "---", 208, 468, 24, 18),
        edit("EDITXRMAX", 236, 466, 60, 18, 8),
        edit("EDITXRSTEP", 310, 466, 60, 18, 8),
        label("TEXT37", "1 (fix)", 402, 468, 40, 18),
        label("TEXT34", "x  Imaginary part", 18, 490, 104, 18),
        label("TEXT38", "0", 164, 492, 14, 18),
        label("TEXT39", "---", 182, 492, 24, 18),
        label("TEXT40", "+/-", 212, 492, 24, 18),
        edit("EDITXIMAX", 236, 490, 60, 18, 8),
        edit("EDITXISTEP", 310, 490, 60, 18, 8),
        label("TEXT41", "1 (fix)", 402, 492, 40, 18),
        label("TEXT35", "f (x)  Real part", 18, 514, 102, 18),
        edit("EDITFXMIN", 140, 514, 60, 18, 8),
        label("TEXT42", "---", 208, 516, 24, 18),
        edit("EDITFXMAX", 236, 514, 60, 18, 8),
        edit("EDITFXSTEP", 310, 514, 60, 18, 8),
        edit("EDITFXMAG", 386, 514, 82, 18, 10),
        // Section 3 and the push buttons.
        label("TEXT43", "3. File Output of Result", 8, 546, 146, 18),
        checkable("CHECK1", ControlKind::CheckBox, "Image (bmp)", 16, 572, 96, 22),
        checkable("CHECK2", ControlKind::CheckBox, "Numerical (csv)", 124, 572, 120, 22),
        button("BUTTON3", ControlKind::PushButton, "Input of Followings by Dialogbox", 258, 572, 204, 22),
        label("TEXT44", "Drive and Dir. (ex. D:\\graph\\)", 18, 600, 184, 18),
        edit("EDITDD", 204, 598, 260, 18, 256),
        label("TEXT45", "File name (without extension)", 18, 624, 184, 18),
        edit("EDITFN", 204, 622, 260, 18, 256),
        button("BUTTON4", ControlKind::PushButton, "File Input of Def. etc.", 16, 656, 140, 30),
        button("BUTTON1", ControlKind::PushButton, "Clear and Exec", 180, 656, 134, 30),
        button("BUTTON2", ControlKind::PushButton, "Exec without Clear", 328, 656, 134, 30),
    };

    // TEXT08: 27 bars that the narrow box wraps into a dotted vertical line.
    std::string bars = "|";
    // Starts at 1 because the first bar is already there; 26 more make 27. The spaces between them
    // are where the text can wrap.
    for (int i = 1; i < 27; ++i)
        bars += " |";
    // Stands in the gap between the coefficient boxes, which end at x = 132, and the root numbers,
    // which begin at 154.
    all.push_back(label("TEXT08", bars, 144, 30, 6, 376));

    // Section 1, regular rows.
    for (int i = 0; i <= 10; ++i) {
        // TEXT10 to TEXT20, for the powers 0 to 10. Each label sits 2 below the top of its box:
        // for i = 3 the label is at 196 and the box at 194.
        all.push_back(label(format("TEXT%d", 10 + i), format("%2d", i), 26, 124 + 24 * i, 16, 18, kRight));
        all.push_back(edit(controlName("EDITC", i), 56, 122 + 24 * i, 76, 18, 10));
    }
    // Root rows keep the 24 spacing of the coefficient rows and line up with them one row later:
    // root 1 has its boxes at 146 + 24 = 170, as coefficient 2 has at 122 + 48.
    for (int k = 1; k <= 10; ++k) {
        const int y = 24 * k;
        // The leading space makes " (1)" as many characters as "(10)". These labels are TEXT21 to
        // TEXT30, following on from the coefficient labels.
        all.push_back(label(format("TEXT%d", 20 + k), k < 10 ? format(" (%d)", k) : "(10)", 154,
                            148 + y, 26, 18, kRight));
        all.push_back(edit(controlName("EDITR", k), 192, 146 + y, 76, 18, 10));
        all.push_back(label(format("TEXT%d", 45 + k), "+/-", 270, 148 + y, 24, 18));
        all.push_back(edit(controlName("EDITI", k), 294, 146 + y, 76, 18, 10));
        all.push_back(label(format("TEXT%d", 55 + k), "i", 372, 148 + y, 10, 18));
        // The multiplicity boxes are the only ones that take digits only.
        all.push_back(edit(controlName("EDITM", k), 402, 146 + y, 46, 18, 4, true));
    }

    std::map<std::string, ControlDescription> byName;
    // The key is copied before the description is moved, since a pair builds its first member
    // first. If a name came twice, the map would keep the earlier entry.
    for (ControlDescription& d : all)
        byName.emplace(d.name, std::move(d));
    return byName;
}

// The names in the order the controls are created (and so the focus order).
std::vector<std::string> creationOrder()
{
    std::vector<std::string> names = {"RADIO1", "RADIO2", "GROUP1"};
    // Both bounds are included. Names made by controlName() must be made by it here too, with the
    // same prefix and number, or the lookup in formDescription() fails.
    auto add = [&names](const std::string& prefix, int from, int to, bool twoDigit) {
        for (int n = from; n <= to; ++n)
            names.push_back(twoDigit ? controlName(prefix.c_str(), n) : prefix + format("%d", n));
    };
    // The zero is part of the prefix, which works for one digit only; from 10 on the prefix is
    // plain "TEXT".
    add("TEXT0", 1, 8, false);
    add("TEXT", 10, 30, false);
    add("EDITC", 0, 10, true);
    // Listing the real parts, then the imaginary parts, then the multiplicities makes the focus go
    // down each column, not across a row.
    add("EDITR", 1, 10, true);
    add("EDITI", 1, 10, true);
    add("EDITM", 1, 10, true);
    add("TEXT", 31, 38, false);
    // The range boxes also go by column: the minima, the maxima, then the steps.
    for (const char* name : {"EDITXRMIN", "EDITFXMIN", "TEXT39", "TEXT41", "TEXT42", "EDITXRMAX",
                             "EDITXIMAX", "EDITFXMAX", "EDITXRSTEP", "EDITXISTEP", "EDITFXSTEP",
                             "EDITFXMAG", "TEXT43", "TEXT44", "TEXT45", "EDITDD", "EDITFN",
                             "BUTTON1", "BUTTON2", "BUTTON3"})
        names.push_back(name);
    add("TEXT", 46, 55, false);
    names.push_back("CHECK1");
    names.push_back("CHECK2");
    add("TEXT", 56, 65, false);
    // EDITCHO comes this late although it stands near the top of the window, so the focus reaches
    // it after the check boxes and just before BUTTON4.
    for (const char* name : {"EDITCHO", "TEXT66", "BUTTON4", "TEXT02B", "TEXT03B", "TEXT66B",
                             "TEXT04B", "TEXT04C", "TEXT05B", "TEXT05C", "TEXT05D", "TEXT06B",
                             "TEXT06C", "TEXT06D", "TEXT07B", "TEXT07C", "TEXT07D", "TEXT32B",
                             "TEXT32C", "TEXT40"})
        names.push_back(name);
    return names;
}

}  // namespace

std::vector<ControlDescription> formDescription()
{
    std::map<std::string, ControlDescription> byName = describedControls();
    std::vector<ControlDescription> ordered;
    // A listed name without a description makes at() throw std::out_of_range, while a described
    // control missing from the list is left out silently. A name listed twice would give two
    // controls.
    for (const std::string& name : creationOrder())
        ordered.push_back(byName.at(name));
    return ordered;
}
