#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QComboBox;

namespace xianyue::ui {

// A picture or PDF the user chose for a description, read into memory.
struct RichTextAsset {
    enum class Kind { Image, Pdf };
    Kind kind = Kind::Image;
    QString fileName;
    QString mimeType;
    QByteArray content;
};

// What an upload gave: the picture addresses to insert, or the failure to show.
struct RichTextUploadResult {
    QStringList urls;
    std::optional<QString> error;
};

// Stores a chosen file and answers the picture addresses (a PDF becomes one picture a page).
// A free or member function: it is a coroutine.
using RichTextUploader = std::function<QCoro::Task<RichTextUploadResult>(RichTextAsset)>;
// Fetches a picture from a web address for display; a null image when it cannot.
using RichTextPictureFetch = std::function<QCoro::Task<QImage>(QString)>;

// The texts of the editor's messages, so each form can name what it describes.
struct RichTextEditorTexts {
    QString placeholder = QStringLiteral("请输入线路描述，可粘贴图文说明文本");
    QString tip = QStringLiteral(
        "图片通过文件服务上传，PDF 将由服务端转为图片插入线路描述；图片不超过 5MB，PDF 不超过 "
        "50MB。");
    QString imageTypeError = QStringLiteral("仅支持 JPG、PNG、GIF、WEBP、BMP 图片");
    QString imageSizeError = QStringLiteral("描述图片不能超过 5MB");
    QString pdfError = QStringLiteral("仅支持 PDF，文件不能超过 50MB");
    QString imageInserted = QStringLiteral("图片已上传并插入线路描述");
    QString imageWithoutAddress = QStringLiteral("图片上传成功，但未返回可用地址");
    QString imageFailed = QStringLiteral("描述图片上传失败");
    QString pdfInserted = QStringLiteral("PDF 已转换为 %1 张图片并插入线路描述");
    QString pdfWithoutAddress = QStringLiteral("PDF转换成功，但未返回可用图片地址");
    QString pdfFailed = QStringLiteral("PDF上传或转换失败");
    QString readingImage = QStringLiteral("正在读取图片，请稍候...");
    QString readingPdf = QStringLiteral("正在读取 PDF，请稍候...");
    QString readFailed = QStringLiteral("文件读取失败");
};

// The editing surface of a rich-text editor: serves pictures from data addresses and from the
// picture fetch, scaled down to the surface's width.
class RichTextSurface : public QTextEdit {
    Q_OBJECT

public:
    explicit RichTextSurface(QWidget* parent = nullptr);
    void setPictureFetch(RichTextPictureFetch fetch) { m_fetch = std::move(fetch); }
    // Whether the caret was ever placed by the user or a command (else insertions go at the end).
    bool caretPlaced() const { return m_caretPlaced; }
    void markCaretPlaced() { m_caretPlaced = true; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage fitted(const QImage& image) const;
    static QCoro::Task<void> fetchPicture(QPointer<RichTextSurface> self, QString address);

    RichTextPictureFetch m_fetch;
    QHash<QString, QImage> m_pictures;  // by address; a null image while it is being fetched
    bool m_caretPlaced = false;
};

// The rich-text editor of the widget kit: a toolbar ("加粗", "斜体", "下划线", headings,
// "无序列表", "有序列表", "左对齐", "居中", "右对齐", "链接", "图片", "PDF") over the editing surface,
// and a tip line that shows the reading state while a file is being uploaded.
//
// Every value in and out is cleaned (cleanRichText): html() writes the document with the kit's
// own serialiser, so bold and italic survive as strong and em. Commands and insertions apply at
// the last caret position inside the editor, else at the end. Pictures and PDFs are checked
// (type, size) and handed to the uploader; while one runs the editor is locked and reports busy.
class RichTextEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;
    static constexpr qint64 kMaxPdfBytes = 50 * 1024 * 1024;

    explicit RichTextEditor(QWidget* parent = nullptr);
    ~RichTextEditor() override;

    void setTexts(const RichTextEditorTexts& texts);
    void setUploader(RichTextUploader uploader) { m_uploader = std::move(uploader); }
    void setPictureFetch(RichTextPictureFetch fetch);

    // The cleaned markup of the document.
    QString html() const;
    // Shows cleaned markup.
    void setHtml(const QString& html);
    bool isBusy() const { return m_busy; }
    QString tipText() const;

    // The checks of a chosen file: the error text, or empty when it may be uploaded.
    QString checkImage(const QString& fileName, const QString& mimeType, qint64 size) const;
    QString checkPdf(const QString& fileName, const QString& mimeType, qint64 size) const;

    // Reads, checks, uploads and inserts a file, as "图片" and "PDF" do after the file dialog.
    QCoro::Task<void> insertFile(QString path, RichTextAsset::Kind kind);
    // Inserts pictures at the caret, each in a paragraph of its own; the caret moves behind the
    // last and the view scrolls so that its top is 8 pixels below the top edge.
    void insertPictures(const QStringList& urls);
    // Applies a link to the selection (an http(s) address; anything else is refused).
    bool applyLink(const QString& address);

    RichTextSurface* surface() const { return m_surface; }
    QToolButton* toolButton(const QString& label) const;
    QComboBox* headingBox() const { return m_heading; }

Q_SIGNALS:
    void busyChanged(bool busy);
    void changed();

private:
    QToolButton* addTool(const QString& label, const QString& iconName, bool checkable = false);
    void buildToolbar(QWidget* bar);
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void setHeading(int level);
    void makeList(bool ordered);
    void align(Qt::Alignment alignment);
    void showLinkBar();
    void chooseFile(RichTextAsset::Kind kind);
    void setBusy(bool busy, const QString& text = {});
    void updateToolStates();
    QTextCursor commandCursor();
    void mergeFormat(const QTextCharFormat& format);

    RichTextEditorTexts m_texts;
    RichTextUploader m_uploader;
    RichTextSurface* m_surface;
    QLabel* m_tip;
    QWidget* m_linkBar;
    QLineEdit* m_linkInput;
    QComboBox* m_heading = nullptr;
    QHash<QString, QToolButton*> m_tools;
    bool m_busy = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace xianyue::ui
