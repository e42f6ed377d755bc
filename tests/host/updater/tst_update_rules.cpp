// The pure rules of the updater: version order, endpoint placeholders, which addresses update
// traffic may use, the manifest's platform entry and the installer command per install mode.

#include "host/updater/installer_command.h"
#include "host/updater/semantic_version.h"
#include "host/updater/update_manifest.h"
#include "host/updater/update_target.h"
#include "host/updater/updater_config.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace host::updater;

// Slots are declared here and defined below; QTest runs each _data function to fill the rows of
// the slot with the same name.
class UpdateRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newerVersion_data();
    void newerVersion();
    void placeholders();
    void allowedAddresses_data();
    void allowedAddresses();
    void manifestPlatform();
    void installerCommands_data();
    void installerCommands();
    void configuration();
};

void UpdateRules::newerVersion_data() {
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");

    // Parts compare as numbers, not text, so 10 comes after 9.
    QTest::newRow("0.1.10 after 0.1.9") << u"0.1.10"_s << u"0.1.9"_s << true;
    QTest::newRow("0.1.9 before 0.1.10") << u"0.1.9"_s << u"0.1.10"_s << false;
    QTest::newRow("equal") << u"0.1.3"_s << u"0.1.3"_s << false;
    QTest::newRow("older") << u"0.1.2"_s << u"0.1.3"_s << false;
    QTest::newRow("major wins") << u"1.0.0"_s << u"0.99.99"_s << true;
    // A pre-release of a later version is still newer than the current release.
    QTest::newRow("pre-release of the next") << u"0.1.4-rc.1"_s << u"0.1.3"_s << true;
    // A pre-release sorts before its own release, so it is no update for it.
    QTest::newRow("pre-release of the same") << u"0.1.3-rc.1"_s << u"0.1.3"_s << false;
    QTest::newRow("release after its pre-release") << u"0.1.4"_s << u"0.1.4-rc.2"_s << true;
    // Numeric pre-release parts compare as numbers too.
    QTest::newRow("rc.10 after rc.9") << u"0.1.4-rc.10"_s << u"0.1.4-rc.9"_s << true;
    // Text pre-release parts compare as text.
    QTest::newRow("alpha before beta") << u"0.1.4-alpha"_s << u"0.1.4-beta"_s << false;
    // Build metadata takes no part in the order, so this equals 0.1.3 and is not newer.
    QTest::newRow("build metadata ignored") << u"0.1.3+build.7"_s << u"0.1.3"_s << false;
    // Anything that fails to parse, on either side, yields false, never an update: two parts, a
    // leading zero, words, or a malformed current version.
    QTest::newRow("malformed candidate") << u"0.1"_s << u"0.1.3"_s << false;
    QTest::newRow("leading zero") << u"0.1.04"_s << u"0.1.3"_s << false;
    QTest::newRow("words") << u"latest"_s << u"0.1.3"_s << false;
    QTest::newRow("malformed current") << u"0.1.4"_s << u"0.1.x"_s << false;
}

void UpdateRules::newerVersion() {
    QFETCH(QString, candidate);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(candidate, current), newer);
}

void UpdateRules::placeholders() {
    // Fields in order: current version, target, arch and bundle type, as the filled endpoint below
    // shows.
    const UpdateTarget target{u"0.1.3"_s, u"windows"_s, u"x86_64"_s, u"nsis"_s};
    // Each {{name}} placeholder is replaced by the field of that name.
    QCOMPARE(
        fillEndpoint(
            u"https://u.example.com/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}"_s,
            target),
        u"https://u.example.com/windows/x86_64/0.1.3?b=nsis"_s);
    // The platform key joins target and arch with a hyphen, and it names the manifest's platform
    // entry.
    QCOMPARE(target.platformKey(), u"windows-x86_64"_s);
    // running takes only the current version; the other fields come from the build, so the test
    // checks only that they are set.
    const UpdateTarget running = UpdateTarget::running(u"0.1.3"_s);
    QCOMPARE(running.currentVersion, u"0.1.3"_s);
    QVERIFY(!running.target.isEmpty() && !running.arch.isEmpty() && !running.bundleType.isEmpty());
}

void UpdateRules::allowedAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << u"https://updates.example.com/m.json"_s << true;
    QTest::newRow("http elsewhere") << u"http://updates.example.com/m.json"_s << false;
    // Plain http is allowed only to a loopback host, whether written as IPv4, as IPv6 or as
    // localhost.
    QTest::newRow("http loopback v4") << u"http://127.0.0.1:18080/api/updates"_s << true;
    QTest::newRow("http loopback v6") << u"http://[::1]:18080/x"_s << true;
    QTest::newRow("http localhost") << u"http://localhost/x"_s << true;
    QTest::newRow("loopback lookalike") << u"http://127.0.0.1.example.com/x"_s << false;
    // Schemes other than https and http are refused.
    QTest::newRow("file") << u"file:///tmp/setup.exe"_s << false;
    QTest::newRow("ftp") << u"ftp://example.com/setup.exe"_s << false;
    // An https address without a host is refused.
    QTest::newRow("no host") << u"https:///x"_s << false;
}

void UpdateRules::allowedAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QCOMPARE(isAllowedUpdateAddress(QUrl(address)), allowed);
}

