// The merchant application's rules: the subject type's side effects, when a draft is created and
// saved (a fake clock drives the 900 ms schedule), the upload checks, the required documents and
// the signing QR addresses that may be shown.
#include "client/finance/setup/merchant_onboarding_rules.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::finance::setup;

class MerchantOnboardingRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void individualBusinessSwitchesSettlementAndAccount();
    void autoSaveCreatesOnlyAfterKeyFields();
    void autoSaveSkipsWhileSavingAndSavesAgainAfterAChange();
    void autoSaveLeavesAnUnchangedOrLockedApplication();
    void uploadChecks_data();
    void uploadChecks();
    void requiredMaterialsFollowScenesAndContact_data();
    void requiredMaterialsFollowScenesAndContact();
    void signingQrAddresses_data();
    void signingQrAddresses();
    void statusesAndReadiness();
};

// The default payload settles under 716. An individual business switches to 719 with a personal
// account, and an enterprise goes back to 716 with a corporate account.
void MerchantOnboardingRulesTest::individualBusinessSwitchesSettlementAndAccount() {
    QJsonObject payload = defaultOnboardingPayload();
    // `valueAt` reads a dotted path into the nested objects.
    QCOMPARE(valueAt(payload, u"settlement_info.settlement_id"_s).toString(), u"716"_s);
    applySubjectType(payload, u"individual_business"_s);
    QCOMPARE(valueAt(payload, u"settlement_info.settlement_id"_s).toString(), u"719"_s);
    QCOMPARE(valueAt(payload, u"bank_account_info.bank_account_type"_s).toString(), u"personal"_s);
    // The rest of the nested objects stays as it was.
    QCOMPARE(valueAt(payload, u"settlement_info.qualification_type"_s).toString(),
             u"休闲娱乐/旅游服务"_s);
    applySubjectType(payload, u"enterprise"_s);
    QCOMPARE(valueAt(payload, u"settlement_info.settlement_id"_s).toString(), u"716"_s);
    QCOMPARE(valueAt(payload, u"bank_account_info.bank_account_type"_s).toString(), u"corporate"_s);
}

void MerchantOnboardingRulesTest::autoSaveCreatesOnlyAfterKeyFields() {
    QJsonObject payload = defaultOnboardingPayload();
    DraftAutoSave schedule;
    // Only the store name: nothing is created.
    setValueAt(payload, u"business_info.store_name"_s, u"西湖门店"_s);
    schedule.markChanged(1000);
    QVERIFY(!schedule.shouldSave(1899, false, true, hasApplicationKeyFields(payload)));
    // The change at 1000 comes due at 1000 + 900 = 1900. It is still refused for lack of key
    // fields.
    QVERIFY(!schedule.shouldSave(1900, false, true, hasApplicationKeyFields(payload)));
    // The short name: created 900 ms after the last change.
    setValueAt(payload, u"merchant_shortname"_s, u"弦岳旅行"_s);
    schedule.markChanged(5000);
    // The last change counts. It comes due at 5400 + 900 = 6300, so 6299 is refused and 6300
    // saves.
    schedule.markChanged(5400);
    QVERIFY(!schedule.shouldSave(6299, false, true, hasApplicationKeyFields(payload)));
    QVERIFY(schedule.shouldSave(6300, false, true, hasApplicationKeyFields(payload)));
    QVERIFY(hasApplicationKeyFields(payload));
}

void MerchantOnboardingRulesTest::autoSaveSkipsWhileSavingAndSavesAgainAfterAChange() {
    DraftAutoSave schedule;
    schedule.markChanged(0);
    // The change at 0 comes due at 900.
    QVERIFY(schedule.shouldSave(900, true, true, true));
    schedule.saveStarted();
    // Typed during the save: its own timer comes due while the first still runs.
    schedule.markChanged(1000);
    // The change at 1000 comes due at 1900, but the first save is still running, so nothing starts
    // and the changes stay dirty.
    QVERIFY(!schedule.shouldSave(1900, true, true, true));
    QVERIFY(schedule.isDirty());
    schedule.saveFinished(true, 2500);
    // When the save finishes at 2500, the pending change is due at 2500 + 900 = 3400, counted from
    // the finish rather than from the change at 1000.
    QCOMPARE(schedule.dueAt(), std::optional<qint64>(3400));
    QVERIFY(schedule.shouldSave(3400, true, true, true));
    schedule.saveStarted();
    schedule.saveFinished(true, 3600);
    // With no change during the second save, the schedule is clean and has no due time.
    QVERIFY(!schedule.isDirty());
    QVERIFY(!schedule.dueAt());
}

