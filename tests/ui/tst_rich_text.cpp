// The rich-text editor of the kit: the cleaning rule every value passes in and out, the writer
// that keeps bold and italic as elements the rule allows, and the editor's file checks.

#include "tests/ui/accessibility_verify.h"
#include "client/ui/image_viewer.h"
#include "client/ui/rich_text_cleaner.h"
#include "client/ui/rich_text_editor.h"
#include "client/ui/rich_text_serializer.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace xianyue::ui;

namespace {

// Base64 payload reused as the body of every data: picture in these tests, under different
// declared image types.
const QString kPng =
    u"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="_s;

// The fixed alt text the cleaner gives every kept picture, replacing any alt in the input. It
// starts with a space so it can be appended directly after the src attribute.
QString alt() {
    return u" alt=\"线路描述图片\""_s;
}

// Presses a button through its accessible action. A failed QVERIFY here returns only from this
// helper; the calling test is marked failed but goes on running.
void press(QAbstractButton* button) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

}  // namespace

class RichTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleaning_data();
    void cleaning();
    // The stability test reuses every cleaning row: cleaning already cleaned output must give it
    // back unchanged.
    void cleaningIsStable_data() { cleaning_data(); }
    void cleaningIsStable();
    void serializerRoundTrip_data();
    void serializerRoundTrip();
    void editorToolbarFormatsThroughAccessibleActions();
    void editorInsertsPicturesAtTheEnd();
    void editorFileChecks_data();
    void editorFileChecks();
    void viewerZoomsAndPages();
};

