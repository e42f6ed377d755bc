/*
 * Implements the rich-text editing widget. RichTextSurface is a QTextEdit that serves pictures to
 * its document in three ways: it decodes data addresses on the spot, takes them from a cache of
 * fetched pictures, or starts a fetch that adds the picture later. RichTextEditor puts a toolbar,
 * a hidden link bar and a tip line around the surface. Every formatting command works through
 * commandCursor, which moves the caret to the end until the user has placed it. Files are checked,
 * read and passed to the uploader coroutine. Until the upload finishes, m_busy locks the editor,
 * and m_alive together with QPointer detects whether the editor was destroyed during the upload.
 * Markup is cleaned with cleanRichText both on the way in and on the way out.
 */
#include "client/ui/rich_text_editor.h"

#include "client/ui/icons.h"
#include "client/ui/rich_text_cleaner.h"
#include "client/ui/rich_text_serializer.h"
#include "client/ui/toast.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::ui {
namespace {

// Suffixes checkImage accepts, compared after lower-casing. The file dialog filter in chooseFile
// lists the same suffixes.
const QStringList& pictureSuffixes() {
    static const QStringList suffixes{u"jpg"_s,  u"jpeg"_s, u"jpe"_s, u"jfif"_s,
                                      u"png"_s,  u"gif"_s,  u"webp"_s, u"bmp"_s};
    return suffixes;
}

// Pixels left above a newly inserted picture when insertPictures scrolls to it.
constexpr int kScrollGap = 8;

}  // namespace

// --- the surface

RichTextSurface::RichTextSurface(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    setTabChangesFocus(true);
}

QImage RichTextSurface::fitted(const QImage& image) const {
    // Width available for a picture: the viewport width minus both document margins and 4 more,
    // but never less than 120. Example: viewport 500 with margin 4 gives 500-8-4=488, so a
    // 1000-wide picture is scaled to 488 and a 300-wide one is kept as it is.
    const int room = std::max(120, viewport()->width() - 2 * int(document()->documentMargin()) - 4);
    return image.width() > room ? image.scaledToWidth(room, Qt::SmoothTransformation) : image;
}

// Looks for a picture in this order: a data address decoded inline, then the cache, then a new
// fetch. While a fetch runs it returns an empty variant, and the picture appears once fetchPicture
// registers it.
QVariant RichTextSurface::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource)
        return QTextEdit::loadResource(type, name);
    const QString address = name.toString(QUrl::FullyEncoded);
    if (address.startsWith(u"data:image/"_s, Qt::CaseInsensitive)) {
        // Everything after the first comma is treated as base64. Data pictures are not cached;
        // they are decoded again each time the document asks for them.
        const qsizetype comma = address.indexOf(u',');
        const QImage image = QImage::fromData(QByteArray::fromBase64(address.mid(comma + 1).toLatin1()));
        return image.isNull() ? QVariant() : QVariant(fitted(image));
    }
    // A null cache entry means a fetch is running or has failed. In both cases no second fetch is
    // started.
    const auto known = m_pictures.constFind(address);
    if (known != m_pictures.constEnd())
        return known->isNull() ? QVariant() : QVariant(fitted(*known));
    if (m_fetch && isAllowedRichTextImageSource(address)) {
        // The null placeholder goes in before the fetch starts, so repeated layout calls for the
        // same address do not launch duplicate fetches.
        m_pictures.insert(address, QImage());
        // The task is started and not awaited; the QPointer lets it notice if the surface is
        // destroyed meanwhile.
        fetchPicture(QPointer<RichTextSurface>(this), address);
    }
    return {};
}