void MerchantOnboardingRulesTest::autoSaveLeavesAnUnchangedOrLockedApplication() {
    DraftAutoSave schedule;
    schedule.markChanged(0);
    schedule.saveStarted();
    schedule.saveFinished(true, 100);
    // Nothing new since the last save.
    QVERIFY(!schedule.shouldSave(5000, true, true, true));
    // Under review the application takes no drafts.
    schedule.markChanged(6000);
    // The third argument false stands for the locked application. A change due at 6900 is still
    // refused.
    QVERIFY(!schedule.shouldSave(6900, true, false, true));
    // A failed save keeps the changes for the next one.
    schedule.markChanged(7000);
    QVERIFY(schedule.shouldSave(7900, true, true, true));
    schedule.saveStarted();
    // The failed save finishing at 8000 leaves the schedule dirty.
    schedule.saveFinished(false, 8000);
    QVERIFY(schedule.isDirty());
}

void MerchantOnboardingRulesTest::uploadChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("refusal");
    // 1024 × 1024 = 1,048,576 bytes.
    const qint64 mib = 1024 * 1024;
    // Images are refused above 5 MB. Exactly 5 MiB is accepted, and the upper-case .PNG suffix is
    // still recognised.
    QTest::newRow("6 MiB png") << u"门头.PNG"_s << 6 * mib << u"图片文件不能超过 5 MB"_s;
    QTest::newRow("5 MiB jpg") << u"执照.jpg"_s << 5 * mib << QString();
    // PDFs are accepted at 7 MiB and refused at 8 MiB, against a 7.5 MB limit.
    QTest::newRow("7 MiB pdf") << u"执照.pdf"_s << 7 * mib << QString();
    QTest::newRow("8 MiB pdf") << u"执照.pdf"_s << 8 * mib << u"PDF 文件不能超过 7.5 MB"_s;
    QTest::newRow("gif") << u"a.gif"_s << qint64(10) << u"仅支持 JPG、JPEG、BMP、PNG 图片或 PDF"_s;
    // Only the final suffix counts, so "a.pdf.exe" is refused like the gif.
    QTest::newRow("pdf in the middle")
        << u"a.pdf.exe"_s << qint64(10) << u"仅支持 JPG、JPEG、BMP、PNG 图片或 PDF"_s;
}

void MerchantOnboardingRulesTest::uploadChecks() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, refusal);
    // An accepted file gives no refusal. `value_or` maps this to an empty string to match the
    // empty refusal column.
    QCOMPARE(uploadRefusal(name, size).value_or(QString()), refusal);
}

void MerchantOnboardingRulesTest::requiredMaterialsFollowScenesAndContact_data() {
    QTest::addColumn<QString>("scenes");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QStringList>("paths");
    // The base documents are always required. Offline or both scenes add the store pictures, and a
    // contact who is not the legal person adds the contact's ID copies.
    const QStringList base = {u"identity_info.license_copy"_s, u"identity_info.id_card_copy"_s,
                              u"identity_info.id_card_national"_s};
    const QStringList store = {u"business_info.store_entrance_pic"_s,
                               u"business_info.indoor_pic"_s};
    const QStringList agent = {u"contact_info.contact_id_doc_copy"_s,
                               u"contact_info.contact_id_doc_copy_back"_s};
    QTest::newRow("online, legal person") << u"ONLINE"_s << u"LEGAL"_s << base;
    QTest::newRow("offline") << u"OFFLINE"_s << u"LEGAL"_s << base + store;
    QTest::newRow("both with an agent") << u"BOTH"_s << u"SUPER"_s << base + store + agent;
}