// Each row pairs raw input with the exact output expected from cleanRichText. Elements with
// dangerous content are dropped together with their content, and unknown or disallowed ones are
// unwrapped to their text. Allowed ones are written in lowercase with only the permitted
// attributes.
void RichTextTest::cleaning_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("cleaned");

    // elements
    QTest::newRow("script with content") << u"<p>a<script>alert(1)</script>b</p>"_s
                                         << u"<p>ab</p>"_s;
    // The script's string contains markup, yet the whole script element goes, and only the
    // paragraph after it survives.
    QTest::newRow("script hiding a closing tag in a string")
        << u"<script>var s='<p>x</p>';</script><p>y</p>"_s << u"<p>y</p>"_s;
    QTest::newRow("style element") << u"<style>p{color:red}</style><p>t</p>"_s << u"<p>t</p>"_s;
    QTest::newRow("iframe and object") << u"<iframe src=\"https://e.com\">x</iframe><object>y</object>z"_s
                                       << u"z"_s;
    QTest::newRow("comment") << u"<p>a<!-- <script>x</script> -->b</p>"_s << u"<p>ab</p>"_s;
    QTest::newRow("unknown element unwrapped") << u"<section><font color=red>hi</font></section>"_s
                                               << u"hi"_s;
    QTest::newRow("table unwrapped") << u"<table><tr><td>1</td></tr></table>"_s << u"1"_s;
    QTest::newRow("allowed inline") << u"<b>b</b><strong>s</strong><i>i</i><em>e</em><u>u</u><span>p</span>"_s
                                    << u"<b>b</b><strong>s</strong><i>i</i><em>e</em><u>u</u><span>p</span>"_s;
    // Upper-case tags are lowered, and the unclosed items are closed at the end of their list, so
    // the expected output records the second item nested inside the first.
    QTest::newRow("lists and headings") << u"<H2>T</H2><UL><LI>a<LI>b</UL><ol><li>c</li></ol>"_s
                                        << u"<h2>T</h2><ul><li>a<li>b</li></li></ul><ol><li>c</li></ol>"_s;
    QTest::newRow("br kept") << u"a<br/>b<br>c"_s << u"a<br>b<br>c"_s;
    // Text is re-escaped: a bare > becomes &gt;, while existing entities stay as they are.
    QTest::newRow("text escaped") << u"<p>1 &lt; 2 &amp; 3 > 2</p>"_s << u"<p>1 &lt; 2 &amp; 3 &gt; 2</p>"_s;
    QTest::newRow("trimmed") << u"  \n<p>x</p>\n "_s << u"<p>x</p>"_s;

    // attributes and styles
    QTest::newRow("event attributes") << u"<p onclick=\"x()\" class=\"c\" id=i>t</p>"_s
                                      << u"<p>t</p>"_s;
    QTest::newRow("span loses its style") << u"<span style=\"font-weight:bold;color:red\">t</span>"_s
                                          << u"<span>t</span>"_s;
    // Of a style, only text-align survives, lowercased and rewritten as "text-align: value;",
    // while every other property goes. A div's align attribute is turned into the same style.
    QTest::newRow("alignment kept alone")
        << u"<p style=\"color:red; text-align:CENTER; font-size:40px\">t</p>"_s
        << u"<p style=\"text-align: center;\">t</p>"_s;
    QTest::newRow("align attribute of div") << u"<div align=\"right\">t</div>"_s
                                            << u"<div style=\"text-align: right;\">t</div>"_s;
    QTest::newRow("heading justify") << u"<h3 style=\"text-align: justify\">t</h3>"_s
                                     << u"<h3 style=\"text-align: justify;\">t</h3>"_s;
    // A list item keeps no alignment even when its value is allowed.
    QTest::newRow("alignment not kept on li") << u"<li style=\"text-align:center\">t</li>"_s
                                              << u"<li>t</li>"_s;
    // A value that is not an alignment keyword drops the style entirely.
    QTest::newRow("bad alignment value") << u"<p style=\"text-align: expression(x)\">t</p>"_s
                                         << u"<p>t</p>"_s;

    // pictures
    for (const QString& type : {u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s, u"bmp"_s}) {
        const QString src = u"data:image/"_s + type + u";base64,"_s + kPng;
        QTest::addRow("data picture %s", qPrintable(type))
            << u"<img src=\""_s + src + u"\" onerror=\"x()\" width=9>"_s
            << u"<img src=\""_s + src + u"\""_s + alt() + u">"_s;
    }
    // An svg data picture is removed entirely, which joins the paragraph text on either side.
    QTest::newRow("svg data picture dropped")
        << u"<p>a<img src=\"data:image/svg+xml;base64,PHN2Zz4=\">b</p>"_s << u"<p>ab</p>"_s;
    // A data source without base64, a relative source, a javascript source and a missing source
    // all drop the picture; with nothing else in the input, the result is empty.
    QTest::newRow("data picture without base64 dropped")
        << u"<img src=\"data:image/png,abc\">"_s << QString();
    // A web address keeps its query exactly, with &amp; still escaped, and the input's alt is
    // replaced.
    QTest::newRow("web picture") << u"<img src=\"https://cdn.example.com/a.png?x=1&amp;y=2\" alt=\"old\">"_s
                                 << u"<img src=\"https://cdn.example.com/a.png?x=1&amp;y=2\""_s + alt() + u">"_s;
    QTest::newRow("relative picture dropped") << u"<img src=\"/api/files/1\">"_s << QString();
    QTest::newRow("script picture dropped") << u"<img src=\"javascript:alert(1)\">"_s << QString();
    QTest::newRow("picture without source") << u"<img>"_s << QString();

    // links
    QTest::newRow("web link") << u"<a href=\"http://example.com/x\" onclick=\"y\">l</a>"_s
                              << u"<a href=\"http://example.com/x\" target=\"_blank\" rel=\"noopener noreferrer\">l</a>"_s;
    QTest::newRow("pdf data link")
        << u"<a href=\"data:application/pdf;base64,JVBERi0xLjQK\">pdf</a>"_s
        << u"<a href=\"data:application/pdf;base64,JVBERi0xLjQK\" target=\"_blank\" rel=\"noopener noreferrer\">pdf</a>"_s;
    // A rejected address removes only the href; the element and its text remain. The following
    // rows cover an entity-encoded scheme, an html data link and a protocol-relative address.
    QTest::newRow("javascript link loses href") << u"<a href=\"javascript:alert(1)\">x</a>"_s
                                                << u"<a>x</a>"_s;
    QTest::newRow("encoded javascript link") << u"<a href=\"jav&#x61;script&colon;alert(1)\">x</a>"_s
                                             << u"<a>x</a>"_s;
    QTest::newRow("html data link") << u"<a href=\"data:text/html;base64,PHNjcmlwdD4=\">x</a>"_s
                                    << u"<a>x</a>"_s;
    QTest::newRow("protocol-relative link") << u"<a href=\"//evil.example/x\">x</a>"_s << u"<a>x</a>"_s;
    // An address containing a quote, inside a single-quoted attribute, is dropped rather than
    // written out.
    QTest::newRow("quote in address escaped")
        << u"<a href='https://e.com/\"onmouseover=\"x'>q</a>"_s
        << u"<a>q</a>"_s;
}

