// Tab order as the eye reads: ordering stops as seen, and the check that finds a Tab step jumping
// back up the same columns.

#include "client/ui/tab_order.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::ui;

namespace {

// A page: a header button at the top right, a search box under it, and the pager at the bottom
// right; on its left a form column with two fields.
struct Page {
    QWidget root;
    QPushButton* header = new QPushButton(u"导出"_s);
    QLineEdit* search = new QLineEdit;
    QLineEdit* name = new QLineEdit;
    QLineEdit* phone = new QLineEdit;
    QPushButton* pager = new QPushButton(u"下一页"_s);

    Page() {
        auto* grid = new QGridLayout(&root);
        grid->addWidget(name, 0, 0);
        grid->addWidget(phone, 3, 0);
        grid->addWidget(header, 0, 1);
        grid->addWidget(search, 1, 1);
        grid->addWidget(pager, 3, 1);
        grid->setRowMinimumHeight(2, 200);
        for (QWidget* w : root.findChildren<QWidget*>())
            w->setAccessibleName(QString::fromLatin1(w->metaObject()->className()));
        root.resize(600, 400);
        root.show();
    }
    void chain(const QList<QWidget*>& order) {
        for (qsizetype i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order.at(i - 1), order.at(i));
    }
};

}  // namespace

class TabOrderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jumpsBackUpTheSameColumnsAreFound() {
        Page page;
        // The header button joined the chain after the pager, as a late-made widget does.
        page.chain({page.name, page.phone, page.search, page.pager, page.header});
        const QStringList jumps = tabOrderJumps(&page.root);
        QCOMPARE(jumps.size(), 1);
        QVERIFY2(jumps.first().contains(u"下一页"_s) || jumps.first().contains(u"QPushButton"_s),
                 qPrintable(jumps.first()));
    }

    void aSecondColumnIsNoJump() {
        Page page;
        // Down the left column, then up to the right column's top: how forms read.
        page.chain({page.name, page.phone, page.header, page.search, page.pager});
        QCOMPARE(tabOrderJumps(&page.root), QStringList());
    }

    void orderingAsSeenMendsAJump() {
        Page page;
        page.chain({page.name, page.phone, page.search, page.pager, page.header});
        orderTabsAsSeen(&page.root);
        QCOMPARE(tabOrderJumps(&page.root), QStringList());
    }
};

QTEST_MAIN(TabOrderTest)
#include "tst_tab_order.moc"