QCoro::Task<void> RichTextSurface::fetchPicture(QPointer<RichTextSurface> self, QString address) {
    // Copies the fetch function so the awaited call does not depend on m_fetch, which
    // setPictureFetch could replace.
    const RichTextPictureFetch fetch = self->m_fetch;
    const QImage image = co_await fetch(address);
    // On failure the null placeholder stays in the cache, so this address is never fetched again.
    if (!self || image.isNull())
        co_return;
    self->m_pictures.insert(address, image);
    // The cache keeps the full-size image so resizeEvent can fit it again later; the document gets
    // the fitted copy.
    self->document()->addResource(QTextDocument::ImageResource, QUrl(address),
                                  self->fitted(image));
    // Marks the whole document dirty so the layout picks up the picture's real size.
    self->document()->markContentsDirty(0, self->document()->characterCount());
}

void RichTextSurface::mousePressEvent(QMouseEvent* event) {
    // Once the caret is placed, commandCursor uses the user's caret instead of jumping to the end.
    m_caretPlaced = true;
    QTextEdit::mousePressEvent(event);
}

void RichTextSurface::keyPressEvent(QKeyEvent* event) {
    m_caretPlaced = true;
    QTextEdit::keyPressEvent(event);
}

void RichTextSurface::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // Pictures are drawn at most as wide as the surface: serve them again at the new width.
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
        if (!it->isNull())
            document()->addResource(QTextDocument::ImageResource, QUrl(it.key()), fitted(*it));
    }
}

// --- the editor

RichTextEditor::RichTextEditor(QWidget* parent)
    : QWidget(parent),
      m_surface(new RichTextSurface(this)),
      m_tip(new QLabel(this)),
      m_linkBar(new QWidget(this)),
      m_linkInput(new QLineEdit(m_linkBar)) {
    setObjectName(u"richTextEditor"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"richTextToolbar"_s);
    buildToolbar(bar);
    layout->addWidget(bar);

    auto* linkLayout = new QHBoxLayout(m_linkBar);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    m_linkInput->setPlaceholderText(u"请输入以 http:// 或 https:// 开头的链接地址"_s);
    m_linkInput->setAccessibleName(u"链接地址"_s);
    auto* applyLinkButton = new QPushButton(u"应用链接"_s, m_linkBar);
    auto* cancelLink = new QPushButton(u"取消"_s, m_linkBar);
    applyLinkButton->setAccessibleName(u"应用链接"_s);
    cancelLink->setAccessibleName(u"取消链接"_s);
    linkLayout->addWidget(m_linkInput, 1);
    linkLayout->addWidget(applyLinkButton);
    linkLayout->addWidget(cancelLink);
    m_linkBar->hide();
    layout->addWidget(m_linkBar);
    // A refused address keeps the bar open, so the user can correct it.
    connect(applyLinkButton, &QPushButton::clicked, this, [this] {
        if (applyLink(m_linkInput->text().trimmed()))
            m_linkBar->hide();
        else
            toastWarning(this, u"链接地址需以 http:// 或 https:// 开头"_s);
    });
    connect(m_linkInput, &QLineEdit::returnPressed, applyLinkButton, &QPushButton::click);
    connect(cancelLink, &QPushButton::clicked, m_linkBar, &QWidget::hide);

    m_surface->setObjectName(u"richTextSurface"_s);
    m_surface->setAccessibleName(u"富文本内容"_s);
    m_surface->setMinimumHeight(220);
    layout->addWidget(m_surface, 1);
    m_tip->setObjectName(u"fieldHint"_s);
    m_tip->setWordWrap(true);
    layout->addWidget(m_tip);
    // Applies the default placeholder and tip. This needs m_surface and m_tip to exist already.
    setTexts(m_texts);

    connect(m_surface, &QTextEdit::textChanged, this, &RichTextEditor::changed);
    connect(m_surface, &QTextEdit::cursorPositionChanged, this, &RichTextEditor::updateToolStates);
    connect(m_surface, &QTextEdit::currentCharFormatChanged, this,
            &RichTextEditor::updateToolStates);
}

// Running insertFile coroutines hold a copy of this flag and check it after the upload resumes.
RichTextEditor::~RichTextEditor() {
    *m_alive = false;
}

