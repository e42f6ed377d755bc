#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace xianyue::ui {

// The head of a page: the title, an optional description line under it and an area for action
// buttons on the right.
class DesktopPageHeader : public QWidget {
    Q_OBJECT
public:
    explicit DesktopPageHeader(QWidget* parent = nullptr);
    DesktopPageHeader(const QString& title, const QString& description, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setDescription(const QString& description);
    QString description() const;

    // Adds a button to the action area; variant "primary", "danger", "text" or empty. Its
    // owner acts on clicked(), which a screen reader's press and the keyboard also give (never
    // on pressed(); see activation.h).
    QPushButton* addAction(const QString& text, const QString& variant = QString(),
                           const QString& iconName = QString());
    // Adds any widget (a search box, a menu button) to the action area.
    void addActionWidget(QWidget* widget);

private:
    void keepInReadingOrder(QWidget* added);

    QLabel* m_title;
    QLabel* m_description;
    QHBoxLayout* m_actions;
};

}  // namespace xianyue::ui
