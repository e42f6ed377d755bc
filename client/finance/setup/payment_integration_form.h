#pragma once

#include "client/finance/setup/payment_integration_rules.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace xianyue::ui {
class SwitchInput;
}

namespace xianyue::finance::setup {

// A key or certificate file as the user chose it.
struct PemFile {
    QString fileName;
    QByteArray content;
};
// Asks the user for a key or certificate file; nothing when cancelled or unreadable.
using PemFilePicker = std::function<std::optional<PemFile>(QWidget* parent, const QString& title)>;

// The merchant form: platform, name and mode, the identity, app, serial and terminal fields of
// that platform and mode, the new-order switch with its hint, and the credential set. Secrets
// are password inputs or key files shown as a masked summary; they are dropped with
// clearSecrets() and when the form goes away. Any change draws a new idempotency key, so an
// unchanged resubmission reuses the one before.
class PaymentIntegrationForm : public QWidget {
    Q_OBJECT

public:
    PaymentIntegrationForm(QList<PlatformCapability> platforms,
                           std::optional<ChannelApplication> existing, QWidget* parent = nullptr);
    ~PaymentIntegrationForm() override;

    void setPemFilePicker(PemFilePicker picker) { m_picker = std::move(picker); }

    bool isEditing() const { return m_existing.has_value(); }
    IntegrationDraft draft() const;
    QString idempotencyKey() const { return m_key; }
    bool switchTurnedOnNow() const;

    // Checks the form, asks for the activation confirmation when the switch was turned on now
    // (once per key), then emits submitted(). Warnings show as toasts.
    void submit();
    void clearSecrets();
    void setBusy(bool busy);

    QComboBox* platformSelect() const { return m_platform; }
    QComboBox* modeSelect() const { return m_mode; }
    QLineEdit* nameEdit() const { return m_name; }
    // The input of a field key (identity, app, serial, terminal or a credential that is typed).
    QLineEdit* input(const QString& key) const { return m_inputs.value(key); }
    // The "选择文件" button of a key-file credential.
    QPushButton* fileButton(const QString& key) const { return m_fileButtons.value(key); }
    QLabel* fileSummary(const QString& key) const { return m_fileSummaries.value(key); }
    QLabel* fieldLabel(const QString& key) const { return m_fieldLabels.value(key); }
    ui::SwitchInput* activationSwitch() const { return m_switch; }
    QLabel* activationHintLabel() const { return m_hint; }
    QWidget* credentialSection() const { return m_credentialSection; }
    QWidget* partnerNote() const { return m_partnerNote; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void submitted(const IntegrationDraft& draft, const QString& idempotencyKey);
    void cancelRequested();

private:
    void buildFields();
    void onPlatformChanged();
    void onModeChanged();
    void changed();
    void updateSwitch();
    void chooseFile(const QString& key, const QString& label);
    void askForActivation();
    std::optional<PlatformCapability> platformCapability() const;
    QString platformValue() const;
    QString modeValue() const;

    QList<PlatformCapability> m_platforms;
    std::optional<ChannelApplication> m_existing;
    QComboBox* m_platform = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_nameCounter = nullptr;
    QComboBox* m_mode = nullptr;
    QWidget* m_fieldsHost = nullptr;
    QFormLayout* m_fieldsLayout = nullptr;
    QWidget* m_partnerNote = nullptr;
    QWidget* m_credentialSection = nullptr;
    QLabel* m_credentialNote = nullptr;
    QFormLayout* m_credentialLayout = nullptr;
    ui::SwitchInput* m_switch = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QHash<QString, QLineEdit*> m_inputs;
    QHash<QString, QPushButton*> m_fileButtons;
    QHash<QString, QLabel*> m_fileSummaries;
    QHash<QString, QLabel*> m_fieldLabels;
    QHash<QString, QByteArray> m_pemContents;
    PemFilePicker m_picker;
    QString m_key;
    QString m_confirmedKey;
    bool m_initiallyOn = false;
    bool m_building = false;
};

// "已载入 {file} · {size}": what a loaded key file shows instead of its content.
QString pemSummary(const QString& fileName, qint64 size);

}  // namespace xianyue::finance::setup
