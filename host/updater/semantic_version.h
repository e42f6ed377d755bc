#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace host::updater {

// A release number "MAJOR.MINOR.PATCH[-PRE][+BUILD]" ordered by semantic-version precedence:
// numbers compare numerically (0.1.10 follows 0.1.9), a pre-release precedes its release, and
// build metadata is ignored.
struct SemanticVersion {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QStringList preRelease;

    // Nothing when `text` is not a well-formed version.
    static std::optional<SemanticVersion> parse(const QString& text);
};

// Negative, zero or positive as `a` precedes, equals or follows `b`.
int compareVersions(const SemanticVersion& a, const SemanticVersion& b);

// True only when both texts are versions and `candidate` is strictly newer than `current`.
bool isNewerVersion(const QString& candidate, const QString& current);

}  // namespace host::updater
