#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QWidget>

#include <chrono>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::finance::setup {

inline constexpr QStringView kSensitiveAccessKind = u"merchant-sensitive-access";
inline constexpr QStringView kSensitiveAccessRequestTopic = u"merchant-sensitive-access:request";
inline constexpr QStringView kSensitiveAccessResultTopic = u"merchant-sensitive-access:result";
inline constexpr std::chrono::milliseconds kSensitiveAccessTimeLimit{30'000};

// The second confirmation of a sensitive access in its own window: the login password and the
// reason go to the main window's onboarding page, which performs the access. The payload names
// the application, the purpose and the file; it never carries a secret. The password is cleared
// as soon as it is sent and when the window closes.
class MerchantSensitiveAccessWindowView : public QWidget {
    Q_OBJECT

public:
    MerchantSensitiveAccessWindowView(core::WindowContext& context, const QJsonValue& payload,
                                      QWidget* parent = nullptr);
    ~MerchantSensitiveAccessWindowView() override;

    QLineEdit* passwordEdit() const { return m_password; }
    QPlainTextEdit* reasonEdit() const { return m_reason; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString applicationId() const { return m_applicationId; }

    void submit();

private:
    QCoro::Task<void> send(QString password, QString reason);

    core::WindowContext& m_context;
    QString m_applicationId;
    QString m_purpose;
    QString m_fileId;
    QLineEdit* m_password = nullptr;
    QPlainTextEdit* m_reason = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};

void registerSensitiveAccessWindow();

}  // namespace xianyue::finance::setup