void RichTextTest::cleaning() {
    QFETCH(QString, input);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanRichText(input), cleaned);
}

// Cleaning must be idempotent: feeding its output back in yields the same text.
void RichTextTest::cleaningIsStable() {
    QFETCH(QString, input);
    const QString once = cleanRichText(input);
    QCOMPARE(cleanRichText(once), once);
}

void RichTextTest::serializerRoundTrip_data() {
    QTest::addColumn<QString>("html");
    QTest::newRow("bold and italic") << u"<p>普通<strong>加粗</strong><em>斜体</em><u>下划线</u></p>"_s;
    QTest::newRow("bold italic together") << u"<p><strong><em>两者</em></strong></p>"_s;
    QTest::newRow("lists") << u"<ul><li>一</li><li>二</li></ul><ol><li>甲</li><li>乙</li></ol>"_s;
    QTest::newRow("alignment") << u"<p style=\"text-align: center;\">中</p><p style=\"text-align: right;\">右</p>"_s;
    QTest::newRow("headings") << u"<h1>标题</h1><h4>小</h4><p>正文</p>"_s;
    QTest::newRow("link") << u"<p><a href=\"https://example.com/a\" target=\"_blank\" rel=\"noopener noreferrer\">链接</a></p>"_s;
    QTest::newRow("picture") << u"<p><img src=\"https://cdn.example.com/p.png\" alt=\"线路描述图片\"></p>"_s;
    QTest::newRow("line break") << u"<p>上<br>下</p>"_s;
}

// Loads the cleaned html into a QTextDocument, writes it back with serializeRichText and cleans
// the result, which must equal the input; every row is therefore already in cleaned form.
void RichTextTest::serializerRoundTrip() {
    QFETCH(QString, html);
    QTextDocument document;
    document.setHtml(cleanRichText(html));
    const QString written = cleanRichText(serializeRichText(document));
    QCOMPARE(written, html);
    // Qt's own export writes spans with styles: the rule would strip bold and italic from it.
    if (html.contains(u"<strong>"_s))
        QVERIFY(!cleanRichText(document.toHtml()).contains(u"<strong>"_s));
}

// setHtml cleans its input, so the script vanishes from html(). With the first five characters
// selected, bold and then italic nest as strong around em. The ordered-list button wraps the
// paragraph in ol, and pressing it again removes the list.
void RichTextTest::editorToolbarFormatsThroughAccessibleActions() {
    RichTextEditor editor;
    editor.resize(700, 400);
    editor.show();
    VERIFY_ACCESSIBLE(&editor);
    editor.setHtml(u"<p>hello world</p><script>x</script>"_s);
    QCOMPARE(editor.html(), u"<p>hello world</p>"_s);
    QTextCursor cursor = editor.surface()->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    editor.surface()->setTextCursor(cursor);
    editor.surface()->markCaretPlaced();
    press(editor.toolButton(u"加粗"_s));
    press(editor.toolButton(u"斜体"_s));
    QCOMPARE(editor.html(), u"<p><strong><em>hello</em></strong> world</p>"_s);
    // The centre press leaves no trace once the list is made, because the cleaner keeps no
    // alignment on list items.
    press(editor.toolButton(u"居中"_s));
    press(editor.toolButton(u"有序列表"_s));
    QCOMPARE(editor.html(), u"<ol><li><strong><em>hello</em></strong> world</li></ol>"_s);
    press(editor.toolButton(u"有序列表"_s));
    QVERIFY(!editor.html().contains(u"<ol>"_s));
}

