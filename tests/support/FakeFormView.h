#pragma once

#include "builder/FormView.h"

#include <map>
#include <set>

namespace tw::test {

/// A window without widgets: boxes are texts, options a selection per group. Rules are not run;
/// for procedures whose order of steps is tested without the real window.
class FakeFormView : public FormView {
public:
    QString text(Box box) const override {
        const auto it = texts.find(box);
        return it == texts.end() ? QString() : it->second;
    }
    void setText(Box box, const QString& t) override { texts[box] = t; }
    void selectOption(int n) override { selected.insert(n); }
    bool isOptionSelected(int n) const override { return selected.count(n) != 0; }
    QString projectText() const override { return project; }
    void setProjectText(const QString& t) override { project = t; }
    Variant projectValue() const override { return Variant(project); }
    QString projectSelectionValue(int alreadyTyped) const override { return project.mid(alreadyTyped); }
    void setProjectSelectionValue(const QString& name, int) override { project = name; }
    void showRecordList() override {}
    void setFocus(FocusTarget target) override { focus = target; }
    void sendTab() override { ++tabs; }

    std::map<Box, QString> texts;
    std::set<int> selected;
    QString project;
    FocusTarget focus = FocusTarget::txtCustFunctionName;
    int tabs = 0;
};

} // namespace tw::test
