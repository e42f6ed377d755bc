// The checks of the account settings form, shared with the main window's relay handler.

#include "client/core/session/account_settings_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;
namespace rules = xianyue::core::account_settings;

class AccountSettingsRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row lists the three form fields and the exact message expected back; an empty QString
    // means the change is accepted.
    void passwordChange_data() {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("problem");

        // The rule functions' messages are compared character for character, so any change in
        // their wording has to be made here as well.
        const QString incomplete = u"请完整填写密码信息"_s;
        const QString mismatch = u"两次输入的新密码不一致"_s;
        const QString length = u"新密码长度需为 8 至 72 个字符"_s;
        const QString mix = u"新密码需包含大写字母、小写字母和数字"_s;
        QTest::newRow("old missing") << u""_s << u"Abcdefg1"_s << u"Abcdefg1"_s << incomplete;
        QTest::newRow("new missing") << u"old"_s << u""_s << u"Abcdefg1"_s << incomplete;
        QTest::newRow("confirmation missing") << u"old"_s << u"Abcdefg1"_s << u""_s << incomplete;
        QTest::newRow("confirmation differs")
            << u"old"_s << u"Abcdefg1"_s << u"Abcdefg2"_s << mismatch;
        // "Ab1" and "Ab2" are both too short and also differ, so expecting the mismatch message
        // fixes the order of checks: completeness, then equality, then length, then character mix.
        QTest::newRow("mismatch is reported before length")
            << u"old"_s << u"Ab1"_s << u"Ab2"_s << mismatch;
        QTest::newRow("seven characters") << u"old"_s << u"Abcdef1"_s << u"Abcdef1"_s << length;
        QTest::newRow("exactly eight") << u"old"_s << u"Abcdef12"_s << u"Abcdef12"_s << QString();
        // 3 + 69 = 72 characters, the longest password accepted; the next row adds one character
        // to reach 73 and expects the length message.
        const QString longest = u"Aa1"_s + QString(69, u'x');
        QTest::newRow("exactly 72") << u"old"_s << longest << longest << QString();
        QTest::newRow("73 characters")
            << u"old"_s << longest + u"x"_s << longest + u"x"_s << length;
        // Nine characters pass the length check, so only the missing upper-case letter can produce
        // the mix message.
        QTest::newRow("nine lower-case with a digit, no upper-case")
            << u"old"_s << u"abcdefgh1"_s << u"abcdefgh1"_s << mix;
        QTest::newRow("no lower-case") << u"old"_s << u"ABCDEFG1"_s << u"ABCDEFG1"_s << mix;
        QTest::newRow("no digit") << u"old"_s << u"Abcdefgh"_s << u"Abcdefgh"_s << mix;
        // The full-width capitals are not counted as upper-case letters, so the row expects the
        // mix message even though lower-case letters and digits are present.
        QTest::newRow("full-width letters do not count")
            << u"old"_s << u"ＡＢＣabc12"_s << u"ＡＢＣabc12"_s << mix;
        // A single space counts as a filled old password, and the padded new password is taken at
        // its full 9 characters, so no trimming happens before the checks.
        QTest::newRow("spaces are characters like any other")
            << u" "_s << u" Abcdef1 "_s << u" Abcdef1 "_s << QString();
    }
    void passwordChange() {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, problem);
        QCOMPARE(rules::passwordChangeProblem(oldPassword, newPassword, confirmation), problem);
    }

    void avatar_data() {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("problem");

        const QString type = u"仅支持 JPG、PNG、WEBP 格式头像"_s;
        const QString size = u"头像文件不能超过 5MB"_s;
        // 5 MiB in bytes: the limit itself passes and limit + 1 is refused.
        const qint64 limit = 5 * 1024 * 1024;
        QTest::newRow("png") << u"image/png"_s << qint64(1024) << QString();
        QTest::newRow("jpeg") << u"image/jpeg"_s << qint64(1024) << QString();
        QTest::newRow("webp, exactly 5 MiB") << u"image/webp"_s << limit << QString();
        QTest::newRow("one byte more") << u"image/png"_s << limit + 1 << size;
        QTest::newRow("gif") << u"image/gif"_s << qint64(10) << type;
        // A null MIME type gets the same message as an unsupported image type.
        QTest::newRow("not a picture") << QString() << qint64(10) << type;
        // A file that is both of the wrong type and too large reports the type, so the type check
        // runs first.
        QTest::newRow("type is reported before size") << u"image/gif"_s << limit + 1 << type;
    }
    void avatar() {
        QFETCH(QString, mimeType);
        QFETCH(qint64, size);
        QFETCH(QString, problem);
        QCOMPARE(rules::avatarProblem(mimeType, size), problem);
    }

    void name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty") << QString() << u"请输入姓名"_s;
        QTest::newRow("spaces") << u"   "_s << u"请输入姓名"_s;
        // Leading and trailing spaces are ignored, so 103 raw characters pass because 100 remain
        // after trimming.
        QTest::newRow("100 after trimming") << u"  "_s + QString(100, u'名') + u" "_s << QString();
        // With no spaces to trim, 101 characters is one over the limit.
        QTest::newRow("101") << QString(101, u'名') << u"姓名不能超过 100 个字符"_s;
    }
    void name() {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        QCOMPARE(rules::nameProblem(name), problem);
    }
};

QTEST_MAIN(AccountSettingsRulesTest)
#include "tst_account_settings_rules.moc"