// The label is at once the visible text, the tooltip, the accessible name and the key in m_tools.
// toolButton and updateToolStates look buttons up by it, and a repeated label would overwrite the
// earlier entry.
QToolButton* RichTextEditor::addTool(const QString& label, const QString& iconName,
                                     bool checkable) {
    auto* button = new QToolButton(this);
    button->setText(label);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setCheckable(checkable);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoRaise(true);
    const QIcon icon = ui::icon(iconName);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    m_tools.insert(label, button);
    return button;
}

void RichTextEditor::buildToolbar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto add = [row](QToolButton* button) { row->addWidget(button); };
    QToolButton* bold = addTool(u"加粗"_s, u"bold"_s, true);
    QToolButton* italic = addTool(u"斜体"_s, u"italic"_s, true);
    QToolButton* underline = addTool(u"下划线"_s, u"underline"_s, true);
    add(bold);
    add(italic);
    add(underline);
    connect(bold, &QToolButton::clicked, this, &RichTextEditor::toggleBold);
    connect(italic, &QToolButton::clicked, this, &RichTextEditor::toggleItalic);
    connect(underline, &QToolButton::clicked, this, &RichTextEditor::toggleUnderline);

    // Item data equals the heading level (0 = body text), and each item's index equals its level,
    // which updateToolStates relies on.
    m_heading = new QComboBox(bar);
    m_heading->setAccessibleName(u"段落格式"_s);
    m_heading->addItem(u"正文"_s, 0);
    for (int level = 1; level <= 4; ++level)
        m_heading->addItem(u"标题 %1"_s.arg(level), level);
    row->addWidget(m_heading);
    // activated fires only on user choice, so setCurrentIndex in updateToolStates does not call
    // setHeading again.
    connect(m_heading, &QComboBox::activated, this,
            [this](int index) { setHeading(m_heading->itemData(index).toInt()); });

    QToolButton* bullets = addTool(u"无序列表"_s, u"list"_s);
    QToolButton* numbers = addTool(u"有序列表"_s, u"list-ordered"_s);
    add(bullets);
    add(numbers);
    connect(bullets, &QToolButton::clicked, this, [this] { makeList(false); });
    connect(numbers, &QToolButton::clicked, this, [this] { makeList(true); });

    QToolButton* left = addTool(u"左对齐"_s, u"align-left"_s);
    QToolButton* centre = addTool(u"居中"_s, u"align-center"_s);
    QToolButton* right = addTool(u"右对齐"_s, u"align-right"_s);
    add(left);
    add(centre);
    add(right);
    connect(left, &QToolButton::clicked, this, [this] { align(Qt::AlignLeft); });
    connect(centre, &QToolButton::clicked, this, [this] { align(Qt::AlignHCenter); });
    connect(right, &QToolButton::clicked, this, [this] { align(Qt::AlignRight); });

    QToolButton* link = addTool(u"链接"_s, u"link"_s);
    add(link);
    connect(link, &QToolButton::clicked, this, &RichTextEditor::showLinkBar);

    // An empty icon name makes addTool choose text-only. The icon and the text-beside-icon style
    // are set afterwards.
    QToolButton* image = addTool(u"图片"_s, QString());
    image->setIcon(ui::icon(u"image"));
    image->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QToolButton* pdf = addTool(u"PDF"_s, QString());
    pdf->setIcon(ui::icon(u"file-text"));
    pdf->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add(image);
    add(pdf);
    connect(image, &QToolButton::clicked, this,
            [this] { chooseFile(RichTextAsset::Kind::Image); });
    connect(pdf, &QToolButton::clicked, this, [this] { chooseFile(RichTextAsset::Kind::Pdf); });
    row->addStretch(1);
}

