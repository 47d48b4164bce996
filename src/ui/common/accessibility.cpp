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
  LabelDescription(ClickableLabel* label, QAccessible::Role role, std::function<QString()> name,
                   std::function<QString()> description, std::function<bool()> checked)
      : QObject(label),
        role(role),
        name(std::move(name)),
        description(std::move(description)),
        checked(std::move(checked)) {}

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

class ClickableLabelAccessible final : public QAccessibleWidget {
 public:
  ClickableLabelAccessible(ClickableLabel* label, const LabelDescription& description)
      : QAccessibleWidget(label, description.role), label_(label), description_(description) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        if (description_.name) return description_.name();
        return label_->text();
      case QAccessible::Description:
        if (description_.description) return description_.description();
        break;
      default:
        break;
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (description_.checked) {
      s.checkable = true;
      s.checked = description_.checked();
    }
    return s;
  }

  QStringList actionNames() const override {
    QStringList names{description_.checked ? toggleAction() : pressAction()};
    names += QAccessibleWidget::actionNames();
    return names;
  }
  void doAction(const QString& action) override {
    if (action == pressAction() || action == toggleAction()) {
      emit label_->clicked();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  ClickableLabel* label_;
  const LabelDescription& description_;
};

QAccessibleInterface* LabelFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(ClickableLabel::staticMetaObject.className())) return nullptr;
  auto* label = qobject_cast<ClickableLabel*>(object);
  const LabelDescription* description = DescriptionOf(label);
  if (description == nullptr) return nullptr;  // a plain label for readers
  return new ClickableLabelAccessible(label, *description);
}

void Describe(ClickableLabel* label, QAccessible::Role role, std::function<QString()> name,
              std::function<QString()> description, std::function<bool()> checked) {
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
  new LabelDescription(label, role, std::move(name), std::move(description), std::move(checked));
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(LabelFactory); }

void DescribeAsButton(ClickableLabel* label, std::function<QString()> name,
                      std::function<QString()> description) {
  Describe(label, QAccessible::Button, std::move(name), std::move(description), {});
}

void DescribeAsCheckBox(ClickableLabel* label, std::function<QString()> name,
                        std::function<QString()> description, std::function<bool()> checked) {
  Describe(label, QAccessible::CheckBox, std::move(name), std::move(description),
           std::move(checked));
}

void TellAccessibleChange(QWidget* widget) {
  if (widget == nullptr || !QAccessible::isActive()) return;
  QAccessibleEvent named(widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  if (const LabelDescription* description = DescriptionOf(widget);
      description != nullptr && description->checked) {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent checked(widget, changed);
    QAccessible::updateAccessibility(&checked);
  }
}

void NameByHeading(QWidget* value, const QString& heading, const QString& text) {
  if (value == nullptr) return;
  const QString shown = text.trimmed();
  const QString name =
      shown.isEmpty() ? heading.trimmed() : heading.trimmed() + QStringLiteral(": ") + shown;
  if (value->accessibleName() != name) value->setAccessibleName(name);
}

}  // namespace tovrex
