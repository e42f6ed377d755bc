/*
 * Maps tones to their names and colours and sets up the application's look. The names from
 * toneName are the values the style sheet matches on the "tone" property and the ones toneFromName
 * reads back; Neutral has no name and falls back to grey colours. applyAppStyle sets the style,
 * palette, font, style sheet and window icon in turn; setStyleProperty re-polishes a widget and
 * all its descendants after a property changes, so rules that depend on it apply at once.
 */
#include "client/ui/style.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "assets/asset_paths.h"

namespace xianyue::ui {

// Matching is exact and case-sensitive: "Success", "INFO" or an empty name all give Neutral.
Tone toneFromName(QStringView name) {
    if (name == u"success")
        return Tone::Success;
    if (name == u"info")
        return Tone::Info;
    if (name == u"warn")
        return Tone::Warn;
    if (name == u"vip")
        return Tone::Vip;
    if (name == u"danger")
        return Tone::Danger;
    return Tone::Neutral;
}

QString toneName(Tone tone) {
    switch (tone) {
        case Tone::Success:
            return QStringLiteral("success");
        case Tone::Info:
            return QStringLiteral("info");
        case Tone::Warn:
            return QStringLiteral("warn");
        case Tone::Vip:
            return QStringLiteral("vip");
        case Tone::Danger:
            return QStringLiteral("danger");
        // Neutral leaves the switch and returns an empty string, which toneFromName turns back
        // into Neutral, so every tone survives a round trip through its name.
        case Tone::Neutral:
            break;
    }
    return QString();
}

QColor toneColor(Tone tone) {
    switch (tone) {
        case Tone::Success:
            return QColor(0x16a34a);
        case Tone::Info:
            return QColor(0x0891b2);
        case Tone::Warn:
            return QColor(0xd97706);
        case Tone::Vip:
            return QColor(0x7c3aed);
        case Tone::Danger:
            return QColor(0xdc2626);
        // Neutral shares the fallback after the switch: the theme's secondary text grey.
        case Tone::Neutral:
            break;
    }
    return QColor(theme::secondaryText);
}

QColor toneGround(Tone tone) {
    switch (tone) {
        case Tone::Success:
            return QColor(0xecfdf3);
        case Tone::Info:
            return QColor(0xecfeff);
        case Tone::Warn:
            return QColor(0xfff7e6);
        case Tone::Vip:
            return QColor(0xf5f3ff);
        case Tone::Danger:
            return QColor(0xfef2f2);
        case Tone::Neutral:
            break;
    }
    // The neutral ground is a light grey used wherever a tone has no colour of its own.
    return QColor(0xf0f2f5);
}

namespace {

// The palette behind the style sheet: whatever the desktop's colour scheme, the program stays
// light, so a dark system theme cannot leave dark fields inside white cards.
QPalette lightPalette() {
    QPalette p;
    const QColor text(theme::text);
    p.setColor(QPalette::Window, QColor(theme::ground));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(theme::card));
    p.setColor(QPalette::AlternateBase, QColor(0xfafbfd));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(theme::card));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(theme::primary));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Tooltips are inverted: the dark text colour becomes their ground and their text is white.
    p.setColor(QPalette::ToolTipBase, text);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0xa3acbb));
    p.setColor(QPalette::Link, QColor(theme::primary));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(theme::line));
    p.setColor(QPalette::Mid, QColor(theme::fieldLine));
    p.setColor(QPalette::Dark, QColor(0xa9b1bf));
    p.setColor(QPalette::Shadow, QColor(0x64748b));
    // Only these roles get a Disabled colour; every other role keeps the same colour in all
    // states.
    const QColor disabledText(0xa9b1bf);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xf5f6f8));
    return p;
}

}  // namespace

void applyAppStyle(QApplication& app) {
    // QStyleFactory::create returns null when the Fusion style is unavailable; the application
    // then keeps its platform default style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(lightPalette());

    QFont font(defaultUiFontFamily());
    // A pixel size keeps text the same pixel height regardless of the point-to-pixel conversion of
    // the screen.
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::PreferAntialias);
    app.setFont(font);

    QFile sheet(assets::styleSheetPath());
    // A missing or unreadable style sheet only logs a warning; the palette, font and icon set here
    // still apply.
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    else
        qWarning("样式表加载失败：%s", qPrintable(assets::styleSheetPath()));

    // Both image files go into one icon, so Qt can pick whichever size suits title bar or taskbar.
    QIcon windowIcon(assets::logoPath());
    windowIcon.addFile(assets::faviconPath());
    app.setWindowIcon(windowIcon);
}

void setStyleProperty(QWidget* widget, const char* name, const QVariant& value) {
    // A null widget or an unchanged value returns early, which skips the costly re-polish below.
    if (!widget || widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // Descendant rules (e.g. a card's accent stripe) depend on the property too.
    const QList<QWidget*> affected = QList<QWidget*>{widget} + widget->findChildren<QWidget*>();
    for (QWidget* w : affected) {
        // Unpolishing and polishing again makes the style sheet re-evaluate its property
        // selectors; update then repaints with the new look.
        w->style()->unpolish(w);
        w->style()->polish(w);
        w->update();
    }
}

}  // namespace xianyue::ui
