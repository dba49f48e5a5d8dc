/*
 * Builds a tabbed dialog once, in its constructor, and from then on only displays it. Each tab has
 * its own function, which gets finished strings from a Make...Texts helper and lays them out as
 * rows, so number and date formatting stays out of the layout code. Widgets pass to Qt parents as
 * they are added, which is why nothing here is deleted by hand. ShowPropertiesSheet is the
 * blocking way in.
 */
#include "dialogs/PropertiesSheet.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs/PathLabel.h"
#include "dialogs/PropertiesText.h"

namespace quillon::dialogs {

namespace {

// A page of label and value rows.
QFormLayout* NewPage(QTabWidget* tabs, const QString& caption) {
    auto* page = new QWidget(tabs);
    // The name is the caption as already translated, so a lookup by object name depends on the
    // language in use.
    page->setObjectName(caption);
    tabs->addTab(page, caption);
    // The tabs own the page and the page owns this layout, so callers only borrow the pointer.
    // Fields added to the form become children of the page.
    return new QFormLayout(page);
}

// A value field: a sunken, read-only text.
QLabel* SunkenText(const QString& text) {
    // Has no parent yet; adding it to a form row gives it one.
    auto* field = new QLabel(text);
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Left on automatic detection, a QLabel would render a text that looks like HTML as markup.
    field->setTextFormat(Qt::PlainText);
    return field;
}

QLabel* PlainText(const QString& text) {
    auto* field = new QLabel(text);
    field->setTextFormat(Qt::PlainText);
    return field;
}

// Without a path the location is a placeholder such as "(Clipboard)", not something to show as a
// path, so it gets an ordinary label.
QWidget* LocationField(const FileInfoTexts& texts, bool hasPath) {
    if (!hasPath) return PlainText(texts.location);
    auto* label = new PathLabel;
    label->SetPath(texts.location);
    return label;
}

void AddFileInfoPage(QTabWidget* tabs, const std::string& path) {
    const FileInfoTexts texts = MakeFileInfoTexts(path, QLocale());
    QFormLayout* form = NewPage(tabs, QCoreApplication::translate("PropertiesSheet", "Image File Info "));
    // Tests the path for emptiness just as MakeFileInfoTexts does, so the placeholder and the kind
    // of label go together.
    form->addRow(QCoreApplication::translate("PropertiesSheet", "File Location"), LocationField(texts, !path.empty()));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "File Size"), SunkenText(texts.size));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "File Atrtribute"), SunkenText(texts.attributes));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "Created Date"), SunkenText(texts.created));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "Last Modified Date"), SunkenText(texts.modified));
}

void AddPageInfoPage(QTabWidget* tabs, const PropertiesValues& values) {
    const PageTexts texts = MakePageTexts(values);
    QFormLayout* form = NewPage(tabs, QCoreApplication::translate("PropertiesSheet", "Image Page Info"));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "Page Width"), PlainText(texts.width));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "Page Height"), PlainText(texts.height));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "Color depth"), PlainText(texts.colorDepth));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "X Resolution"), PlainText(texts.xResolution));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "Y Resolution"), PlainText(texts.yResolution));
}

void AddFaxInfoPage(QTabWidget* tabs, const PropertiesValues& values) {
    const FaxTexts texts = MakeFaxTexts(values);
    QFormLayout* form = NewPage(tabs, QCoreApplication::translate("PropertiesSheet", "Fax Info"));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "FAX Width"), PlainText(texts.width));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "FAX Height"), PlainText(texts.height));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "Ecode Mode"), PlainText(texts.coding));
    form->addRow(QCoreApplication::translate("PropertiesSheet", "Bit Order"), PlainText(texts.bitOrder));
}

}  // namespace

PropertiesSheet::PropertiesSheet(QWidget* owner, const PropertiesValues& values) : CentredDialog(owner) {
    setWindowTitle(QCoreApplication::translate("PropertiesSheet", "Fax Image Properties"));
    tabs_ = new QTabWidget(this);
    // The order of these calls is the order of the tabs; the file page becomes index 0, the one
    // selected below.
    AddFileInfoPage(tabs_, values.filePath);
    AddPageInfoPage(tabs_, values);
    AddFaxInfoPage(tabs_, values);
    tabs_->setCurrentIndex(0);

    // Nothing here can be changed, so the sheet ends with Close alone.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it through rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
}

// The labels hold their own texts once the constructor returns. exec() blocks until the sheet is
// closed, and its result is dropped because there is nothing to apply.
void ShowPropertiesSheet(QWidget* owner, const PropertiesValues& values) {
    PropertiesSheet sheet(owner, values);
    sheet.exec();
}

}  // namespace quillon::dialogs
