// The line decoders' uncompressed mode (StretchDecoders.h), built for
// every build of the line decoders: the trees drawing runs as they come,
// and the tables in either bit order with the row drawn at the line's end.
#include "codec/StretchDecoders.h"

namespace quillon::lines {

#define QUILLON_STRETCHES(Codes, kDeferred)                                                                    \
    template Stretch<Codes::State, DrawnRuns> ReadStretch<Codes, DrawnRuns>(FaxDecoder&, int64_t,              \
                                                                            Stretch<Codes::State, DrawnRuns>); \
    template OneDimensionalPlace<Codes::State> RunsAfterExtension<Codes, kDeferred>(                           \
        FaxDecoder&, LineRuns<kDeferred>&, uint32_t*, OneDimensionalPlace<Codes::State>);                      \
    template TwoDimensionalPlace<Codes::State> ModesAfterExtension<Codes, StepCursor, kDeferred, false>(       \
        FaxDecoder&, LineRuns<kDeferred>&, uint32_t*, const RunList&, TwoDimensionalPlace<Codes::State>);      \
    template TwoDimensionalPlace<Codes::State> ModesAfterExtension<Codes, StepCursor, kDeferred, true>(        \
        FaxDecoder&, LineRuns<kDeferred>&, uint32_t*, const RunList&, TwoDimensionalPlace<Codes::State>);

QUILLON_STRETCHES(TreeCodes, false)
QUILLON_STRETCHES(TableCodes<false>, true)
QUILLON_STRETCHES(TableCodes<true>, true)

// PairCursor goes with the tables alone.
template TwoDimensionalPlace<TableCodes<false>::State> ModesAfterExtension<TableCodes<false>, PairCursor, true, false>(
    FaxDecoder&, LineRuns<true>&, uint32_t*, const RunList&, TwoDimensionalPlace<TableCodes<false>::State>);
template TwoDimensionalPlace<TableCodes<false>::State> ModesAfterExtension<TableCodes<false>, PairCursor, true, true>(
    FaxDecoder&, LineRuns<true>&, uint32_t*, const RunList&, TwoDimensionalPlace<TableCodes<false>::State>);
template TwoDimensionalPlace<TableCodes<true>::State> ModesAfterExtension<TableCodes<true>, PairCursor, true, false>(
    FaxDecoder&, LineRuns<true>&, uint32_t*, const RunList&, TwoDimensionalPlace<TableCodes<true>::State>);
template TwoDimensionalPlace<TableCodes<true>::State> ModesAfterExtension<TableCodes<true>, PairCursor, true, true>(
    FaxDecoder&, LineRuns<true>&, uint32_t*, const RunList&, TwoDimensionalPlace<TableCodes<true>::State>);

#undef QUILLON_STRETCHES

}  // namespace quillon::lines
