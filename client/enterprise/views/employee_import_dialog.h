#pragma once

// Employee import: the form shared by the page's dialog (EmployeeImportDialog) and the window
// of kind "employee-import" (EmployeeImportWindowView), and the relay between that window and the
// main window. The file goes to the service for a preview first; importing is possible only
// while the preview of the chosen file has no errors.

#include "client/enterprise/enterprise_store.h"

#include <QJsonObject>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class SelectInput;
}

namespace xianyue::enterprise {

inline constexpr QStringView kEmployeeImportKind = u"employee-import";
inline constexpr QStringView kEmployeeImportRequestTopic = u"employee-import:request";
inline constexpr QStringView kEmployeeImportResultTopic = u"employee-import:result";
inline constexpr std::chrono::milliseconds kEmployeeImportTimeLimit{30'000};
inline constexpr qint64 kMaxImportFileBytes = 10 * 1024 * 1024;

// What the service answered to a preview or an import; `ok` false carries the message shown.
struct ImportOutcome {
    bool ok = false;
    QString message;
    QJsonObject preview;
    qint64 imported = 0;
};

// "员工导入仅支持后端模板生成的 XLSX 文件" unless the name ends in ".xlsx" (any case).
bool isImportFileName(const QString& fileName);
// Whether "开始导入" may run: a file, and no preview with errors.
bool importAllowed(bool hasFile, const std::optional<QJsonObject>& preview);

class EmployeeImportForm : public QWidget {
    Q_OBJECT

public:
    // Runs "preview" or "import" for the chosen file; never throws.
    using Runner = std::function<QCoro::Task<ImportOutcome>(QString action, ImportUpload upload)>;

    EmployeeImportForm(bool inWindow, QList<NamedOption> stores, QString defaultStoreId,
                       Runner runner, QWidget* parent = nullptr);

    // Reads a chosen file; false with a warning when refused.
    bool chooseFile(const QString& path);
    void setFile(const QString& fileName, const QByteArray& content);
    QCoro::Task<void> preview();
    QCoro::Task<void> runImport();

    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* fileLabel() const { return m_file; }
    QLabel* resultLabel() const { return m_result; }
    QTableWidget* rowsTable() const { return m_rows; }
    QTableWidget* issuesTable() const { return m_issues; }
    ui::SelectInput* storeSelect() const { return m_store; }
    void setStores(const QList<NamedOption>& stores, const QString& defaultStoreId);

Q_SIGNALS:
    void closeRequested();
    void imported(const QString& message);

private:
    void showPreview(const QJsonObject& preview);
    void clearResult();
    void updateButtons();
    ImportUpload upload() const;

    Runner m_runner;
    QPushButton* m_choose;
    QLabel* m_file;
    ui::SelectInput* m_store;
    QLabel* m_result;
    QTableWidget* m_rows;
    QTableWidget* m_issues;
    QPushButton* m_close;
    QPushButton* m_preview;
    QPushButton* m_import;
    QString m_fileName;
    QByteArray m_content;
    std::optional<QJsonObject> m_lastPreview;
    bool m_busy = false;
};

// The page's import dialog: loads the active stores itself, then shows the form over `anchor`.
class EmployeeImportDialog {
public:
    static QCoro::Task<void> open(QWidget* anchor, core::WindowContext& context,
                                  QString defaultStoreId, std::function<void()> onImported);
};

// The window of kind "employee-import": the form, sending its work to the main window.
class EmployeeImportWindowView : public QWidget {
    Q_OBJECT

public:
    EmployeeImportWindowView(core::WindowContext& context, const QJsonValue& payload,
                             QWidget* parent = nullptr);
    EmployeeImportForm* form() const { return m_form; }

    static QString timeoutText() {
        return QStringLiteral("主窗口未完成导入请求，请关闭后重新打开页面核对数据");
    }
    static QString notSentText() {
        return QStringLiteral("导入请求未能同步到主窗口，请关闭后重新打开页面");
    }

private:
    EmployeeImportForm* m_form = nullptr;
};

void registerEmployeeImportWindow();

}  // namespace xianyue::enterprise
