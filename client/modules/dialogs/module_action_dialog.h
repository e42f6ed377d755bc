#pragma once

#include "client/modules/dialogs/action_dialog_payload.h"

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class FormBuilder;
}

namespace xianyue::modules {

class CsvFilePicker;

// Where a generic action form is shown. Picture fields and the CSV picker of imports exist only
// in the form's own window.
enum class DialogPresentation { InPage, InWindow };

// The generic action form, described entirely by its payload: a header with the title and a
// close button, the subtitle, the fields in two columns with their labels on top, and the footer
// "取消", the optional secondary button and the submit button. It only collects values: whoever
// hosts it (an in-page dialog or a window view) runs the submission and calls setBusy().
class ModuleActionDialog : public QWidget {
    Q_OBJECT

public:
    // With a window context, fields with a remote source get the pickers areas registered for
    // it (action_form_extensions.h); without one they stay plain multi-selects.
    ModuleActionDialog(ActionDialogPayload payload, DialogPresentation presentation,
                       QWidget* parent = nullptr, core::WindowContext* context = nullptr);

    const ActionDialogPayload& payload() const { return m_payload; }
    // One entry per field key, hidden fields included; an import's CSV text under
    // `file_content`.
    QJsonObject values() const;

    // Locks the buttons while a submission runs; Enter and Esc do nothing meanwhile.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // Checks the form and emits submitted() when it passes.
    void submit();

    ui::FormBuilder* form() const { return m_form; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* secondaryButton() const { return m_secondary; }
    QPushButton* primaryButton() const { return m_primary; }
    CsvFilePicker* csvPicker() const { return m_csvPicker; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void submitted(const QJsonObject& values);
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void installCsvPicker();
    bool checkBeforeSubmit();
    void requestClose();

    ActionDialogPayload m_payload;
    DialogPresentation m_presentation;
    // Initial values of the fields this presentation does not show.
    QJsonObject m_hiddenValues;
    bool m_busy = false;
    QWidget* m_header = nullptr;
    QLabel* m_subtitle = nullptr;
    QScrollArea* m_scroll = nullptr;
    ui::FormBuilder* m_form = nullptr;
    QWidget* m_footer = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_secondary = nullptr;
    QPushButton* m_primary = nullptr;
    CsvFilePicker* m_csvPicker = nullptr;
};

// The action whose `file` field is a CSV picker in the form's window.
inline constexpr QStringView kCsvImportAction = u"导入公海客户";

}  // namespace xianyue::modules
