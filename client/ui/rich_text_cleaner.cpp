/*
 * Reduces arbitrary HTML to a small allowed subset. Parser builds a tree and tolerates broken
 * markup: stray "<", unclosed or misnested tags and unterminated comments. writeNode then writes
 * only allowed elements, rebuilding their attributes from scratch and escaping all text. Entities
 * are decoded while parsing and text is re-escaped while writing, so no markup in text survives as
 * markup. Links and images keep only http(s) addresses and base64 data of listed types.
 * cleanRichText runs parse and then writeChildren over the root.
 */
#include "client/ui/rich_text_cleaner.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::ui {
namespace {

// Only these elements are written with their tags; any other element loses its tags but keeps its
// content, unless it is dropped with its content.
const QSet<QString>& allowedElements() {
    static const QSet<QString> names{u"a"_s,  u"b"_s,  u"br"_s,  u"div"_s, u"em"_s,     u"h1"_s,
                                     u"h2"_s, u"h3"_s, u"h4"_s,  u"i"_s,   u"img"_s,    u"li"_s,
                                     u"ol"_s, u"p"_s,  u"span"_s, u"strong"_s, u"u"_s, u"ul"_s};
    return names;
}

// Dropped together with everything inside them.
bool isDroppedWithContent(const QString& name) {
    return name == u"script" || name == u"style" || name == u"iframe" || name == u"object";
}

// Elements whose content is raw text up to their end tag.
bool hasRawText(const QString& name) {
    // The content of these elements is not parsed for tags: in "<textarea><b>x</b></textarea>" the
    // textarea holds the text "<b>x</b>", and since textarea is not allowed, that text comes out
    // escaped.
    return name == u"script" || name == u"style" || name == u"textarea" || name == u"title" ||
           name == u"xmp" || name == u"noscript" || name == u"noembed" || name == u"noframes";
}

// Void elements are never pushed onto the open stack, so the content that follows never nests
// inside them.
bool isVoid(const QString& name) {
    static const QSet<QString> names{u"area"_s,  u"base"_s,  u"br"_s,    u"col"_s,   u"embed"_s,
                                     u"hr"_s,    u"img"_s,   u"input"_s, u"link"_s,  u"meta"_s,
                                     u"param"_s, u"source"_s, u"track"_s, u"wbr"_s};
    return names.contains(name);
}

bool keepsAlignment(const QString& name) {
    return name == u"div" || name == u"p" || name == u"h1" || name == u"h2" || name == u"h3" ||
           name == u"h4";
}

// --- entities

QString decodeEntities(QStringView text) {
    // Only these named entities are decoded; any other name stays literal text.
    static const QHash<QString, QString> named{
        {u"amp"_s, u"&"_s},  {u"lt"_s, u"<"_s},        {u"gt"_s, u">"_s},
        {u"quot"_s, u"\""_s}, {u"apos"_s, u"'"_s},     {u"nbsp"_s, QString(QChar(0xa0))},
        {u"colon"_s, u":"_s}, {u"Tab"_s, u"\t"_s},     {u"NewLine"_s, u"\n"_s},
        {u"sol"_s, u"/"_s},   {u"lpar"_s, u"("_s},     {u"rpar"_s, u")"_s}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'&') {
            out.append(c);
            continue;
        }
        qsizetype end = i + 1;
        // A name or number runs over letters, digits and "#", for 32 characters at most; the
        // closing ";" is optional.
        while (end < text.size() && end - i <= 32 && (text[end].isLetterOrNumber() || text[end] == u'#'))
            ++end;
        const QStringView body = text.mid(i + 1, end - i - 1);
        const bool terminated = end < text.size() && text[end] == u';';
        QString replacement;
        if (body.startsWith(u'#')) {
            bool ok = false;
            uint code = 0;
            // "&#x41;" gives body "#x41", which parses as hexadecimal 0x41, which becomes "A".
            if (body.size() > 1 && (body[1] == u'x' || body[1] == u'X'))
                code = body.mid(2).toUInt(&ok, 16);
            else
                code = body.mid(1).toUInt(&ok, 10);
            if (ok) {
                // Zero, code points past U+10FFFF and surrogates become U+FFFD, so "&#0;" decodes
                // to the replacement character.
                if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                    code = 0xfffd;
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            }
        } else if (const auto it = named.constFind(body.toString()); it != named.constEnd()) {
            replacement = *it;
        }
        // An unknown or malformed entity keeps its "&" as plain text, and the characters after it
        // are copied in turn.
        if (replacement.isNull()) {
            out.append(c);
            continue;
        }
        out.append(replacement);
        // A terminated entity skips its ";"; otherwise end - 1 lets the loop's increment resume
        // exactly at end, as for the space in "&amp b".
        i = terminated ? end : end - 1;
    }
    return out;
}

