/*
 * Exercises FormBuilder and its helpers, from field descriptions to built editors. It covers
 * name-to-type mapping, initial values, conditional visibility, required-field errors, accessible
 * names, Enter in date and time fields, keyboard-opened pickers, and a select that can create
 * entries. Every test calls setFields first and only then reads or drives editors through
 * editor(key), value(key) and values(). Tests that press keys show the form, and some of them wait
 * for it to become active so that key events reach the focused editor.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "client/ui/form_builder.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "tests/ui/accessibility_verify.h"

using namespace xianyue::ui;

// Registers both types so the data columns and QFETCH can carry them inside QVariant.
Q_DECLARE_METATYPE(xianyue::ui::FormFieldDescription)
Q_DECLARE_METATYPE(xianyue::ui::FieldType)

namespace {

// The label is a fixed prefix plus the key, so a test can compare an editor's accessible name with
// description.label. The value stays an invalid QVariant when none is given.
FormFieldDescription field(const QString& key, FieldType type, const QVariant& value = QVariant()) {
    FormFieldDescription description;
    description.key = key;
    description.label = QStringLiteral("字段") + key;
    description.type = type;
    description.value = value;
    return description;
}

// A custom-fields value is a list of name/value maps; this builds a list with one entry.
QVariantList onePair(const QString& name, const QString& value) {
    return {QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}}};
}

}  // namespace

class FormBuilderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typeNames_data();
    void typeNames();
    void initialValues_data();
    void initialValues();
    void visibleWhen_data();
    void visibleWhen();
    void requiredFieldsShowInlineErrors();
    void everyControlIsNamed();
    void selectAllowingCreate();
    void enterSubmitsTheTypedDayOrTime_data();
    void enterSubmitsTheTypedDayOrTime();
    void pickerListsOpenFromTheKeyboard_data();
    void pickerListsOpenFromTheKeyboard();
};

// The last row checks that a name with no match falls back to Text instead of failing.
void FormBuilderTest::typeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<FieldType>("type");
    QTest::newRow("multi-select") << QStringLiteral("multi-select") << FieldType::MultiSelect;
    QTest::newRow("custom-fields") << QStringLiteral("custom-fields") << FieldType::CustomFields;
    QTest::newRow("image") << QStringLiteral("image") << FieldType::Image;
    QTest::newRow("unknown is text") << QStringLiteral("rich") << FieldType::Text;
}

void FormBuilderTest::typeNames() {
    QFETCH(QString, name);
    QFETCH(FieldType, type);
    QCOMPARE(fieldTypeFromName(name), type);
}

void FormBuilderTest::initialValues_data() {
    QTest::addColumn<FormFieldDescription>("description");
    QTest::addColumn<QVariant>("expected");
    // Builds number fields with precision 2 and an optional minimum. With no minimum the field
    // starts at 0, with a minimum of 5 it starts at 5, and the text "12.5" is parsed to 12.5.
    const auto number = [](std::optional<double> min, QVariant value) {
        FormFieldDescription description = field(QStringLiteral("n"), FieldType::Number, value);
        description.min = min;
        description.precision = 2;
        return description;
    };
    // Even with no value given, a custom-fields editor starts with one blank pair, not an empty
    // list.
    QTest::newRow("custom-fields: one empty pair")
        << field(QStringLiteral("k"), FieldType::CustomFields) << QVariant(onePair({}, {}));
    QTest::newRow("multi-select: empty list")
        << field(QStringLiteral("k"), FieldType::MultiSelect) << QVariant(QStringList());
    QTest::newRow("switch: off") << field(QStringLiteral("k"), FieldType::Switch)
                                 << QVariant(false);
    QTest::newRow("number: 0") << number(std::nullopt, {}) << QVariant(0.0);
    QTest::newRow("number: its minimum") << number(5.0, {}) << QVariant(5.0);
    QTest::newRow("number: given as text") << number(0.0, QStringLiteral("12.5")) << QVariant(12.5);
    // Every text-like kind, Image included, starts as an empty string. Each row name is built from
    // fieldTypeName.
    for (FieldType type : {FieldType::Text, FieldType::Password, FieldType::Textarea,
                           FieldType::Select, FieldType::Date, FieldType::Time, FieldType::Image})
        QTest::newRow(qPrintable(fieldTypeName(type) + QStringLiteral(": empty text")))
            << field(QStringLiteral("k"), type) << QVariant(QString());
    QTest::newRow("text: given") << field(QStringLiteral("k"), FieldType::Text,
                                          QStringLiteral("张三"))
                                 << QVariant(QStringLiteral("张三"));
    QTest::newRow("date: given") << field(QStringLiteral("k"), FieldType::Date,
                                          QStringLiteral("2024-07-18"))
                                 << QVariant(QStringLiteral("2024-07-18"));
    // A switch given the text "true" reads back as the bool true, just as a number given as text
    // reads back as a number.
    QTest::newRow("switch: given as text")
        << field(QStringLiteral("k"), FieldType::Switch, QStringLiteral("true")) << QVariant(true);
    QTest::newRow("custom-fields: given")
        << field(QStringLiteral("k"), FieldType::CustomFields,
                 onePair(QStringLiteral("游客"), QStringLiteral("成人")))
        << QVariant(onePair(QStringLiteral("游客"), QStringLiteral("成人")));
}

void FormBuilderTest::initialValues() {
    QFETCH(FormFieldDescription, description);
    QFETCH(QVariant, expected);
    // defaultFieldValue and the built editor must agree, and values() must carry the same entry
    // under the key.
    QCOMPARE(defaultFieldValue(description), expected);
    // The built control holds the same value.
    FormBuilder form;
    form.setFields({description});
    QCOMPARE(form.value(description.key), expected);
    QCOMPARE(form.values().value(description.key), expected);
}

// Each row gives a source kind, the value that shows the dependent field, and another value that
// hides it. In the text case the hiding value is the empty string.
void FormBuilderTest::visibleWhen_data() {
    QTest::addColumn<FieldType>("sourceType");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QVariant>("otherValue");
    QTest::newRow("select") << FieldType::Select << QVariant(QStringLiteral("transfer"))
                            << QVariant(QStringLiteral("cash"));
    QTest::newRow("switch") << FieldType::Switch << QVariant(true) << QVariant(false);
    QTest::newRow("text") << FieldType::Text << QVariant(QStringLiteral("是"))
                          << QVariant(QString());
}

void FormBuilderTest::visibleWhen() {
    QFETCH(FieldType, sourceType);
    QFETCH(QVariant, expected);
    QFETCH(QVariant, otherValue);
    // The source starts at otherValue, so the dependent field is hidden from the first build.
    FormFieldDescription source = field(QStringLiteral("source"), sourceType, otherValue);
    source.options = {{QStringLiteral("现金"), QStringLiteral("cash")},
                      {QStringLiteral("转账"), QStringLiteral("transfer")}};
    FormFieldDescription dependent = field(QStringLiteral("dependent"), FieldType::Text);
    dependent.visibleWhen = VisibleWhen{QStringLiteral("source"), expected};
    // A field that depends on a hidden field is hidden too.
    FormFieldDescription chained = field(QStringLiteral("chained"), FieldType::Text);
    // chained waits for dependent to be empty, which an untouched text field already is. So before
    // the source changes, only dependent being hidden keeps chained hidden.
    chained.visibleWhen = VisibleWhen{QStringLiteral("dependent"), QString()};

    FormBuilder form;
    form.setFields({source, dependent, chained});
    form.show();
    // Checks the visibility of the editor's parent widget, the widget the form shows and hides for
    // the field.
    const auto shown = [&form](const QString& key) {
        return form.editor(key)->parentWidget()->isVisibleTo(&form);
    };
    QVERIFY(!form.isFieldVisible(QStringLiteral("dependent")));
    QVERIFY(!shown(QStringLiteral("dependent")));
    QVERIFY(!form.isFieldVisible(QStringLiteral("chained")));

    QSignalSpy changed(&form, &FormBuilder::valueChanged);
    form.setValue(QStringLiteral("source"), expected);
    // A setValue from code emits valueChanged once, and that same change re-evaluates the
    // conditions.
    QCOMPARE(changed.count(), 1);
    QVERIFY(form.isFieldVisible(QStringLiteral("dependent")));
    QVERIFY(shown(QStringLiteral("dependent")));
    // chained appears as soon as dependent does, because its condition, an empty dependent, was
    // already met.
    QVERIFY(shown(QStringLiteral("chained")));

    form.setValue(QStringLiteral("source"), otherValue);
    QVERIFY(!shown(QStringLiteral("dependent")));
    QVERIFY(!shown(QStringLiteral("chained")));
    // Hidden fields keep their values.
    QVERIFY(form.values().contains(QStringLiteral("dependent")));
}

void FormBuilderTest::requiredFieldsShowInlineErrors() {
    FormFieldDescription name = field(QStringLiteral("name"), FieldType::Text);
    name.label = QStringLiteral("客户姓名");
    name.required = true;
    FormFieldDescription level = field(QStringLiteral("level"), FieldType::Select);
    level.label = QStringLiteral("客户等级");
    level.required = true;
    level.options = {{QStringLiteral("VIP"), QStringLiteral("vip")}};
    // Required, but shown only when level is "none", which is never one of its options. It
    // therefore stays hidden and must not block validation.
    FormFieldDescription hiddenRequired = field(QStringLiteral("bank"), FieldType::Text);
    hiddenRequired.required = true;
    hiddenRequired.visibleWhen = VisibleWhen{QStringLiteral("level"), QStringLiteral("none")};

    FormBuilder form;
    form.setFields({name, level, hiddenRequired});
    form.show();
    QVERIFY(!form.validateRequired());
    // The message is a prefix plus the label, and the prefix differs between a text field and a
    // select.
    QCOMPARE(form.error(QStringLiteral("name")), QStringLiteral("请输入客户姓名"));
    QCOMPARE(form.error(QStringLiteral("level")), QStringLiteral("请选择客户等级"));
    QCOMPARE(form.error(QStringLiteral("bank")), QString());
    // The editor carries an "invalid" dynamic property while the field has an error.
    QCOMPARE(form.editor(QStringLiteral("name"))->property("invalid").toBool(), true);
    // The error label is looked up under the field container, which is named "field_" plus the
    // key.
    auto* errorLabel = form.findChild<QWidget*>(QStringLiteral("field_name"))
                           ->findChild<QLabel*>(QStringLiteral("fieldError"));
    QVERIFY(errorLabel && errorLabel->isVisible());

    // Typing into the field clears its error.
    QTest::keyClicks(static_cast<QLineEdit*>(form.editor(QStringLiteral("name"))),
                     QStringLiteral("Lin"));
    // Typing alone clears the error, before validateRequired is called again.
    QCOMPARE(form.error(QStringLiteral("name")), QString());
    form.setValue(QStringLiteral("level"), QStringLiteral("vip"));
    // Validation passes once both visible required fields have values. bank still has none but
    // stays hidden.
    QVERIFY(form.validateRequired());
}

void FormBuilderTest::everyControlIsNamed() {
    QList<FormFieldDescription> descriptions;
    for (FieldType type :
         {FieldType::Text, FieldType::Password, FieldType::Textarea, FieldType::Select,
          FieldType::MultiSelect, FieldType::Date, FieldType::Time, FieldType::Number,
          FieldType::Switch, FieldType::CustomFields, FieldType::Image})
        descriptions.append(field(fieldTypeName(type), type));
    // Index 3 is the Select in the list above. allowCreate makes it build the variant with a text
    // entry, so that variant gets checked too.
    descriptions[3].allowCreate = true;
    FormBuilder form;
    form.setFields(descriptions);
    form.show();
    VERIFY_ACCESSIBLE(&form);
    // Each editor's accessible name must equal its field's label.
    for (const FormFieldDescription& description : descriptions)
        QCOMPARE(form.editor(description.key)->accessibleName(), description.label);
}

void FormBuilderTest::enterSubmitsTheTypedDayOrTime_data() {
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("submitted");
    QTest::addColumn<bool>("keypad");
    QTest::newRow("date") << FieldType::Date << "2025-03-14"
                          << "2025-03-14" << false;
    QTest::newRow("date, keypad Enter") << FieldType::Date << "2025-03-14"
                                        << "2025-03-14" << true;
    // February 30 is not a day, so Enter submits the old value 2024-01-01 instead of the typed
    // text.
    QTest::newRow("date, not a day keeps the old") << FieldType::Date << "2025-02-30"
                                                   << "2024-01-01" << false;
    // A time typed without a leading zero is submitted as 09:05.
    QTest::newRow("time") << FieldType::Time << "9:05"
                          << "09:05" << false;
}

// Enter right after typing submits what was typed: the field commits before the form reads it.
void FormBuilderTest::enterSubmitsTheTypedDayOrTime() {
    QFETCH(FieldType, type);
    QFETCH(QString, typed);
    QFETCH(QString, submitted);
    QFETCH(bool, keypad);
    // The old value has the right form for the field type, so the fall-back row has something
    // valid to keep.
    const QString old =
        type == FieldType::Date ? QStringLiteral("2024-01-01") : QStringLiteral("08:00");
    FormBuilder form;
    form.setFields({field(QStringLiteral("when"), type, old)});
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* input = static_cast<QLineEdit*>(form.editor(QStringLiteral("when")));
    input->setFocus();
    // Selecting all makes the typed characters replace the old value rather than add to it.
    input->selectAll();
    QTest::keyClicks(input, typed);
    QString seen;
    // The value is read inside the submitRequested handler, so it shows what the form holds at the
    // moment of submitting, not afterwards.
    connect(&form, &FormBuilder::submitRequested, this,
            [&] { seen = form.value(QStringLiteral("when")).toString(); });
    // Keypad Enter arrives as Key_Enter with KeypadModifier and the main key as Key_Return, and
    // both must submit.
    QTest::keyClick(input, keypad ? Qt::Key_Enter : Qt::Key_Return,
                    keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(seen, submitted);
}

void FormBuilderTest::pickerListsOpenFromTheKeyboard_data() {
    QTest::addColumn<FieldType>("type");
    // The key and modifiers travel as int in the data table and are cast back when the key is
    // sent.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("date, Alt+Down") << FieldType::Date << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("date, F4") << FieldType::Date << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("time, Alt+Down") << FieldType::Time << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("time, F4") << FieldType::Time << int(Qt::Key_F4) << int(Qt::NoModifier);
}

// The calendar and the time list open from the keyboard, and Enter there chooses.
void FormBuilderTest::pickerListsOpenFromTheKeyboard() {
    QFETCH(FieldType, type);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    FormBuilder form;
    form.setFields({field(QStringLiteral("when"), type)});
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* input = form.editor(QStringLiteral("when"));
    input->setFocus();
    QTest::keyClick(input, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The popup is looked up as a child of the editor: a QCalendarWidget for dates, a QListWidget
    // for times.
    QWidget* popup = type == FieldType::Date
                         ? static_cast<QWidget*>(input->findChild<QCalendarWidget*>())
                         : static_cast<QWidget*>(input->findChild<QListWidget*>());
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    QWidget* target = QApplication::focusWidget();
    // Focus must have moved into the popup; otherwise Return would go to the editor instead.
    QVERIFY(target && (target == popup || popup->isAncestorOf(target)));
    QTest::keyClick(target, Qt::Key_Return);
    QTRY_VERIFY(!popup->isVisible());
    // The field started empty, so a non-empty value shows that Return in the popup chose an entry.
    QVERIFY(!form.value(QStringLiteral("when")).toString().isEmpty());
}

void FormBuilderTest::selectAllowingCreate() {
    FormFieldDescription description = field(QStringLiteral("bank"), FieldType::Select);
    description.allowCreate = true;
    description.options = {{QStringLiteral("招商银行"), QStringLiteral("cmb")}};
    FormBuilder form;
    form.setFields({description});
    form.show();
    auto* select = qobject_cast<SelectInput*>(form.editor(QStringLiteral("bank")));
    QVERIFY(select);
    // With allowCreate, the empty-list hint asks the user to type and then press Enter.
    QCOMPARE(select->emptyText(), QStringLiteral("输入后按回车新建"));

    QTest::keyClicks(select->lineEdit(), QStringLiteral("Xingye"));
    QCOMPARE(select->visibleHint(), QStringLiteral("输入后按回车新建"));
    // Enter on text that matches no option adds it as a new entry: the count goes from the one
    // option to two, and the value becomes the typed text.
    QTest::keyClick(select->lineEdit(), Qt::Key_Return);
    QCOMPARE(form.value(QStringLiteral("bank")).toString(), QStringLiteral("Xingye"));
    QCOMPARE(select->count(), 2);
    // Once the new entry exists, the hint is gone.
    QCOMPARE(select->visibleHint(), QString());

    // Without allowCreate an empty list says "暂无数据".
    SelectInput plain;
    plain.show();
    QCOMPARE(plain.emptyText(), QStringLiteral("暂无数据"));
    // The plain select's hint is checked only after its popup has been opened.
    plain.showPopup();
    QCOMPARE(plain.visibleHint(), QStringLiteral("暂无数据"));
}

QTEST_MAIN(FormBuilderTest)
#include "tst_form_builder.moc"
