#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace xianyue::core {
class WindowContext;
class SessionStore;
}  // namespace xianyue::core

namespace xianyue::ui {
class PasswordInput;
}

namespace xianyue::app {

// The login screen of the main window: the product's visual pane on the left, the login card on
// the right. Opening it gives the main window its login size and fills in the remembered login;
// a successful login gives the window its main size and reports the user's home route.
class LoginView : public QWidget {
    Q_OBJECT

public:
    explicit LoginView(core::WindowContext& context, QWidget* parent = nullptr);
    ~LoginView() override;

    QLineEdit* accountInput() const;
    ui::PasswordInput* passwordInput() const { return password_; }
    QCheckBox* rememberCheckBox() const { return remember_; }
    QPushButton* submitButton() const { return submit_; }
    QToolButton* closeButton() const { return close_; }
    // True while the remembered login loads or a login runs.
    bool isBusy() const { return busy_; }

Q_SIGNALS:
    // The login succeeded and the window has switched to its main size; the window root goes to
    // `homeRoute`.
    void loggedIn(const QString& homeRoute);
    // The remembered login has been filled in (or found missing) and the form is usable.
    void ready();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildCard();
    void applyWindowProfile(const QString& profile);
    void setBusy(bool busy, const QString& buttonText);

    void startSubmit();
    void startRememberedChange(bool remembered);
    QCoro::Task<void> open();
    QCoro::Task<void> submit();
    QCoro::Task<void> changeRemembered(bool remembered);

    core::WindowContext& context_;
    core::SessionStore& session_;
    QToolButton* close_ = nullptr;
    QLineEdit* account_ = nullptr;
    ui::PasswordInput* password_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QPushButton* submit_ = nullptr;
    bool busy_ = false;
};

}  // namespace xianyue::app
