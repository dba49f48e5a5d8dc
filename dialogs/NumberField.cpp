/*
 * A line edit whose validator limits typing, while Number() does the range check when the text is
 * read.
 */
#include "dialogs/NumberField.h"

#include <QApplication>
#include <QRegularExpressionValidator>
#include <limits>

namespace quillon::dialogs {

NumberField::NumberField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
}

void NumberField::SetNumber(long long value) { setText(QString::number(value)); }

std::optional<int64_t> NumberField::Number() const {
    bool ok = false;
    // A failed parse yields 0, which is within range, so ok has to be tested as well as fits.
    const qlonglong value = text().toLongLong(&ok);
    const bool fits = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<uint32_t>::max();
    if (!ok || !fits) return std::nullopt;
    return value;
}

void NumberField::Refuse() {
    QApplication::beep();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

}  // namespace quillon::dialogs
