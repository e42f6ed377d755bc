#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

namespace xianyue::app {

// What the enterprise information contributes to the side bar's head.
struct ShellBrand {
    QString logoAddress;  // resolved with the media rule; empty: the program's own logo
    QString shortName;
    QString name;

    // The short name, else the name, else the product name.
    QString displayName() const;
};

// The head of the side bar: the logo, the enterprise (or product) name and the platform line.
class BrandBlock : public QWidget {
    Q_OBJECT

public:
    explicit BrandBlock(QWidget* parent = nullptr);

    void setBrand(const ShellBrand& brand);
    // The enterprise logo once it has arrived; a null image keeps the program's logo.
    void setLogo(const QImage& logo);

    QString titleText() const;
    QString subtitleText() const;

private:
    void showProgramLogo();

    QLabel* logo_;
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace xianyue::app
