#pragma once

#include <QDialog>

namespace tw {

class CentredPlacement;

/// The About box: shown modal over the main window, centred on the screen, closed by OK.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    /// store: the store in use, as it may be shown.
    explicit FrmAbout(QWidget* parent, const QString& store = QString());

protected:
    void showEvent(QShowEvent* event) override;

private:
    CentredPlacement* m_placement;
    bool m_loaded = false;
};

} // namespace tw
