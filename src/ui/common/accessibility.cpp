/*
 * Gives screen readers a role, a name, a description, a checked state and a press action for
 * ClickableLabels. Describe keeps the callbacks in a LabelDescription owned by the label; Qt makes
 * a ClickableLabelAccessible through LabelFactory, and that view runs the callbacks when a reader
 * asks. Whatever the callbacks capture must therefore stay valid as long as the label. Nothing
 * here watches their values: the code that changes a name or a checked state calls
 * TellAccessibleChange afterwards.
 */
#include "ui/common/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <QWidget>

#include "ui/common/clickable_label.h"

namespace tovrex {
namespace {

// What a ClickableLabel is for readers; a child of the label, so that it
// lives as long as the label does.
class LabelDescription final : public QObject {
 public:
  LabelDescription(ClickableLabel* label, QAccessible::Role asRole, std::function<QString()> nameOf,
                   std::function<QString()> descriptionOf, std::function<bool()> checkedOf)
      : QObject(label),
        role(asRole),
        name(std::move(nameOf)),
        description(std::move(descriptionOf)),
        checked(std::move(checkedOf)) {}

  QAccessible::Role role;
  std::function<QString()> name;
  std::function<QString()> description;
  std::function<bool()> checked;  // empty: not a check box
};

LabelDescription* DescriptionOf(const QObject* object) {
  return object == nullptr
             ? nullptr
             : object->findChild<LabelDescription*>(QString(), Qt::FindDirectChildrenOnly);
}

// A ClickableLabel as readers see it. The description is looked up at every
// question: a reader may have asked before the label was described, and Qt
// keeps the first interface it made for a widget.
class ClickableLabelAccessible final : public QAccessibleWidget {
 public:
  explicit ClickableLabelAccessible(ClickableLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText), label_(label) {}

  QAccessible::Role role() const override {
    const LabelDescription* about = DescriptionOf(label_);
    // An undescribed label stays plain text for readers, although it is a ClickableLabel.
    return about != nullptr ? about->role : QAccessible::StaticText;
  }

  QString text(QAccessible::Text t) const override {
    const LabelDescription* about = DescriptionOf(label_);
    switch (t) {
      case QAccessible::Name:
        // A name set on the widget itself wins over the callback; the visible text is the last
        // resort. The callback is tested before the call because calling an empty std::function
        // throws.
        if (!label_->accessibleName().isEmpty()) return label_->accessibleName();
        if (about != nullptr && about->name) return about->name();
        return label_->text();
      case QAccessible::Description:
        if (about != nullptr && about->description) return about->description();
        break;
      default:
        break;
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const LabelDescription* about = DescriptionOf(label_);
    if (about != nullptr && about->checked) {
      // Set for an unchecked box too: this flag tells readers that there is a state at all, and
      // `checked` then says which.
      s.checkable = true;
      s.checked = about->checked();
    }
    return s;
  }

  QStringList actionNames() const override {
    const LabelDescription* about = DescriptionOf(label_);
    QStringList names;
    // The presence of `checked`, not the role, chooses between toggle and press. The label's own
    // action stands ahead of the ones Qt adds.
    if (about != nullptr) names << (about->checked ? toggleAction() : pressAction());
    names += QAccessibleWidget::actionNames();
    return names;
  }
  void doAction(const QString& action) override {
    // Either action name is taken, whichever one actionNames offers. The emitted signal is the one
    // a mouse click sends, so the connected slots do the work; the checked state is not changed
    // here.
    if (DescriptionOf(label_) != nullptr && (action == pressAction() || action == toggleAction())) {
      emit label_->clicked();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  ClickableLabel* label_;
};

QAccessibleInterface* LabelFactory(const QString& className, QObject* object) {
  // Qt asks first with the object's own class name and then with those of its base classes, so a
  // class derived from ClickableLabel matches on a later call.
  if (className == QLatin1String(ClickableLabel::staticMetaObject.className())) {
    if (auto* label = qobject_cast<ClickableLabel*>(object)) {
      return new ClickableLabelAccessible(label);
    }
  }
  // The program's own windows are windows for readers, not plain panes.
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget != nullptr && widget->isWindow() && className.startsWith(QLatin1String("tovrex::"))) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  // Null hands the question back to Qt, which goes on to its other factories and the base classes.
  return nullptr;
}

void Describe(ClickableLabel* label, QAccessible::Role role, std::function<QString()> name,
              std::function<QString()> description, std::function<bool()> checked) {
  // Installed here as well, so a label described before the program's own call still gets its
  // view.
  InstallAccessibility();
  // A reader's view of the label may already hold the description: it is
  // changed in place.
  if (LabelDescription* known = DescriptionOf(label)) {
    known->role = role;
    known->name = std::move(name);
    known->description = std::move(description);
    known->checked = std::move(checked);
    return;
  }
  // The label becomes the parent and deletes the description, so the pointer need not be kept.
  new LabelDescription(label, role, std::move(name), std::move(description), std::move(checked));
}

}  // namespace

// Qt ignores a factory that is already installed, so the call from each Describe adds no second
// entry.
void InstallAccessibility() { QAccessible::installFactory(LabelFactory); }

void DescribeAsButton(ClickableLabel* label, std::function<QString()> name,
                      std::function<QString()> description) {
  // The empty last callback is what makes this a button: state() then reports nothing checkable
  // and actionNames offers a press.
  Describe(label, QAccessible::Button, std::move(name), std::move(description), {});
}

void DescribeAsCheckBox(ClickableLabel* label, std::function<QString()> name,
                        std::function<QString()> description, std::function<bool()> checked) {
  // `checked` must not be empty: the role would still say check box, but without a checkable state
  // or a toggle action.
  Describe(label, QAccessible::CheckBox, std::move(name), std::move(description),
           std::move(checked));
}

void TellAccessibleChange(QWidget* widget) {
  // Only a described label, whose reader's view follows its description.
  if (widget == nullptr || DescriptionOf(widget) == nullptr) return;
  // Sent at each call, since no earlier name is kept to compare with.
  QAccessibleEvent named(widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  if (const LabelDescription* description = DescriptionOf(widget);
      description != nullptr && description->checked) {
    QAccessible::State changed;
    // In a state change event a set bit means "this has changed", not "this is now on"; the
    // current value comes from state().
    changed.checked = true;
    QAccessibleStateChangeEvent checked(widget, changed);
    QAccessible::updateAccessibility(&checked);
  }
}

void Announce(QWidget* where, const QString& text) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  if (where == nullptr || text.isEmpty()) return;
  QAccessibleAnnouncementEvent announcement(where, text);
  // Assertive asks the reader to speak at once instead of waiting for its current speech to end.
  announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
  QAccessible::updateAccessibility(&announcement);
#else
  (void)where;
  (void)text;
#endif
}

void NameByHeading(QWidget* value, const QString& heading, const QString& text) {
  if (value == nullptr) return;
  const QString shown = text.trimmed();
  // Heading "Total " with text " 512 " gives "Total: 512"; a blank text gives "Total", without a
  // colon left hanging.
  const QString name =
      shown.isEmpty() ? heading.trimmed() : heading.trimmed() + QStringLiteral(": ") + shown;
  // Setting a name notifies readers, so a value refreshed without a change is left alone.
  if (value->accessibleName() != name) value->setAccessibleName(name);
}

}  // namespace tovrex
