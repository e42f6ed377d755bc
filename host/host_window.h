#pragma once

#include <QJsonValue>
#include <QSize>
#include <QWidget>

namespace host {

// A top-level window of the program, known to the host by its label. It hosts one content
// widget (the view the client put into it) and emulates a "resizable" flag, which Qt does not
// have, by fixing the size while the flag is off.
class HostWindow : public QWidget {
    Q_OBJECT

public:
    explicit HostWindow(QString label, QWidget* parent = nullptr);
    ~HostWindow() override;

    const QString& label() const { return label_; }

    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    bool isResizable() const { return resizable_; }
    void setResizable(bool resizable);
    // The smallest size the user may drag the window to while it is resizable.
    void setMinimumWindowSize(QSize minimum);
    QSize minimumWindowSize() const { return minimum_; }
    void setWindowSize(QSize size);
    void centreOnScreen();
    // Shrinks the window, if needed, so that it fits the available area of its screen.
    void keepInsideWorkArea();

Q_SIGNALS:
    void closed(const QString& label);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyFixedSize(QSize size);

    QString label_;
    QWidget* content_ = nullptr;
    bool resizable_ = true;
    QSize minimum_;
};

}  // namespace host
