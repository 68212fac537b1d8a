#pragma once
// The member's document hands the text views and tree panes their look: the
// fonts, attribute colours, line spacing, smooth paging and tab width it keeps,
// and the desktop's wheel setting. Run after the document is loaded and after
// its settings change; the views follow on update hint 0.

void ApplyDocumentViewSettings();
