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
    // Also sets the platform's fixed-size hint (honoured on Windows, kept as a flag elsewhere),
    // showing the window again when the change of flags hid it.
    void setResizable(bool resizable);
    // The smallest size the user may drag the window to while it is resizable.
    void setMinimumWindowSize(QSize minimum);
    QSize minimumWindowSize() const { return minimum_; }
    void setWindowSize(QSize size);
    void centreOnScreen();

    // While on, sizes and minimums are shrunk where needed so that the whole window, frame
    // included, fits the available area of its screen (a small or highly scaled screen).
    void setKeptInsideWorkArea(bool kept);
    bool isKeptInsideWorkArea() const { return keptInsideWorkArea_; }
    // Applies that rule again, once the frame is known or the screen has changed.
    void keepInsideWorkArea();

Q_SIGNALS:
    void closed(const QString& label);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyFixedSize(QSize size);
    void setFixedSizeHint(bool fixed);
    // The room the window's content may take on its screen: the available area less the frame.
    QSize contentArea() const;
    QSize boundedToWorkArea(QSize size) const;

    QString label_;
    QWidget* content_ = nullptr;
    bool resizable_ = true;
    bool keptInsideWorkArea_ = false;
    QSize minimum_;  // as asked for; the minimum in force may be smaller on a small screen
};

}  // namespace host
