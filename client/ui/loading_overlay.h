#pragma once

#include <QWidget>

class QVariantAnimation;

namespace xianyue::ui {

// A translucent cover with a spinner and a short text over a busy widget. It covers its parent
// and follows the parent's size; while shown it swallows mouse clicks on what it covers.
class LoadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit LoadingOverlay(QWidget* parent);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setText(const QString& text);
    QString text() const { return m_text; }
    // How much the white veil hides of what it covers, from 0 to 1.
    void setVeilOpacity(qreal opacity);
    qreal veilOpacity() const { return m_veilOpacity; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitParent();

    bool m_active = false;
    QString m_text = QStringLiteral("加载中…");
    qreal m_angle = 0;
    qreal m_veilOpacity = 200.0 / 255.0;
    QVariantAnimation* m_spin;
};

}  // namespace xianyue::ui
