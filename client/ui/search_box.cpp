/*
 * Wires a line edit to a DebouncedText. Each edit feeds the debouncer and Enter flushes it. The
 * handler trims each debounced value and emits keywordChanged only when the value differs from the
 * last keyword. setKeywordSilently feeds text through the same path with m_silent raised, so a
 * value reaching the handler then is remembered without a signal.
 */
#include "client/ui/search_box.h"

#include <QAction>

#include "client/ui/icons.h"

namespace xianyue::ui {

SearchBox::SearchBox(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("searchBox"));
    setClearButtonEnabled(true);
    addAction(icon(u"search", QColor(0x8a94a6)), QLineEdit::LeadingPosition);
    setPlaceholderText(QStringLiteral("搜索"));
    setAccessibleName(QStringLiteral("搜索"));
    connect(this, &QLineEdit::textChanged, &m_debounced, &DebouncedText::setSource);
    connect(this, &QLineEdit::returnPressed, &m_debounced, &DebouncedText::flush);
    connect(&m_debounced, &DebouncedText::valueChanged, this, [this](const QString& value) {
        const QString keyword = value.trimmed();
        // The comparison is made after trimming, so adding trailing spaces to "abc" triggers no
        // new search.
        if (keyword == m_lastKeyword)
            return;
        m_lastKeyword = keyword;
        if (!m_silent)
            Q_EMIT keywordChanged(keyword);
    });
}

void SearchBox::setKeywordSilently(const QString& text) {
    m_silent = true;
    setText(text);
    m_debounced.setSource(text);
    m_debounced.flush();
    m_silent = false;
}

}  // namespace xianyue::ui
