/*
 * Writes a QTextDocument as markup, one block at a time. Each block becomes a p, h1–h4 or li
 * element. The runs inside a block are wrapped innermost-first in u, em, strong and a, so a bold
 * italic link comes out as a containing strong containing em, and pictures become img. One
 * open-list pointer groups consecutive blocks of the same QTextList into a single ul or ol. That
 * list element is closed when a block of another list or of no list follows, or when the document
 * ends. Text and attribute values go through escape, and alignment goes through openTag.
 */
#include "client/ui/rich_text_serializer.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::ui {
namespace {

// Escapes markup characters and the double quote so the result fits inside element content and
// double-quoted attribute values. The reserve is only a lower bound, since each replacement makes
// the output longer.
QString escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&': out += u"&amp;"_s; break;
            case u'<': out += u"&lt;"_s; break;
            case u'>': out += u"&gt;"_s; break;
            case u'"': out += u"&quot;"_s; break;
            case 0xa0: out += u"&nbsp;"_s; break;
            case 0x2028:  // line separator: a line break inside the block
            case u'\n': out += u"<br>"_s; break;
            case 0xfffc: break;  // object replacement character of a picture; written as img
            default: out += c;
        }
    }
    return out;
}

// Maps only the horizontal bits, checked in the order center, justify, right. Left, leading or no
// horizontal flag give an empty string, which openTag takes to mean no style attribute. Example:
// AlignRight | AlignVCenter masks to AlignRight and gives "right". AlignCenter masks to
// AlignHCenter and gives "center".
QString alignmentStyle(Qt::Alignment alignment) {
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter)
        return u"center"_s;
    if (horizontal & Qt::AlignJustify)
        return u"justify"_s;
    if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
        return u"right"_s;
    return {};
}

// Example: ("h2", AlignCenter) gives <h2 style="text-align: center;">, while ("p", AlignLeft)
// gives a bare <p>.
QString openTag(const QString& name, Qt::Alignment alignment) {
    const QString align = alignmentStyle(alignment);
    if (align.isEmpty())
        return u"<"_s + name + u'>';
    return u"<"_s + name + u" style=\"text-align: "_s + align + u";\">"_s;
}

// The runs of one block, with the character formats as elements. In a heading the heading's own
// bold is not written again.
QString blockContent(const QTextBlock& block, bool heading) {
    QString out;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Invalid fragments carry no text or format and are skipped.
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        // A picture is written as img with its escaped image name as src, and none of the run
        // formats are applied to it.
        if (format.isImageFormat()) {
            const QString name = format.toImageFormat().name();
            out += u"<img src=\""_s + escape(name) + u"\">"_s;
            continue;
        }
        QString text = escape(fragment.text());
        // Fragments that escape to nothing are dropped, so no empty u, em or strong wrappers
        // appear. An example is a lone object replacement character whose format is not an image
        // format.
        if (text.isEmpty())
            continue;
        const bool link = format.isAnchor() && !format.anchorHref().isEmpty();
        // Links are drawn underlined; that underline is the link's, not the text's.
        if (format.fontUnderline() && !link)
            text = u"<u>"_s + text + u"</u>"_s;
        if (format.fontItalic())
            text = u"<em>"_s + text + u"</em>"_s;
        // DemiBold (600) or heavier counts as bold. Example: a Medium (500) run is written plain,
        // and a Bold (700) run is wrapped in strong.
        if (!heading && format.fontWeight() >= QFont::DemiBold)
            text = u"<strong>"_s + text + u"</strong>"_s;
        // The anchor wraps last, so the whole formatted run becomes the link text. The href is
        // escaped because it sits in a double-quoted attribute.
        if (link)
            text = u"<a href=\""_s + escape(format.anchorHref()) + u"\">"_s + text + u"</a>"_s;
        out += text;
    }
    return out;
}

// Decimal, alphabetic and roman styles give ol. Every other list style gives ul.
QString listTag(const QTextList* list) {
    const QTextListFormat::Style style = list->format().style();
    const bool ordered = style == QTextListFormat::ListDecimal ||
                         style == QTextListFormat::ListLowerAlpha ||
                         style == QTextListFormat::ListUpperAlpha ||
                         style == QTextListFormat::ListLowerRoman ||
                         style == QTextListFormat::ListUpperRoman;
    return ordered ? u"ol"_s : u"ul"_s;
}

}  // namespace

QString serializeRichText(const QTextDocument& document) {
    QString out;
    // Only one list element is open at a time. A block that belongs to a different QTextList,
    // nested or not, closes it and opens a sibling list rather than a nested one.
    const QTextList* openList = nullptr;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        // The open list is closed before anything else is written, so a paragraph or another list
        // never ends up inside the ul or ol.
        if (openList && list != openList) {
            out += u"</"_s + listTag(openList) + u'>';
            openList = nullptr;
        }
        const QTextBlockFormat format = block.blockFormat();
        if (list) {
            if (!openList) {
                out += u"<"_s + listTag(list) + u'>';
                openList = list;
            }
            // List items ignore the block's alignment and heading level. Bold inside them is still
            // written, since heading is passed as false.
            out += openTag(u"li"_s, {}) + blockContent(block, false) + u"</li>"_s;
            continue;
        }
        const int level = format.headingLevel();
        // Only levels 1 to 4 become headings. Example: level 3 gives h3, while level 0, 5 or 6
        // gives p.
        const bool heading = level >= 1 && level <= 4;
        const QString name = heading ? u"h"_s + QString::number(level) : u"p"_s;
        QString content = blockContent(block, heading);
        if (content.isEmpty()) {
            // An empty paragraph between two others is kept as a blank line; empty ones at the
            // ends go when the result is trimmed by the cleaning rule.
            if (!block.next().isValid() || block == document.begin())
                continue;
            // The br gives the otherwise empty p a visible line.
            content = u"<br>"_s;
        }
        out += openTag(name, format.alignment()) + content + u"</"_s + name + u'>';
    }
    // A document that ends inside a list still gets its closing ul or ol here.
    if (openList)
        out += u"</"_s + listTag(openList) + u'>';
    return out;
}

}  // namespace xianyue::ui
