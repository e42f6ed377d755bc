#include <QTest>

#include "client/ui/gallery/gallery_page.h"
#include "client/ui/style.h"
#include "tests/ui/accessibility_verify.h"

// The gallery holds one of every component with realistic settings: if any of them leaves a
// control without an accessible name, screen readers and UI automation cannot find it.
class GalleryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyControlHasAnAccessibleName() {
        xianyue::ui::applyAppStyle(*qApp);
        QScopedPointer<QWidget> page(xianyue::ui::gallery::createGalleryWindow());
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(1440, 2400);
        page->show();
        VERIFY_ACCESSIBLE(page.data());
    }
};

QTEST_MAIN(GalleryTest)
#include "tst_gallery.moc"