void RichTextEditor::setTexts(const RichTextEditorTexts& texts) {
    m_texts = texts;
    m_surface->setPlaceholderText(m_texts.placeholder);
    // While busy the tip keeps showing the reading message; setBusy(false) restores the tip.
    if (!m_busy)
        m_tip->setText(m_texts.tip);
}

void RichTextEditor::setPictureFetch(RichTextPictureFetch fetch) {
    m_surface->setPictureFetch(std::move(fetch));
}

QString RichTextEditor::html() const {
    return cleanRichText(serializeRichText(*m_surface->document()));
}

void RichTextEditor::setHtml(const QString& html) {
    m_surface->setHtml(cleanRichText(html));
}

QString RichTextEditor::tipText() const {
    return m_tip->text();
}

QToolButton* RichTextEditor::toolButton(const QString& label) const {
    return m_tools.value(label);
}

// Returns a copy of the surface's cursor. When the caret was never placed, the caret first moves
// to the end and is marked placed, so later commands continue there.
QTextCursor RichTextEditor::commandCursor() {
    QTextCursor cursor = m_surface->textCursor();
    if (!m_surface->caretPlaced()) {
        cursor.movePosition(QTextCursor::End);
        m_surface->setTextCursor(cursor);
        m_surface->markCaretPlaced();
    }
    return cursor;
}

void RichTextEditor::mergeFormat(const QTextCharFormat& format) {
    QTextCursor cursor = commandCursor();
    // With no selection, the format applies to the word under the caret. mergeCurrentCharFormat
    // below also sets it for text typed next.
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    m_surface->mergeCurrentCharFormat(format);
    m_surface->setFocus(Qt::OtherFocusReason);
}

void RichTextEditor::toggleBold() {
    QTextCharFormat format;
    // Weight below DemiBold counts as not bold. Example: weight Normal becomes Bold; weight Bold
    // becomes Normal.
    const bool on = m_surface->fontWeight() < QFont::DemiBold;
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(format);
    updateToolStates();
}

void RichTextEditor::toggleItalic() {
    QTextCharFormat format;
    format.setFontItalic(!m_surface->fontItalic());
    mergeFormat(format);
    updateToolStates();
}

void RichTextEditor::toggleUnderline() {
    QTextCharFormat format;
    format.setFontUnderline(!m_surface->fontUnderline());
    mergeFormat(format);
    updateToolStates();
}

void RichTextEditor::setHeading(int level) {
    QTextCursor cursor = commandCursor();
    // The edit block makes the heading change a single undo step.
    cursor.beginEditBlock();
    QTextBlockFormat block = cursor.blockFormat();
    block.setHeadingLevel(level);
    cursor.setBlockFormat(block);
    QTextCharFormat chars;
    // Indexed by level; slot 0 is unused. Level 2 gives 17 pt. Level 0 removes the point size so
    // the text returns to the default size.
    static const int sizes[] = {0, 20, 17, 15, 14};
    chars.setFontWeight(level > 0 ? QFont::Bold : QFont::Normal);
    if (level > 0)
        chars.setFontPointSize(sizes[level]);
    else
        chars.setProperty(QTextFormat::FontPointSize, QVariant());
    QTextCursor whole = cursor;
    // Selects the whole paragraph, so weight and size change even where the caret is only on one
    // word.
    whole.select(QTextCursor::BlockUnderCursor);
    whole.mergeCharFormat(chars);
    cursor.endEditBlock();
    m_surface->setFocus(Qt::OtherFocusReason);
}

void RichTextEditor::makeList(bool ordered) {
    QTextCursor cursor = commandCursor();
    const QTextListFormat::Style style =
        ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    if (QTextList* list = cursor.currentList(); list && list->format().style() == style) {
        // The same list again takes the paragraph out of it.
        QTextBlockFormat format = cursor.blockFormat();
        list->remove(cursor.block());
        // An object index of -1 detaches the block from the list object, and indent 0 removes the
        // list indentation.
        format.setObjectIndex(-1);
        format.setIndent(0);
        cursor.setBlockFormat(format);
    } else {
        QTextListFormat format;
        format.setStyle(style);
        cursor.createList(format);
    }
    m_surface->setFocus(Qt::OtherFocusReason);
}

