#pragma once

#include <QImage>
#include <QPushButton>
#include <QString>

class QLabel;

namespace xianyue::app {

// A round avatar: the user's picture when there is one, else one character on the brand colour.
class AvatarBadge : public QWidget {
    Q_OBJECT

public:
    explicit AvatarBadge(int diameter, QWidget* parent = nullptr);

    void setInitial(const QString& initial);
    QString initial() const { return initial_; }
    // A null image goes back to the initial.
    void setPicture(const QImage& picture);
    bool hasPicture() const { return !picture_.isNull(); }

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int diameter_;
    QString initial_;
    QImage picture_;
};

// The character an avatar shows without a picture: the first of the name, else "弦".
QString avatarInitial(const QString& name);

// The account card at the foot of the side bar: avatar, name and role. Clicking it asks for the
// account menu.
class AccountCard : public QPushButton {
    Q_OBJECT

public:
    explicit AccountCard(QWidget* parent = nullptr);

    void setAccount(const QString& name, const QString& role);
    AvatarBadge* avatar() const { return avatar_; }
    QString nameText() const;
    QString roleText() const;

private:
    AvatarBadge* avatar_;
    QLabel* name_;
    QLabel* role_;
};

}  // namespace xianyue::app
