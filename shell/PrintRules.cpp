#include "shell/PrintRules.h"

#include <algorithm>
#include <cmath>

namespace quillon::shell {

PrintPlacement PlacePrintedPage(Size hundredths, int dpiX, int dpiY, int g, int m) {
    PrintPlacement p;
    // The page at 100 % on this device.
    const int64_t pw = int64_t{hundredths.width} * dpiX / 100;
    const int64_t ph = int64_t{hundredths.height} * dpiY / 100;
    if (pw <= 0 || ph <= 0 || g <= 0 || m <= 0) return p;
    const double across = static_cast<double>(g) / static_cast<double>(pw);
    const double down = static_cast<double>(static_cast<float>(static_cast<double>(m) / static_cast<double>(ph)));
    double s = std::min(across, down);
    // The largest whole percentage strictly below the exact fit.
    s = (std::ceil(s * 100.0) - 1.0) * 0.01;
    int64_t dw;
    int64_t dh;
    if (s > 0) {
        dw = static_cast<int64_t>(static_cast<double>(pw) * s);
        dh = static_cast<int64_t>(static_cast<double>(ph) * s);
    } else {
        // More than a hundred times too large for the sheet.
        dw = g - 10;
        dh = m - 10;
    }
    dw = std::min<int64_t>(dw, g);
    dh = std::min<int64_t>(dh, m);
    p.width = static_cast<int>(dw);
    p.height = static_cast<int>(dh);
    p.x = static_cast<int>((g - dw) / 2);
    p.y = static_cast<int>((m - dh) / 2);
    p.scale = s;
    return p;
}

}  // namespace quillon::shell