void MerchantOnboardingRulesTest::requiredMaterialsFollowScenesAndContact() {
    QFETCH(QString, scenes);
    QFETCH(QString, contact);
    QFETCH(QStringList, paths);
    QJsonObject payload = defaultOnboardingPayload();
    setValueAt(payload, u"business_info.sales_scenes_type"_s, scenes);
    setValueAt(payload, u"contact_info.contact_type"_s, contact);
    QStringList found;
    for (const RequiredMaterial& item : requiredMaterials(payload))
        found.append(item.fieldPath);
    // `QCOMPARE` on lists also checks order, so the documents must come back in base, store, agent
    // order.
    QCOMPARE(found, paths);
}

void MerchantOnboardingRulesTest::signingQrAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    const QString host = u"qr.pay.example"_s;
    // Accepted only with https, the exact host without user info, the path /cgi-bin/showqrcode and
    // a non-empty ticket.
    QTest::newRow("valid") << u"https://qr.pay.example/cgi-bin/showqrcode?ticket=abc"_s << true;
    QTest::newRow("other host") << u"https://evil.example/cgi-bin/showqrcode?ticket=abc"_s << false;
    QTest::newRow("host as a suffix")
        << u"https://qr.pay.example.evil.example/cgi-bin/showqrcode?ticket=abc"_s << false;
    QTest::newRow("other path") << u"https://qr.pay.example/showqrcode?ticket=abc"_s << false;
    QTest::newRow("no ticket") << u"https://qr.pay.example/cgi-bin/showqrcode?t=abc"_s << false;
    QTest::newRow("empty ticket") << u"https://qr.pay.example/cgi-bin/showqrcode?ticket="_s
                                  << false;
    QTest::newRow("http") << u"http://qr.pay.example/cgi-bin/showqrcode?ticket=abc"_s << false;
    // The prefix is 49 characters, so this address is 49 + 4060 = 4109 characters long and is
    // refused.
    QTest::newRow("too long") << u"https://qr.pay.example/cgi-bin/showqrcode?ticket="_s +
                                     QString(4060, u'a')
                              << false;
    QTest::newRow("user info") << u"https://me@qr.pay.example/cgi-bin/showqrcode?ticket=abc"_s
                               << false;
}

void MerchantOnboardingRulesTest::signingQrAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    // The allowed host is passed in rather than built into the check.
    QCOMPARE(isAcceptedSigningQrAddress(address, u"qr.pay.example"_s), accepted);
}

void MerchantOnboardingRulesTest::statusesAndReadiness() {
    // An empty status reads as no application yet.
    QCOMPARE(onboardingStatusLabel(QString()), u"暂无申请"_s);
    QCOMPARE(onboardingStatusLabel(u"wechat_to_be_signed"_s), u"待签约"_s);
    QCOMPARE(onboardingStatusTone(u"wechat_finished"_s), u"success"_s);
    QCOMPARE(onboardingStatusTone(u"platform_rejected"_s), u"danger"_s);
    QCOMPARE(onboardingStatusTone(u"pending_platform_review"_s), u"warn"_s);
    QCOMPARE(onboardingStatusTone(u"draft"_s), u"info"_s);
    QVERIFY(!isEditableOnboardingStatus(u"pending_platform_review"_s));
    QVERIFY(isEditableOnboardingStatus(u"wechat_editting"_s));
    // 1500 bytes show as whole kilobytes, "2 KB". 3.5 MiB shows with two decimals, "3.50 MB".
    QCOMPARE(documentSizeText(1500), u"2 KB"_s);
    QCOMPARE(documentSizeText(3 * 1024 * 1024 + 512 * 1024), u"3.50 MB"_s);
    QCOMPARE(paymentReadinessText(u"ready"_s, QString()).title, u"支付能力已核验"_s);
    // Text given by the server replaces the built-in explanation.
    QCOMPARE(paymentReadinessText(u"configured"_s, u"服务端说明"_s).text, u"服务端说明"_s);
    // Only the blocked native authorisation status offers the confirm step; "ready" does not.
    QVERIFY(offersNativeAuthorisationConfirm(u"native_authorization_blocked"_s));
    QVERIFY(!offersNativeAuthorisationConfirm(u"ready"_s));
}

QTEST_MAIN(MerchantOnboardingRulesTest)
#include "tst_merchant_onboarding_rules.moc"
