#pragma once

#include "client/goods/views/goods_panel_input.h"

#include <QJsonObject>
#include <QSize>
#include <QWidget>

#include <memory>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::goods {

inline constexpr QStringView kGoodsDialogKind = u"goods";

// The in-page title of a mode ("编辑商品", "商品详情", ...); empty for an unknown mode.
QString goodsModeTitle(const QString& mode);
// The goods window's title and size for a mode.
QString goodsWindowTitle(const QString& mode);
QSize goodsWindowSize(const QString& mode);

QJsonObject goodsWindowPayload(const GoodsPanelInput& input);
GoodsPanelInput goodsPanelInputFrom(const QJsonObject& payload);

// The content of a goods window or of its in-page dialog: the panel of the mode. Modes other
// issues fill say that they open in a later version.
class GoodsDialogContent : public QWidget {
    Q_OBJECT

public:
    GoodsDialogContent(std::unique_ptr<GoodsGateway> gateway, GoodsPanelInput input,
                       QWidget* parent = nullptr);
    ~GoodsDialogContent() override;

    QWidget* panel() const { return m_panel; }
    const GoodsPanelInput& input() const { return m_input; }

Q_SIGNALS:
    // Something was written: the lists of this scope are to be read again.
    void reloadRequested(const QString& scope);
    void closeRequested();

private:
    std::unique_ptr<GoodsGateway> m_gateway;
    GoodsPanelInput m_input;
    QWidget* m_panel = nullptr;
};

// The goods window (kind `goods`): the mode's title, "核对商品、库存与金额后继续办理。" and
// "关闭" over the content, which reaches the service through the main window.
class GoodsDialogWindowView : public QWidget {
    Q_OBJECT

public:
    GoodsDialogWindowView(core::WindowContext& context, const QJsonValue& payload,
                          QWidget* parent = nullptr);

    GoodsDialogContent* content() const { return m_content; }

Q_SIGNALS:
    void done();

private:
    GoodsDialogContent* m_content = nullptr;
};

// Opens the mode in a goods window, else in a dialog over `anchor` in the page (the service
// straight). Gives the in-page content, or null when a window opened.
GoodsDialogContent* openGoodsDialog(QWidget* anchor, core::WindowContext& context,
                                    const GoodsPanelInput& input);

void registerGoodsDialogWindow();

}  // namespace xianyue::goods