QString escapeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            // Quotes are left alone in text; escapeAttribute adds them for attribute values.
            case u'&': out += u"&amp;"_s; break;
            case u'<': out += u"&lt;"_s; break;
            case u'>': out += u"&gt;"_s; break;
            case 0xa0: out += u"&nbsp;"_s; break;
            default: out += c;
        }
    }
    return out;
}

QString escapeAttribute(const QString& text) {
    QString out = escapeText(text);
    out.replace(u'"', u"&quot;"_s);
    return out;
}

// --- the tree

struct Node {
    // An empty name marks a text node, whose content is in text.
    QString name;  // empty for text
    QString text;
    QHash<QString, QString> attributes;
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;
};

// m_stack holds the open elements, with the root at the bottom; closeElement never pops the root.
class Parser {
public:
    // m_html is held by reference, so the parser must not outlive the string it was given.
    explicit Parser(const QString& html) : m_html(html) { m_stack.append(&m_root); }

    Node& parse() {
        while (m_pos < m_html.size()) {
            const qsizetype lt = m_html.indexOf(u'<', m_pos);
            if (lt < 0) {
                addText(QStringView(m_html).mid(m_pos));
                break;
            }
            if (lt > m_pos)
                addText(QStringView(m_html).mid(m_pos, lt - m_pos));
            m_pos = lt;
            // A "<" that starts no markup becomes a one-character text node, and parsing moves on
            // past it.
            if (!readMarkup())
                addText(QStringView(m_html).mid(lt, 1)), m_pos = lt + 1;
        }
        return m_root;
    }

private:
    Node* current() { return m_stack.last(); }

    void addText(QStringView raw) {
        if (raw.isEmpty())
            return;
        auto node = std::make_unique<Node>();
        node->text = decodeEntities(raw);
        node->parent = current();
        current()->children.push_back(std::move(node));
    }

