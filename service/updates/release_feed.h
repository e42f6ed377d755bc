#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace xianyue::service {

// The releases published in a folder. Each release is a JSON file there:
//   {"version": "0.1.4", "notes": "...", "pub_date": "2026-12-16T08:00:00Z",
//    "platforms": {"windows-x86_64": {"file": "xianyue-0.1.4-setup.exe"}, ...}}
// and each package lies beside it with its minisign signature as "{file}.minisig".
class ReleaseFeed {
public:
    explicit ReleaseFeed(QString folder) : m_folder(std::move(folder)) {}

    bool isEnabled() const { return !m_folder.isEmpty(); }

    // The manifest of the newest release for "{target}-{arch}" that is strictly newer than
    // `currentVersion`; its package address is relative to the manifest's own address.
    std::optional<QJsonObject> newestFor(const QString& target, const QString& arch,
                                         const QString& currentVersion) const;

    // The path of a package that a published release names; nothing for any other name.
    std::optional<QString> packagePath(const QString& target, const QString& arch,
                                       const QString& fileName) const;

private:
    QString m_folder;
};

}  // namespace xianyue::service
