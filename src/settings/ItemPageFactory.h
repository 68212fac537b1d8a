#pragma once
// The item pages this version has, by their place in the Properties window.

#include "settings/ModelessPropSheet.h"

// A new page, or none for a page this version does not have.
CItemPage* MakeItemPage(PropPage page);