// insertPictures appends each picture in its own paragraph after the existing content and leaves
// the cursor at the very end. characterCount() includes the final paragraph separator, hence the
// minus one.
void RichTextTest::editorInsertsPicturesAtTheEnd() {
    RichTextEditor editor;
    editor.setHtml(u"<p>first</p><p>second</p>"_s);
    const QString a = u"data:image/png;base64,"_s + kPng;
    editor.insertPictures({a, u"https://cdn.example.com/b.png"_s});
    QCOMPARE(editor.html(), u"<p>first</p><p>second</p><p><img src=\""_s + a + u"\""_s + alt() +
                                u"></p><p><img src=\"https://cdn.example.com/b.png\""_s + alt() +
                                u"></p>"_s);
    QCOMPARE(editor.surface()->textCursor().position(),
             editor.surface()->document()->characterCount() - 1);
}

// Pictures are limited to 5 MiB and PDFs to 50 MiB, both limits inclusive. Without a mime type,
// the file extension decides, regardless of case. A mime type that contradicts the extension, or
// that is svg, is refused.
void RichTextTest::editorFileChecks_data() {
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    // 1 MiB is 1,048,576 bytes, so the picture boundary rows are 5,242,880 bytes and one byte
    // more.
    const qint64 mib = 1024 * 1024;
    QTest::newRow("5 MiB picture") << false << u"a.JPG"_s << u"image/jpeg"_s << 5 * mib << true;
    QTest::newRow("5 MiB + 1 picture") << false << u"a.png"_s << u"image/png"_s << 5 * mib + 1 << false;
    QTest::newRow("picture without type") << false << u"a.jfif"_s << QString() << mib << true;
    QTest::newRow("svg refused") << false << u"a.svg"_s << u"image/svg+xml"_s << qint64(10) << false;
    QTest::newRow("svg named png") << false << u"a.png"_s << u"image/svg+xml"_s << qint64(10) << false;
    QTest::newRow("text named png") << false << u"a.png"_s << u"text/plain"_s << qint64(10) << false;
    QTest::newRow("50 MiB pdf") << true << u"a.pdf"_s << u"application/pdf"_s << 50 * mib << true;
    QTest::newRow("51 MiB pdf") << true << u"a.pdf"_s << u"application/pdf"_s << 51 * mib << false;
    QTest::newRow("pdf without type") << true << u"a.PDF"_s << QString() << mib << true;
    QTest::newRow("pdf named doc") << true << u"a.doc"_s << u"application/pdf"_s << mib << false;
}

void RichTextTest::editorFileChecks() {
    QFETCH(bool, pdf);
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    RichTextEditor editor;
    // Each check returns an error message, which is empty when the file is accepted.
    const QString error = pdf ? editor.checkPdf(name, mime, size) : editor.checkImage(name, mime, size);
    QCOMPARE(error.isEmpty(), accepted);
}

// Opens the viewer over a shown window on the second of three pictures (index 1), so the position
// reads "2 / 3". Moving next reaches index 2, where the next button is disabled. The zoom-in
// button and the minus key undo each other exactly, Left steps back one picture, and closing
// leaves the viewer either destroyed or finished.
void RichTextTest::viewerZoomsAndPages() {
    QWidget window;
    window.resize(1000, 700);
    window.show();
    const QString a = u"data:image/png;base64,"_s + kPng;
    ImageViewer* viewer = ImageViewer::open(&window, {a, a, a}, 1);
    QCOMPARE(viewer->positionText(), u"2 / 3"_s);
    press(viewer->button(u"下一张"_s));
    QTRY_COMPARE(viewer->currentIndex(), 2);
    QVERIFY(!viewer->button(u"下一张"_s)->isEnabled());
    const double before = viewer->zoom();
    press(viewer->button(u"放大"_s));
    QTRY_VERIFY(viewer->zoom() > before);
    QTest::keyClick(viewer, Qt::Key_Minus);
    QCOMPARE(viewer->zoom(), before);
    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(viewer->currentIndex(), 1);
    VERIFY_ACCESSIBLE(viewer);
    // The QPointer becomes null if closing deletes the viewer, so both outcomes are checked
    // without touching freed memory.
    QPointer<ImageViewer> alive(viewer);
    press(viewer->button(u"关闭"_s));
    QTRY_VERIFY(!alive || alive->isFinished());
}

QTEST_MAIN(RichTextTest)
#include "tst_rich_text.moc"
