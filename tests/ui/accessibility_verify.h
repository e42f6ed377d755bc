#pragma once

#include "client/ui/accessibility_check.h"

#include <QStringList>
#include <QTest>

// Fails the test with every finding of the kit's accessibility check under root, one a line.
#define VERIFY_ACCESSIBLE(root)                                                       \
    do {                                                                              \
        const QStringList findings_ = xianyue::ui::accessibilityFindings(root);       \
        QVERIFY2(findings_.isEmpty(), qPrintable(findings_.join(QLatin1Char('\n')))); \
    } while (false)