void RichTextEditor::align(Qt::Alignment alignment) {
    // Called only for its side effect of moving an unplaced caret to the end, because setAlignment
    // acts on the surface's own cursor.
    commandCursor();
    // AlignAbsolute keeps left and right from being mirrored in right-to-left text.
    m_surface->setAlignment(alignment | Qt::AlignAbsolute);
    m_surface->setFocus(Qt::OtherFocusReason);
}

void RichTextEditor::showLinkBar() {
    m_linkInput->clear();
    m_linkBar->show();
    m_linkInput->setFocus(Qt::OtherFocusReason);
}

bool RichTextEditor::applyLink(const QString& address) {
    // The cleaner would also allow PDF data addresses; the link bar accepts only http(s) ones.
    if (!isAllowedRichTextLink(address) || address.startsWith(u"data:"_s, Qt::CaseInsensitive))
        return false;
    QTextCursor cursor = commandCursor();
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(address);
    format.setFontUnderline(true);
    format.setForeground(QColor(0x2563eb));
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(format);
    } else {
        // Without a selection, the address itself is inserted as the link text.
        cursor.insertText(address, format);
    }
    return true;
}

void RichTextEditor::updateToolStates() {
    // These labels must match those given to addTool, or value() returns null.
    m_tools.value(u"加粗"_s)->setChecked(m_surface->fontWeight() >= QFont::DemiBold);
    m_tools.value(u"斜体"_s)->setChecked(m_surface->fontItalic());
    m_tools.value(u"下划线"_s)->setChecked(m_surface->fontUnderline());
    const int level = m_surface->textCursor().blockFormat().headingLevel();
    // Heading levels above 4 show as heading 4.
    m_heading->setCurrentIndex(std::clamp(level, 0, 4));
}

QString RichTextEditor::checkImage(const QString& fileName, const QString& mimeType,
                                   qint64 size) const {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // An empty MIME type (unknown) passes. SVG is refused even though its type starts with image/.
    const bool pictureType = mimeType.isEmpty() ||
                             (mimeType.startsWith(u"image/"_s) && !mimeType.contains(u"svg"_s));
    // The type is checked before the size. Example: "a.svg" fails on its suffix whatever its size.
    if (!pictureSuffixes().contains(suffix) || !pictureType)
        return m_texts.imageTypeError;
    // Exactly 5 MiB still passes; one byte more fails.
    if (size > kMaxImageBytes)
        return m_texts.imageSizeError;
    return {};
}

QString RichTextEditor::checkPdf(const QString& fileName, const QString& mimeType,
                                 qint64 size) const {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // One message covers a wrong suffix, a wrong type and an oversized file. As with pictures, an
    // empty MIME type passes.
    if (suffix != u"pdf" || (!mimeType.isEmpty() && mimeType != u"application/pdf") ||
        size > kMaxPdfBytes)
        return m_texts.pdfError;
    return {};
}

void RichTextEditor::chooseFile(RichTextAsset::Kind kind) {
    if (m_busy)
        return;
    const bool image = kind == RichTextAsset::Kind::Image;
    const QString filter = image ? u"图片 (*.jpg *.jpeg *.jpe *.jfif *.png *.gif *.webp *.bmp)"_s
                                 : u"PDF (*.pdf)"_s;
    const QString path =
        QFileDialog::getOpenFileName(this, image ? u"选择图片"_s : u"选择 PDF"_s, QString(), filter);
    // An empty path means the dialog was cancelled. The returned task runs on its own.
    if (!path.isEmpty())
        insertFile(path, kind);
}

