/*
 * Declares the enterprise settings page widget, in which one EnterpriseInfo record backs both
 * tabs. load and save are coroutines that report their results through loaded and saved. The
 * accessors expose the inner widgets and the current record without changing them.
 */
#pragma once

#include "client/enterprise/enterprise_info.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class TextArea;
class ValueTabs;
}  // namespace xianyue::ui

namespace xianyue::enterprise {

class ReceiptPreview;
class ReceiptSettingsEditor;

// "企业设置": the enterprise's master data and logo ("基本信息") and the receipt print settings
// with a live preview ("小票打印设置"). Both tabs save the whole record; without
// `settings.update` everything is read-only.
class EnterpriseSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit EnterpriseSettingsView(core::WindowContext& context, QWidget* parent = nullptr);

    // Replaces m_info with the server's record and refills both tabs, so unsaved edits are lost;
    // loaded reports whether this succeeded.
    QCoro::Task<void> load();
    // Validates the form and then sends the whole record. saved is emitted only once a request has
    // actually been made.
    QCoro::Task<void> save();
    // Takes a chosen logo file's bytes (the chooser's result).
    void chooseLogo(const QByteArray& bytes);

    // The record as currently edited, including edits that have not been saved.
    const EnterpriseInfo& form() const { return m_info; }
    QString activeTab() const;
    ui::ValueTabs* tabBar() const { return m_tabs; }
    QLineEdit* nameInput() const { return m_name; }
    QLineEdit* emailInput() const { return m_email; }
    QPushButton* saveButton() const { return m_saveBasic; }
    QPushButton* saveReceiptButton() const { return m_saveReceipt; }
    QPushButton* logoButton() const { return m_logoButton; }
    ReceiptSettingsEditor* receiptEditor() const { return m_editor; }
    ReceiptPreview* preview() const { return m_preview; }

Q_SIGNALS:
    void loaded(bool success);
    void saved(bool success);

private:
    QWidget* buildBasicTab();
    QWidget* buildReceiptTab();
    void showForm();
    void readBasicForm();
    void refreshPreview();
    void refreshLogo();
    void pickLogoFile();
    bool mayUpdate() const;

    core::WindowContext& m_context;
    // The one record that both tabs read and write. showForm fills the widgets from it, and the
    // widgets write back into it as they are edited.
    EnterpriseInfo m_info;
    // Set for the length of a save request; a save started while it is set returns at once.
    bool m_saving = false;

    ui::ValueTabs* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_shortName = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_address = nullptr;
    ui::TextArea* m_description = nullptr;
    QLabel* m_logo = nullptr;
    QPushButton* m_logoButton = nullptr;
    QPushButton* m_resetBasic = nullptr;
    QPushButton* m_saveBasic = nullptr;
    ReceiptSettingsEditor* m_editor = nullptr;
    ReceiptPreview* m_preview = nullptr;
    QLabel* m_previewHeading = nullptr;
    QPushButton* m_resetReceipt = nullptr;
    QPushButton* m_saveReceipt = nullptr;
};

}  // namespace xianyue::enterprise