    // Reads what starts at m_pos ("<"). False when it is no markup (a lone "<").
    bool readMarkup() {
        const QStringView rest = QStringView(m_html).mid(m_pos);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = m_html.indexOf(u"-->"_s, m_pos + 4);
            // An unterminated comment swallows the rest of the input.
            m_pos = end < 0 ? m_html.size() : end + 3;
            return true;
        }
        // Doctypes and processing instructions are dropped up to the next ">".
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            const qsizetype end = m_html.indexOf(u'>', m_pos);
            m_pos = end < 0 ? m_html.size() : end + 1;
            return true;
        }
        if (rest.startsWith(u"</")) {
            // "</" not followed by a letter is dropped up to the next ">".
            if (rest.size() < 3 || !rest[2].isLetter()) {
                const qsizetype end = m_html.indexOf(u'>', m_pos);
                m_pos = end < 0 ? m_html.size() : end + 1;
                return true;
            }
            qsizetype i = m_pos + 2;
            const QString name = readName(i);
            const qsizetype end = m_html.indexOf(u'>', i);
            m_pos = end < 0 ? m_html.size() : end + 1;
            closeElement(name);
            return true;
        }
        // "a < b" reaches this point with a space after "<", so it stays text.
        if (rest.size() < 2 || !rest[1].isLetter())
            return false;
        qsizetype i = m_pos + 1;
        auto node = std::make_unique<Node>();
        node->name = readName(i);
        bool selfClosing = false;
        readAttributes(i, node->attributes, selfClosing);
        m_pos = i;
        const QString name = node->name;
        node->parent = current();
        Node* raw = node.get();
        current()->children.push_back(std::move(node));
        // The raw text is kept undecoded; the end tag is found case-insensitively, and a missing
        // one makes the rest of the input the content.
        if (hasRawText(name)) {
            const QRegularExpression endTag(u"</"_s + QRegularExpression::escape(name) + u"\\b"_s,
                                            QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = endTag.match(m_html, m_pos);
            const qsizetype end = match.hasMatch() ? match.capturedStart() : m_html.size();
            auto text = std::make_unique<Node>();
            text->text = m_html.mid(m_pos, end - m_pos);
            text->parent = raw;
            raw->children.push_back(std::move(text));
            m_pos = end;
            if (match.hasMatch()) {
                const qsizetype close = m_html.indexOf(u'>', end);
                m_pos = close < 0 ? m_html.size() : close + 1;
            }
            return true;
        }
        // "<div/>" yields an empty div, because a self-closing element is not pushed and the
        // content that follows stays outside it.
        if (!selfClosing && !isVoid(name))
            m_stack.append(raw);
        return true;
    }

    QString readName(qsizetype& i) {
        const qsizetype start = i;
        while (i < m_html.size() && !m_html[i].isSpace() && m_html[i] != u'>' &&
               m_html[i] != u'/')
            ++i;
        // Names are lowercased, so the comparisons against lowercase names match any case.
        return m_html.mid(start, i - start).toLower();
    }

    void readAttributes(qsizetype& i, QHash<QString, QString>& attributes, bool& selfClosing) {
        while (i < m_html.size()) {
            // A slash marks self-closing, but any later attribute resets it, so only a slash right
            // before ">" counts: in "<p / class=x>" the element stays open.
            while (i < m_html.size() && (m_html[i].isSpace() || m_html[i] == u'/')) {
                if (m_html[i] == u'/')
                    selfClosing = true;
                ++i;
            }
            if (i >= m_html.size())
                return;
            if (m_html[i] == u'>') {
                ++i;
                return;
            }
            selfClosing = false;
            const qsizetype nameStart = i;
            // A slash ends an attribute name unless it is the name's first character.
            while (i < m_html.size() && !m_html[i].isSpace() && m_html[i] != u'>' &&
                   m_html[i] != u'=' && !(m_html[i] == u'/' && i > nameStart))
                ++i;
            const QString name = m_html.mid(nameStart, i - nameStart).toLower();
            while (i < m_html.size() && m_html[i].isSpace())
                ++i;
            QString value;
            if (i < m_html.size() && m_html[i] == u'=') {
                ++i;
                while (i < m_html.size() && m_html[i].isSpace())
                    ++i;
                if (i < m_html.size() && (m_html[i] == u'"' || m_html[i] == u'\'')) {
                    const QChar quote = m_html[i];
                    const qsizetype end = m_html.indexOf(quote, i + 1);
                    const qsizetype stop = end < 0 ? m_html.size() : end;
                    value = m_html.mid(i + 1, stop - i - 1);
                    // An unterminated quote takes the rest of the input as the value.
                    i = end < 0 ? m_html.size() : end + 1;
                } else {
                    const qsizetype start = i;
                    while (i < m_html.size() && !m_html[i].isSpace() && m_html[i] != u'>')
                        ++i;
                    value = m_html.mid(start, i - start);
                }
            }
            // The first occurrence of a repeated attribute wins; values are decoded here and
            // escaped again when written.
            if (!name.isEmpty() && !attributes.contains(name))
                attributes.insert(name, decodeEntities(value));
        }
    }

    void closeElement(const QString& name) {
        // The nearest open element of that name is closed together with everything opened inside
        // it: with root, div, b open, "</div>" leaves only the root; a name that is not open
        // changes nothing.
        for (qsizetype k = m_stack.size() - 1; k > 0; --k) {
            if (m_stack[k]->name == name) {
                m_stack.resize(k);
                return;
            }
        }
    }

    const QString& m_html;
    qsizetype m_pos = 0;
    Node m_root;
    QList<Node*> m_stack;
};

