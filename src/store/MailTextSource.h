#pragma once
// Whether an entry's text to show is its stored body as it is, so that a reader
// of many bodies can look at the bytes without the mail text's parse or a copy.

class CItem;

bool IsMailTextTheBody(const CItem& it);
