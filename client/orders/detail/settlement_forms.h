#pragma once

// The two small forms of the settlement: the finance exception's explanation and the revision
// (reason and remark). Each is one widget that an in-window dialog or a dialog window hosts.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace xianyue::ui {
class TextArea;
}

namespace xianyue::orders::detail {

// "请填写“{name}”的财务例外处理说明..." with a text box, "确认例外" and "取消".
class SettlementExceptionForm : public QWidget {
    Q_OBJECT

public:
    SettlementExceptionForm(const QString& itemName, const QString& earlierReason,
                            QWidget* parent = nullptr);

    ui::TextArea* reasonInput() const { return m_reason; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }

Q_SIGNALS:
    // The trimmed, non-blank explanation.
    void confirmed(const QString& reason);
    void cancelled();

private:
    void confirm();

    ui::TextArea* m_reason;
    QLabel* m_error;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

// "修订原因" (required, at most 200 characters, with a counter) and "补充说明" (at most 500).
class SettlementRevisionForm : public QWidget {
    Q_OBJECT

public:
    // `remarkRows` 3 in the page, 4 in the revision window; `withClose` adds "关闭".
    explicit SettlementRevisionForm(int remarkRows, bool withClose = false,
                                    QWidget* parent = nullptr);

    QLineEdit* reasonInput() const { return m_reason; }
    ui::TextArea* remarkInput() const { return m_remark; }
    QLabel* counter() const { return m_counter; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }
    void setBusy(bool busy);
    void clearInputs();

    static constexpr int kReasonLimit = 200;
    static constexpr int kRemarkLimit = 500;

Q_SIGNALS:
    // The reason (not blank) and the remark, both trimmed.
    void submitted(const QString& reason, const QString& remark);
    // Submitting with a blank reason.
    void refused(const QString& message);
    void cancelled();

private:
    void submit();
    void limitRemark();

    QLineEdit* m_reason;
    QLabel* m_counter;
    ui::TextArea* m_remark;
    QPushButton* m_submit;
    QPushButton* m_cancel;
    QPushButton* m_close = nullptr;
};

}  // namespace xianyue::orders::detail
