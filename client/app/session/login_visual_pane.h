#pragma once

#include <QWidget>

namespace xianyue::app {

// The left half of the login screen: the product's logo and names over a deep blue ground, a
// collage of decorative panels sketching what the product does, and its tagline. Nothing in it
// reacts to input.
class LoginVisualPane : public QWidget {
    Q_OBJECT

public:
    explicit LoginVisualPane(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace xianyue::app
