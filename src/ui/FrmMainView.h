#pragma once

#include "builder/FormView.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTableView;
class QWidget;

namespace tw {

/// The builder's view of the real main window, over its widgets found by name.
class FrmMainView : public FormView {
public:
    explicit FrmMainView(QWidget* window);

    QString text(Box box) const override;
    void setText(Box box, const QString& text) override;
    void selectOption(int optionNumber) override;
    bool isOptionSelected(int optionNumber) const override;
    QString projectText() const override;
    void setProjectText(const QString& text) override;
    Variant projectValue() const override;
    QString projectSelectionValue(int alreadyTyped) const override;
    void setProjectSelectionValue(const QString& name, int typedLength) override;
    void showRecordList() override;
    void setFocus(FocusTarget target) override;
    void sendTab() override;

    QWidget* boxWidget(Box box) const;
    QRadioButton* option(int optionNumber) const;
    QComboBox* projectBox() const { return m_project; }

private:
    QWidget* m_window;
    QLineEdit* m_lines[7] = {};
    QPlainTextEdit* m_message = nullptr;
    QComboBox* m_project = nullptr;
    QRadioButton* m_options[kOptionCount + 1] = {};
    QTableView* m_grid1 = nullptr;
    QTableView* m_grid2 = nullptr;
};

/// The object name of a box, as the window names its widget.
const char* boxName(Box box);

} // namespace tw
