#pragma once

#include <QLineEdit>

#include "client/ui/debounced_text.h"

namespace xianyue::ui {

// The search box of list pages: a search icon, a clear button, and a debounced keyword
// (250 ms after the last keystroke, at once when emptied or on Enter).
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(QWidget* parent = nullptr);

    void setDelay(int milliseconds) { m_debounced.setDelay(milliseconds); }
    // The keyword the page filters by (trimmed).
    QString keyword() const { return m_debounced.value().trimmed(); }
    // Sets the text and the keyword at once, without a search (e.g. "重置").
    void setKeywordSilently(const QString& text);

Q_SIGNALS:
    void keywordChanged(const QString& keyword);

private:
    DebouncedText m_debounced;
    bool m_silent = false;
    QString m_lastKeyword;
};

}  // namespace xianyue::ui
