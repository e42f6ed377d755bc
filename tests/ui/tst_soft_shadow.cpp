// The painted soft shadow: it lies beneath its target, never over it, and follows the target's
// place and visibility, also for targets smaller than the shadow's corners.
#include "client/ui/soft_shadow.h"

#include <QFrame>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

using namespace xianyue;

namespace {

// The ground's fill colour; a pixel equal to it means nothing was painted there.
constexpr QRgb kGround = 0xffe0f0ff;

// A fixed 480×360 top-level widget filled with kGround, so any shadow shows up as a darker pixel.
QWidget* makeGround() {
    auto* ground = new QWidget;
    ground->setFixedSize(480, 360);
    ground->setAutoFillBackground(true);
    QPalette palette = ground->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kGround));
    ground->setPalette(palette);
    return ground;
}

// A child card with a white fill and 12 px rounded corners at the given place; its centre pixel
// must stay pure white.
QFrame* makeCard(QWidget* ground, const QRect& geometry) {
    auto* card = new QFrame(ground);
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(
        QStringLiteral("QFrame#card { background: #ffffff; border-radius: 12px; }"));
    card->setGeometry(geometry);
    return card;
}

// How much darker than the ground a pixel is, in grey levels; a positive value means darkened.
int darkness(QRgb pixel) {
    return qGray(kGround) - qGray(pixel);
}

}  // namespace

class SoftShadowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void liesBeneathItsTargetAndFollowsIt_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("blur");
        QTest::newRow("card larger than its corners") << QRect(120, 80, 240, 200) << 36;
        QTest::newRow("chip smaller than its corners") << QRect(180, 150, 90, 30) << 24;
    }
    void liesBeneathItsTargetAndFollowsIt() {
        QFETCH(QRect, geometry);
        QFETCH(int, blur);
        std::unique_ptr<QWidget> ground(makeGround());
        QFrame* card = makeCard(ground.get(), geometry);
        const int offset = 10;
        ui::addSoftShadow(card, {.blurRadius = blur,
                                 .offsetY = offset,
                                 .color = QColor(0, 0, 0, 120),
                                 .cornerRadius = 12});
        ground->show();
        QVERIFY(QTest::qWaitForWindowExposed(ground.get()));

        // The card centre must stay white, so the shadow lies under the card and not over it. Half
        // the offset below the bottom edge must be more than 8 grey levels darker. Beyond offset
        // plus blur plus 4 px below the card, or blur plus 4 px to its left, the ground must be
        // untouched. For the first row the far point is y = 279+10+36+4 = 329, still inside the
        // 360 px ground.
        QImage picture = ground->grab().toImage();
        QCOMPARE(picture.pixel(geometry.center()), qRgb(255, 255, 255));
        const QPoint belowEdge(geometry.center().x(), geometry.bottom() + offset / 2);
        QVERIFY2(darkness(picture.pixel(belowEdge)) > 8, "no shadow under the bottom edge");
        const QPoint beyondBlur(geometry.center().x(), geometry.bottom() + offset + blur + 4);
        QCOMPARE(picture.pixel(beyondBlur), kGround);
        QCOMPARE(picture.pixel(geometry.left() - blur - 4, geometry.center().y()), kGround);

        // Moving the card up 80 px must take its shadow along: the old spot clears, and the same
        // spot 80 px higher darkens.
        const QPoint up(0, -80);
        card->move(card->pos() + up);
        picture = ground->grab().toImage();
        QCOMPARE(picture.pixel(belowEdge), kGround);
        QVERIFY(darkness(picture.pixel(belowEdge + up)) > 8);

        // Hiding the card must hide its shadow too.
        card->hide();
        picture = ground->grab().toImage();
        QCOMPARE(picture.pixel(belowEdge + up), kGround);
    }

    // The card is created at the top-left corner, given its shadow, and only then centred by a
    // layout in the right-hand column. The shadow must follow it, leaving the build spot clear,
    // and appear 4 px below the placed card.
    void followsItsTargetIntoALayout() {
        std::unique_ptr<QWidget> ground(makeGround());
        auto* column = new QWidget(ground.get());
        column->setGeometry(240, 0, 240, 360);
        // Built first, placed later: how a view builds a card and then lays it out.
        QFrame* card = makeCard(ground.get(), QRect(0, 0, 160, 120));
        card->setFixedSize(card->size());
        ui::addSoftShadow(
            card,
            {.blurRadius = 20, .offsetY = 8, .color = QColor(0, 0, 0, 120), .cornerRadius = 12});
        auto* layout = new QVBoxLayout(column);
        layout->addWidget(card, 0, Qt::AlignCenter);
        ground->show();
        QVERIFY(QTest::qWaitForWindowExposed(ground.get()));

        const QImage picture = ground->grab().toImage();
        const QRect placed(card->mapTo(ground.get(), QPoint()), card->size());
        QCOMPARE(picture.pixel(20, 20), kGround);  // nothing left where the card was built
        QCOMPARE(picture.pixel(placed.center()), qRgb(255, 255, 255));
        QVERIFY(darkness(picture.pixel(placed.center().x(), placed.bottom() + 4)) > 8);
    }

    // Deleting the card must remove its shadow as well, so the ground loses two children, the card
    // and the shadow object. QTRY allows the removal to finish through the event loop.
    void goesWithItsTarget() {
        std::unique_ptr<QWidget> ground(makeGround());
        QFrame* card = makeCard(ground.get(), QRect(100, 100, 120, 80));
        ui::addSoftShadow(card, {});
        const int children = ground->children().size();
        delete card;
        QTRY_COMPARE(ground->children().size(), children - 2);
    }
};

QTEST_MAIN(SoftShadowTest)
#include "tst_soft_shadow.moc"
