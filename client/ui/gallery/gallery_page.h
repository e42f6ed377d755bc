#pragma once

#include <QWidget>

namespace xianyue::ui::gallery {

// A window that shows every component of the kit with sample data: the shell's side bar, page
// header, statistic cards, tabs, filters, the table with pinned columns and the pager, the form
// builder, tags, and snapshots of the in-window dialogs, toasts and the loading overlay.
QWidget* createGalleryWindow();

// Scrolls the gallery's table sideways so its pinned columns and their shadows show.
void scrollTableForReview(QWidget* galleryWindow);

}  // namespace xianyue::ui::gallery
