/*
 * Holds the one process-wide maker pointer through which new composed texts are created.
 */
#include "store/ComposedText.h"

namespace {
ComposedTextMaker g_maker = nullptr;
}

void SetComposedTextMaker(ComposedTextMaker maker) { g_maker = maker; }

std::unique_ptr<CComposedText> MakeComposedText() { return g_maker != nullptr ? g_maker() : nullptr; }