void RichTextEditor::setBusy(bool busy, const QString& text) {
    m_busy = busy;
    m_surface->setReadOnly(busy);
    for (QToolButton* button : std::as_const(m_tools))
        button->setEnabled(!busy);
    m_heading->setEnabled(!busy);
    m_tip->setText(busy ? text : m_texts.tip);
    Q_EMIT busyChanged(busy);
}

QCoro::Task<void> RichTextEditor::insertFile(QString path, RichTextAsset::Kind kind) {
    if (m_busy)
        co_return;
    const bool image = kind == RichTextAsset::Kind::Image;
    QFileInfo info(path);
    static const QMimeDatabase mimeTypes;
    // The type comes from the extension only, not from the file's content. The generic
    // octet-stream type is turned into empty, which the checks accept as unknown.
    const QString mime = mimeTypes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
    const QString declared = mime == u"application/octet-stream" ? QString() : mime;
    const QString problem = image ? checkImage(info.fileName(), declared, info.size())
                                  : checkPdf(info.fileName(), declared, info.size());
    if (!problem.isEmpty()) {
        toastWarning(this, problem);
        co_return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        toastError(this, m_texts.readFailed);
        co_return;
    }
    RichTextAsset asset{kind, info.fileName(), declared, file.readAll()};
    // Without an uploader this fails before the editor is locked.
    if (!m_uploader) {
        toastError(this, image ? m_texts.imageFailed : m_texts.pdfFailed);
        co_return;
    }
    // After the co_await, this may already be destroyed. The shared flag (cleared by the
    // destructor) and the QPointer both live in the coroutine frame, so they can still be checked.
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<RichTextEditor> self(this);
    setBusy(true, image ? m_texts.readingImage : m_texts.readingPdf);
    // Copied so that setUploader during the await does not destroy the running function.
    const RichTextUploader uploader = m_uploader;
    const RichTextUploadResult result = co_await uploader(std::move(asset));
    if (!*alive || !self)
        co_return;
    setBusy(false);
    if (result.error) {
        // An error with blank text is replaced by the generic failure message for the kind.
        toastError(this, result.error->trimmed().isEmpty()
                             ? (image ? m_texts.imageFailed : m_texts.pdfFailed)
                             : *result.error);
        co_return;
    }
    QStringList urls;
    for (const QString& url : result.urls) {
        if (isAllowedRichTextImageSource(url.trimmed()) && !urls.contains(url.trimmed()))
            urls.append(url.trimmed());
    }
    if (urls.isEmpty()) {
        toastWarning(this, image ? m_texts.imageWithoutAddress : m_texts.pdfWithoutAddress);
        co_return;
    }
    insertPictures(urls);
    // For a PDF the message shows the number of pictures inserted.
    toastSuccess(this, image ? m_texts.imageInserted : m_texts.pdfInserted.arg(urls.size()));
}

void RichTextEditor::insertPictures(const QStringList& urls) {
    QTextCursor cursor = commandCursor();
    cursor.beginEditBlock();
    for (const QString& url : urls) {
        // Each picture gets a new paragraph, except at the very start of an empty document.
        // Example: in an empty document the first picture goes into the existing block and the
        // second into a new one.
        if (!cursor.block().text().isEmpty() || cursor.block().previous().isValid() ||
            cursor.position() > 0)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        QTextImageFormat picture;
        picture.setName(url);
        cursor.insertImage(picture);
    }
    cursor.endEditBlock();
    m_surface->setTextCursor(cursor);
    QScrollBar* bar = m_surface->verticalScrollBar();
    // The caret sits at the picture's bottom; its block's top is where the picture starts.
    const QRectF blockRect =
        m_surface->document()->documentLayout()->blockBoundingRect(cursor.block());
    const int top = int(blockRect.top());
    // Puts the picture's top kScrollGap pixels below the view's top, clamped to the scroll range.
    // Example: a top of 300 gives the value 292.
    bar->setValue(std::clamp(top - kScrollGap, bar->minimum(), bar->maximum()));
    Q_EMIT changed();
}

}  // namespace xianyue::ui