void UpdateRules::manifestPlatform() {
    QString error;
    // The leading v is dropped from the version.
    const auto manifest = UpdateManifest::parse(
        R"({"version":"v0.1.4","notes":"修复","pub_date":"2026-12-16T08:00:00Z",
        "platforms":{"windows-x86_64":{"url":"https://cdn.example.com/setup.exe","signature":"sig"},
                     "linux-x86_64":{"url":"packages/x.deb","signature":"sig"},
                     "linux-aarch64":{"url":"packages/y.deb"}}})",
        &error);
    QVERIFY2(manifest, qPrintable(error));
    QCOMPARE(manifest->version, u"0.1.4"_s);
    QCOMPARE(manifest->notes, u"修复"_s);
    QCOMPARE(manifest->pubDate, u"2026-12-16T08:00:00Z"_s);
    // The address the manifest was fetched from, against which relative package urls are resolved.
    const QUrl from(u"http://127.0.0.1:1/api/updates/linux/x86_64/0.1.3"_s);
    // An absolute url is kept as it is.
    QCOMPARE(platformPackage(*manifest, u"windows-x86_64"_s, from)->url,
             QUrl(u"https://cdn.example.com/setup.exe"_s));
    // By standard url resolution, a relative url replaces the last path segment of the manifest
    // address, 0.1.3.
    QCOMPARE(platformPackage(*manifest, u"linux-x86_64"_s, from)->url,
             QUrl(u"http://127.0.0.1:1/api/updates/linux/x86_64/packages/x.deb"_s));
    QVERIFY(!platformPackage(*manifest, u"linux-aarch64"_s, from));  // no signature
    QVERIFY(!platformPackage(*manifest, u"darwin-aarch64"_s, from));
    // A top-level array, or an object without a version, fails to parse.
    QVERIFY(!UpdateManifest::parse("[1,2]", &error));
    QVERIFY(!UpdateManifest::parse(R"({"notes":"x"})", &error));
}

void UpdateRules::installerCommands_data() {
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    // Paths are given with forward slashes; the arguments use native separators, while
    // command.package stays as given.
    const QString msi = u"C:/Users/a/AppData/Local/x/updates/xianyue-0.1.4.msi"_s;
    const QString exe = u"C:/Users/a/AppData/Local/x/updates/xianyue-0.1.4-setup.exe"_s;
    const QString nativeMsi = QDir::toNativeSeparators(msi);
    const QString nativeExe = QDir::toNativeSeparators(exe);
    // An msi goes through msiexec: /i, the package, the mode's flag (basicUi /qb, quiet /quiet,
    // passive /passive), /promptrestart, and the configured extra arguments last.
    QTest::newRow("msi basicUi") << msi << u"basicUi"_s << u"msiexec.exe"_s
                                 << QStringList{u"/i"_s, nativeMsi, u"/qb"_s, u"/promptrestart"_s,
                                                u"/norestart-extra"_s};
    QTest::newRow("msi quiet") << msi << u"quiet"_s << u"msiexec.exe"_s
                               << QStringList{u"/i"_s, nativeMsi, u"/quiet"_s, u"/promptrestart"_s,
                                              u"/norestart-extra"_s};
    QTest::newRow("msi passive") << msi << u"passive"_s << u"msiexec.exe"_s
                                 << QStringList{u"/i"_s, nativeMsi, u"/passive"_s,
                                                u"/promptrestart"_s, u"/norestart-extra"_s};
    // An exe is run as its own program: basicUi adds no flag, quiet and passive both add /S, and
    // the extra arguments follow.
    QTest::newRow("exe basicUi") << exe << u"basicUi"_s << nativeExe
                                 << QStringList{u"/norestart-extra"_s};
    QTest::newRow("exe quiet") << exe << u"quiet"_s << nativeExe
                               << QStringList{u"/S"_s, u"/norestart-extra"_s};
    QTest::newRow("exe passive") << exe << u"passive"_s << nativeExe
                                 << QStringList{u"/S"_s, u"/norestart-extra"_s};
    // A deb yields no program and no arguments, dropping even the extra ones, though the package
    // is still set.
    QTest::newRow("deb") << u"/home/a/.local/share/x/updates/x.deb"_s << u"passive"_s << QString()
                         << QStringList{};
}

void UpdateRules::installerCommands() {
    QFETCH(QString, package);
    QFETCH(QString, mode);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    // The package kind is derived from the path alone.
    const InstallerCommand command =
        installerCommand(package, packageKindOf(package), mode, {u"/norestart-extra"_s});
    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, arguments);
    QCOMPARE(command.package, package);
}

void UpdateRules::configuration() {
    QString error;
    const QJsonObject entry{
        {u"endpoints"_s, QJsonArray{u"https://a.example.com/{{target}}"_s, u""_s}},
        {u"pubkey"_s, u"RWQ..."_s},
        {u"windows"_s, QJsonObject{{u"installMode"_s, u"quiet"_s},
                                   {u"installerArgs"_s, QJsonArray{u"/D=C:\\x"_s}}}}};
    // The empty endpoint is dropped, leaving one.
    const auto config = UpdaterConfig::fromJson(entry, &error);
    QVERIFY2(config, qPrintable(error));
    QCOMPARE(config->endpoints, QStringList{u"https://a.example.com/{{target}}"_s});
    // installMode and installerArgs are read from the windows section whatever platform runs the
    // test.
    QCOMPARE(config->installMode, u"quiet"_s);
    QCOMPARE(config->installerArgs, QStringList{u"/D=C:\\x"_s});

    // Each failing case is a copy of the valid entry with one change.
    QJsonObject noKey = entry;
    noKey.remove(u"pubkey"_s);
    // Without pubkey, the config is refused.
    QVERIFY(!UpdaterConfig::fromJson(noKey, &error));
    QJsonObject badMode = entry;
    badMode[u"windows"_s] = QJsonObject{{u"installMode"_s, u"silent"_s}};
    // An install mode outside the known ones is refused.
    QVERIFY(!UpdaterConfig::fromJson(badMode, &error));
    // The default build names no endpoints, so it has no updater.
    QVERIFY(updaterEntryFromBuild().isEmpty());
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(UpdateRules)
#include "tst_update_rules.moc"
