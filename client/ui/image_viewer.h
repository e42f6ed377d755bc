#pragma once

#include "client/ui/modal_overlay.h"
#include "client/ui/rich_text_editor.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>

class QLabel;
class QPushButton;
class QScrollArea;

namespace xianyue::ui {

// The kit's picture viewer: a window-wide overlay that shows one picture of a list at a time,
// with "上一张" / "下一张" (also the arrow keys), "放大" / "缩小" (also + and -), "适应窗口" (0)
// and "关闭" (Esc). Pictures are given as data addresses or web addresses; web addresses are
// fetched through the picture fetch when one is set.
class ImageViewer : public ModalOverlay {
    Q_OBJECT

public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 8.0;

    ImageViewer(QWidget* anchor, QStringList addresses, int start = 0);
    // Opens a viewer over the window of `anchor`; it deletes itself when closed.
    static ImageViewer* open(QWidget* anchor, const QStringList& addresses, int start = 0,
                             RichTextPictureFetch fetch = {});

    void setPictureFetch(RichTextPictureFetch fetch) { m_fetch = std::move(fetch); }

    int currentIndex() const { return m_index; }
    int count() const { return int(m_addresses.size()); }
    // 1.0 is the picture's own size; "适应窗口" picks the largest zoom that shows it whole.
    double zoom() const { return m_zoom; }
    QString positionText() const;

    void showIndex(int index);
    void next();
    void previous();
    void zoomIn();
    void zoomOut();
    void fitToView();

    QPushButton* button(const QString& label) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    int cardHeightHint(int width) const override;

private:
    QPushButton* addButton(const QString& label, const QString& iconName);
    void loadCurrent();
    void render();
    void setZoom(double zoom);
    static QCoro::Task<void> fetch(QPointer<ImageViewer> self, QString address);

    QStringList m_addresses;
    QHash<QString, QImage> m_images;
    QSet<QString> m_fetching;
    RichTextPictureFetch m_fetch;
    int m_index = 0;
    double m_zoom = 1.0;
    bool m_fitted = true;
    QLabel* m_position;
    QLabel* m_picture;
    QScrollArea* m_scroll;
    QHash<QString, QPushButton*> m_buttons;
};

}  // namespace xianyue::ui
