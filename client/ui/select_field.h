#pragma once

#include <QFrame>
#include <QWidget>

#include "client/ui/select_option.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace xianyue::ui {

// The closed face of the kit's own selects (multi-select, remote select): the chosen text or
// tags, a placeholder, a chevron. It takes focus and opens on click, Space, Enter or Down, and on
// a screen reader's press (see activation.h).
class SelectField : public QWidget {
    Q_OBJECT
public:
    explicit SelectField(QWidget* parent = nullptr);

    void setPlaceholder(const QString& text);
    QString placeholder() const;
    // Shows one chosen text (single choice); empty shows the placeholder.
    void setText(const QString& text);
    // Shows chosen options as tags; collapsed shows the first and "+N".
    void setTags(const QList<SelectOption>& chosen, bool collapsed);
    void setOpen(bool open);
    // The labels shown, for tests and the accessible description.
    QString shownText() const;
    // Opens the options, as a click, Space, Return or a screen reader's press does; nothing
    // while disabled.
    void requestOpen();

Q_SIGNALS:
    void openRequested();
    void tagRemoved(const QString& value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void clearTags();

    QHBoxLayout* m_tagLayout;
    QLabel* m_text;
    QLabel* m_placeholder;
    QLabel* m_chevron;
    QList<QWidget*> m_tags;
    QString m_shown;
};

// The drop-down of the kit's own selects: an optional search line, the option list (check boxes
// for multiple choice), a text when there is nothing to show, and an optional footer.
class OptionPopup : public QFrame {
    Q_OBJECT
public:
    explicit OptionPopup(QWidget* owner);

    QLineEdit* searchLine() const { return m_search; }
    QListWidget* list() const { return m_list; }
    void setSearchVisible(bool visible);
    void setFooter(QWidget* footer);

    void setOptions(const QList<SelectOption>& options, const QStringList& chosen, bool checkable);
    // Shows the text instead of the list (empty text shows the list again).
    void setMessage(const QString& text);
    QString message() const;
    // Hides options whose label does not contain the text; shows emptyText when none is left.
    void filter(const QString& text, const QString& emptyText);

    void popupBelow(QWidget* field);

Q_SIGNALS:
    void optionActivated(const QString& value);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activate(QListWidgetItem* item);

    QLineEdit* m_search;
    QListWidget* m_list;
    bool m_filling = false;
    QLabel* m_message;
    QWidget* m_footer = nullptr;
};

}  // namespace xianyue::ui
