/*
 * Parses a multipart/form-data body. parse() reads the boundary from the content type and walks
 * the body from delimiter to delimiter. It hands each part's bytes to parsePart, which reads the
 * part's headers through the parameter helpers. A malformed part, a missing closing delimiter or a
 * 65th part rejects the whole form; nothing read so far is kept.
 */
#include "service/http/multipart.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

constexpr int kMaxParts = 64;
constexpr int kMaxFileNameLength = 180;

// Strips one pair of surrounding double quotes and undoes backslash escapes inside them. An
// unquoted value is only trimmed.
QByteArray unquoted(QByteArray value) {
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        value = value.mid(1, value.size() - 2);
        value.replace("\\\"", "\"");
        value.replace("\\\\", "\\");
    }
    return value;
}

// Splits "a; b=\"x;y\"; c" at semicolons outside quotes.
QList<QByteArray> splitParameters(const QByteArray& header) {
    QList<QByteArray> out;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const char c = header.at(i);
        // A quote that follows a backslash does not toggle the quoted state, so an escaped quote
        // does not end a quoted value.
        if (c == '"' && (i == 0 || header.at(i - 1) != '\\')) {
            quoted = !quoted;
        }
        if (c == ';' && !quoted) {
            out.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    out.append(current.trimmed());
    return out;
}

QByteArray parameter(const QByteArray& header, const QByteArray& name) {
    const QList<QByteArray> params = splitParameters(header);
    for (const QByteArray& param : params) {
        const qsizetype eq = param.indexOf('=');
        // Names compare case-insensitively against `name`, which callers pass in lower case, and
        // the first match wins. An entry without "=", such as the leading media type, never
        // matches.
        if (eq > 0 && param.left(eq).trimmed().toLower() == name) {
            return unquoted(param.mid(eq + 1));
        }
    }
    return {};
}

// RFC 5987 form: UTF-8''percent-encoded.
QString extendedValue(const QByteArray& value) {
    // The charset and language before the first "''" are ignored, and the rest is decoded as
    // UTF-8. A value without "''" gives an empty name.
    const qsizetype quote = value.indexOf("''");
    if (quote < 0) {
        return {};
    }
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.mid(quote + 2)));
}

std::optional<MultipartPart> parsePart(const QByteArray& raw) {
    // The headers end at the first blank line. The data is the rest of `raw`, whose trailing CRLF
    // before the next delimiter parse() has already cut off.
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return std::nullopt;
    }
    MultipartPart part;
    bool hasDisposition = false;
    const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            hasDisposition = true;
            part.name = QString::fromUtf8(parameter(value, "name"));
            const QByteArray extended = parameter(value, "filename*");
            part.fileName = sanitizedFileName(extended.isEmpty()
                                                  ? QString::fromUtf8(parameter(value, "filename"))
                                                  : extendedValue(extended));
        } else if (name == "content-type") {
            part.contentType = value;
        }
    }
    // A part with no Content-Disposition or no name makes the whole form fail.
    if (!hasDisposition || part.name.isEmpty()) {
        return std::nullopt;
    }
    part.data = raw.mid(headerEnd + 4);
    return part;
}

}  // namespace

std::optional<MultipartForm> MultipartForm::parse(const QByteArray& contentType,
                                                  const QByteArray& body) {
    const QByteArray mediaType = contentType.split(';').value(0).trimmed().toLower();
    const QByteArray boundary = parameter(contentType, "boundary");
    if (mediaType != "multipart/form-data" || boundary.isEmpty() || boundary.size() > 200) {
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) {
        return std::nullopt;
    }
    MultipartForm form;
    while (true) {
        pos += delimiter.size();
        // After a delimiter, "--" closes the form and CRLF opens another part; any other bytes
        // make the body invalid. Nothing after the closing delimiter is read.
        if (body.mid(pos, 2) == "--") {
            return form;  // closing delimiter
        }
        if (body.mid(pos, 2) != "\r\n") {
            return std::nullopt;
        }
        pos += 2;
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        // The count is checked before each new part, so 64 parts parse and a 65th fails the form.
        if (next < 0 || form.m_parts.size() >= kMaxParts) {
            return std::nullopt;
        }
        const std::optional<MultipartPart> part = parsePart(body.mid(pos, next - pos));
        if (!part) {
            return std::nullopt;
        }
        form.m_parts.append(*part);
        // pos now points at the delimiter itself, past the CRLF in front of it, so the top of the
        // loop can step over the delimiter.
        pos = next + 2;
    }
}

// When names repeat, the first part with the name wins.
const MultipartPart* MultipartForm::part(const QString& name) const {
    for (const MultipartPart& p : m_parts) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

QString MultipartForm::field(const QString& name) const {
    const MultipartPart* p = part(name);
    return p && !p->isFile() ? QString::fromUtf8(p->data) : QString();
}

// Both "C:\docs\a.pdf" and "../x/a.pdf" reduce to "a.pdf". A result of "." or ".." becomes empty,
// and the name is cut to 180 characters.
QString sanitizedFileName(const QString& name) {
    QString base = name;
    const qsizetype slash = std::max(base.lastIndexOf(u'/'), base.lastIndexOf(u'\\'));
    if (slash >= 0) {
        base = base.mid(slash + 1);
    }
    QString clean;
    for (const QChar c : base) {
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) {
            clean.append(c);
        }
    }
    clean = clean.trimmed();
    if (clean == u"."_s || clean == u".."_s) {
        clean.clear();
    }
    return clean.left(kMaxFileNameLength);
}

}  // namespace xianyue::service
