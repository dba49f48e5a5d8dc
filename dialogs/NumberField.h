// A single-line number field that takes digits only, as the settings
// dialogs use for their counts and sizes.
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <optional>

namespace quillon::dialogs {

class NumberField : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberField(QWidget* parent);

    void SetNumber(long long value);
    // The field's number, or nothing when it is empty or beyond 32 bits.
    // Typing gives digits only, but a signed setting shows its minus sign
    // and must read back. Callers cut the number to the width they store.
    std::optional<int64_t> Number() const;
    // Tells the user the field holds no number: a beep and the focus.
    void Refuse();
};

}  // namespace quillon::dialogs