// --- writing

QString alignmentOf(const QString& style) {
    // Only one of the four values counts, as a whole declaration bounded by ";" or the ends of the
    // style.
    static const QRegularExpression rule(
        u"(?:^|;)\\s*text-align\\s*:\\s*(left|center|right|justify)\\s*(?:!important\\s*)?(?:;|$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = rule.match(style);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

QString alignAttributeOf(const QHash<QString, QString>& attributes) {
    const QString align = attributes.value(u"align"_s).trimmed().toLower();
    if (align == u"left" || align == u"center" || align == u"right" || align == u"justify")
        return align;
    return {};
}

void writeChildren(const Node& node, QString& out);

// No source attribute is ever copied as is; only href, src and alignment are rebuilt from checked
// values.
void writeNode(const Node& node, QString& out) {
    if (node.name.isEmpty()) {
        out += escapeText(node.text);
        return;
    }
    if (isDroppedWithContent(node.name))
        return;
    if (!allowedElements().contains(node.name)) {
        writeChildren(node, out);
        return;
    }
    QString open = u"<"_s + node.name;
    if (node.name == u"img") {
        const QString src = node.attributes.value(u"src"_s).trimmed();
        // An image without an allowed source is dropped entirely; its alt text is always the fixed
        // one.
        if (!isAllowedRichTextImageSource(src))
            return;
        out += open + u" src=\""_s + escapeAttribute(src) + u"\" alt=\""_s + richTextImageAlt() +
               u"\">"_s;
        return;
    }
    if (node.name == u"br") {
        out += u"<br>"_s;
        return;
    }
    if (node.name == u"a") {
        const QString href = node.attributes.value(u"href"_s).trimmed();
        // A link with a disallowed address keeps its text but loses its href.
        if (isAllowedRichTextLink(href)) {
            open += u" href=\""_s + escapeAttribute(href) +
                    u"\" target=\"_blank\" rel=\"noopener noreferrer\""_s;
        }
    } else if (keepsAlignment(node.name)) {
        // The alignment from style wins over an align attribute.
        QString align = alignmentOf(node.attributes.value(u"style"_s));
        if (align.isEmpty())
            align = alignAttributeOf(node.attributes);
        if (!align.isEmpty())
            open += u" style=\"text-align: "_s + align + u";\""_s;
    }
    out += open + u'>';
    writeChildren(node, out);
    out += u"</"_s + node.name + u'>';
}

void writeChildren(const Node& node, QString& out) {
    for (const auto& child : node.children)
        writeNode(*child, out);
}

bool isWebAddress(const QString& address) {
    static const QRegularExpression prefix(u"^https?://[^\\s/?#]+"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    // The prefix needs the scheme and at least one host character; control and space characters
    // anywhere then reject the address before QUrl's strict parse.
    if (!prefix.match(address).hasMatch())
        return false;
    for (const QChar c : address) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSpace())
            return false;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

}  // namespace

QString richTextImageAlt() {
    return u"线路描述图片"_s;
}

bool isAllowedRichTextImageSource(const QString& address) {
    // Only the listed image types count, with strictly base64 payload characters, no whitespace
    // and at most two "=".
    static const QRegularExpression dataImage(
        u"^data:image/(?:jpeg|png|gif|webp|bmp);base64,[A-Za-z0-9+/]+={0,2}$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return dataImage.match(address).hasMatch() || isWebAddress(address);
}

bool isAllowedRichTextLink(const QString& address) {
    static const QRegularExpression dataPdf(
        u"^data:application/pdf;base64,[A-Za-z0-9+/]+={0,2}$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return dataPdf.match(address).hasMatch() || isWebAddress(address);
}

QString cleanRichText(const QString& html) {
    // Blank input gives an empty string, and the written result is trimmed.
    if (html.trimmed().isEmpty())
        return {};
    Parser parser(html);
    QString out;
    writeChildren(parser.parse(), out);
    return out.trimmed();
}

}  // namespace xianyue::ui
