// "Input page number": the page to show, from a list of all of them.
#pragma once

#include "dialogs/Placement.h"

class QComboBox;
class QLabel;

namespace quillon::dialogs {

class PageNumberDialog : public CentredDialog {
    Q_OBJECT
public:
    // `currentPage` is 0-based, of `pageCount` pages.
    PageNumberDialog(QWidget* owner, int currentPage, int pageCount);

    // The page index, as last chosen.
    int Page() const { return page_; }
    QComboBox* list() const { return list_; }
    QLabel* total() const { return total_; }

private:
    int page_ = 0;
    QComboBox* list_ = nullptr;
    QLabel* total_ = nullptr;
};

}  // namespace quillon::dialogs
