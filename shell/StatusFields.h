// The status bar's five fields: the message (or the prompt of the
// highlighted menu item), then coding, page, size and zoom at fixed widths.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <vector>

namespace quillon::shell {

class StatusFields : public QObject {
    Q_OBJECT
public:
    explicit StatusFields(QStatusBar* bar);

    void SetCoding(const QString& text) { coding_->setText(text); }
    void SetPage(const QString& text) { page_->setText(text); }
    void SetSize(const QString& text) { size_->setText(text); }
    void SetZoom(const QString& text) { zoom_->setText(text); }
    // While a menu is open the bar shows one field with the item's prompt.
    void ShowPrompt(const QString& prompt);
    void ShowFields();

    QString message() const { return message_->text(); }
    // false while a prompt has the bar to itself.
    bool fieldsShown() const { return !fixedFields_.empty() && !fixedFields_.front()->isHidden(); }
    QString coding() const { return coding_->text(); }
    QString page() const { return page_->text(); }
    QString size() const { return size_->text(); }
    QString zoom() const { return zoom_->text(); }

private:
    QLabel* AddField(QStatusBar* bar, const char* icon, int width, bool stretch);

    QLabel* message_ = nullptr;
    QLabel* coding_ = nullptr;
    QLabel* page_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* zoom_ = nullptr;
    std::vector<QWidget*> fixedFields_;
};

}  // namespace quillon::shell
