// xianyue-gallery: every component of the widget kit on one page.
//
//   xianyue-gallery --out gallery.png [--width 1440]
//
// With --out the page is rendered offscreen and saved as a PNG (QT_SCALE_FACTOR=1.5 renders it at
// 150 %); without it the page opens in a window. Controls without an accessible name are listed
// on stderr and make the exit code 2.
#include <QApplication>
#include <QCommandLineParser>
#include <QScrollArea>
#include <QTextStream>

#include "client/ui/accessibility_check.h"
#include "client/ui/gallery/gallery_page.h"
#include "client/ui/style.h"

namespace {

bool wantsOffscreen(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--out" || arg.startsWith("--out="))
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Rendering to a file needs no display.
    if (wantsOffscreen(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("xianyue-gallery"));
    xianyue::ui::applyAppStyle(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("弦岳组件一览"));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("保存 PNG 的路径"),
                                       QStringLiteral("file"));
    const QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("页面宽度"),
                                         QStringLiteral("pixels"), QStringLiteral("1440"));
    parser.addOption(outOption);
    parser.addOption(widthOption);
    parser.process(app);

    QWidget* page = xianyue::ui::gallery::createGalleryWindow();
    const int width = std::max(1100, parser.value(widthOption).toInt());
    QTextStream err(stderr);

    if (parser.isSet(outOption)) {
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(width, 800);
        page->show();
        QApplication::processEvents();
        page->resize(width, page->sizeHint().height());
        QApplication::processEvents();
        xianyue::ui::gallery::scrollTableForReview(page);
        QApplication::processEvents();
        const QString path = parser.value(outOption);
        if (!page->grab().save(path)) {
            err << "cannot write " << path << Qt::endl;
            return 1;
        }
        err << "saved " << path << " (" << page->width() << "x" << page->height() << " at "
            << page->devicePixelRatioF() << "x)" << Qt::endl;
    }

    const QStringList unnamed = xianyue::ui::accessibilityFindings(page);
    for (const QString& line : unnamed)
        err << "no accessible name: " << line << Qt::endl;
    if (parser.isSet(outOption)) {
        delete page;
        return unnamed.isEmpty() ? 0 : 2;
    }

    QScrollArea scroller;
    scroller.setWidgetResizable(true);
    scroller.setWidget(page);
    scroller.resize(width, 900);
    scroller.show();
    xianyue::ui::gallery::scrollTableForReview(page);
    return app.exec();
}
