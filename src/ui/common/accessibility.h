#pragma once
// What screen readers learn of the program's own controls (Qt's
// accessibility, which speaks AT-SPI on Linux). Qt's controls describe
// themselves; a ClickableLabel that acts when pressed (a folder label, a
// flag, a picture cell) is described here: as a button or as a check box,
// with a name (and a description) asked for whenever a reader asks, and the
// action a reader can trigger.

#include <QString>
#include <functional>

class QWidget;

namespace tovrex {

class ClickableLabel;

// Installs the description of ClickableLabels; once per program, before the
// first window is built. Safe to call again.
void InstallAccessibility();

// `label` is a button for readers: its name, and what pressing it does.
void DescribeAsButton(ClickableLabel* label, std::function<QString()> name,
                      std::function<QString()> description = {});
// `label` is a check box for readers: its name, its description, and whether
// it is checked now.
void DescribeAsCheckBox(ClickableLabel* label, std::function<QString()> name,
                        std::function<QString()> description, std::function<bool()> checked);

// Tells readers that the name or the checked state of `widget` may have
// changed.
void TellAccessibleChange(QWidget* widget);

// Readers say `text` at once, whatever has the focus: an announcement
// where Qt has them (6.8 on); before that a message box's own alert, which
// Qt sends when the box is shown, does it.
void Announce(QWidget* where, const QString& text);

// A label whose value is read with its heading: "Free: 1234567".
void NameByHeading(QWidget* value, const QString& heading, const QString& text);

}  // namespace tovrex
