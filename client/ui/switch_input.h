#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace xianyue::ui {

// An on/off switch with an optional text beside it that follows the state (e.g. "启用"/"停用").
class SwitchInput : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchInput(QWidget* parent = nullptr);

    void setStateTexts(const QString& onText, const QString& offText);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QString currentText() const;
    QString m_onText;
    QString m_offText;
    qreal m_position = 0;  // 0 off … 1 on, animated
    QVariantAnimation m_slide;
};

}  // namespace xianyue::ui
