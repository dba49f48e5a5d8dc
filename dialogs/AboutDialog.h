// "About Quillon": the program's name and version, and links to the home
// page and the support address.
#pragma once

#include "dialogs/Placement.h"

namespace quillon::dialogs {

class HyperLink;

inline constexpr char kHomePageAddress[] = "https://brindlecot.example/quillon";
inline constexpr char kSupportAddress[] = "quillon-support@brindlecot.example";

// "Quillon Version 0.1.0", from the application's version when it has one.
QString VersionText();

// No buttons: Enter, Esc, the close box or a left click anywhere outside
// the links ends it.
class AboutDialog : public CentredDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* owner);

    HyperLink* homePage() const { return homePage_; }
    HyperLink* support() const { return support_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildGroup();

    HyperLink* homePage_ = nullptr;
    HyperLink* support_ = nullptr;
};

// Shows the dialog modally, owned by `owner`.
void ShowAboutDialog(QWidget* owner);

}  // namespace quillon::dialogs
