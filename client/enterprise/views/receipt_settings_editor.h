#pragma once

#include "client/enterprise/receipt_settings.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace xianyue::ui {
class SwitchInput;
}

namespace xianyue::enterprise {

// The form of the receipt print settings: layout, device parameters, the sixteen fields and the
// dividers. Rows stay where they are while editing; settings() gives the normalised, sorted
// record the preview and the save use.
class ReceiptSettingsEditor : public QWidget {
    Q_OBJECT

public:
    explicit ReceiptSettingsEditor(QWidget* parent = nullptr);

    void setSettings(const ReceiptSettings& settings);
    ReceiptSettings settings() const;
    void setEditable(bool editable);

    QTableWidget* fieldTable() const { return m_fields; }
    QTableWidget* dividerTable() const { return m_dividers; }
    QPushButton* addDividerButton() const { return m_addDivider; }
    QComboBox* lineWidthInput() const { return m_lineWidth; }
    QLineEdit* titleInput() const { return m_title; }

    // "添加分割线": appends one placed before the footer; the success text to show.
    void addDivider();
    void removeDivider(int index);

Q_SIGNALS:
    void changed();
    void dividerAdded(const QString& message);

private:
    QWidget* buildLayoutSection();
    QWidget* buildDeviceSection();
    QWidget* buildFieldSection();
    QWidget* buildDividerSection();
    void fillFields();
    void fillDividers();
    void readForm();
    void updateDividerButton();

    ReceiptSettings m_settings;
    bool m_editable = true;
    bool m_filling = false;

    QComboBox* m_lineWidth = nullptr;
    QComboBox* m_fontMode = nullptr;
    QComboBox* m_titleAlign = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_titleCounter = nullptr;
    QLineEdit* m_footer = nullptr;
    QLabel* m_footerCounter = nullptr;
    ui::SwitchInput* m_titleBold = nullptr;
    ui::SwitchInput* m_amountBold = nullptr;
    ui::SwitchInput* m_showDivider = nullptr;
    QSpinBox* m_lineSpacing = nullptr;
    QSpinBox* m_leftMargin = nullptr;
    QSpinBox* m_feedLines = nullptr;
    QSpinBox* m_copies = nullptr;
    ui::SwitchInput* m_cutPaper = nullptr;
    QTableWidget* m_fields = nullptr;
    QTableWidget* m_dividers = nullptr;
    QPushButton* m_addDivider = nullptr;
};

}  // namespace xianyue::enterprise
