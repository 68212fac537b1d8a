#pragma once
// A composed text (a post, a mail, a comment or a template being written) as
// the member's document keeps it: the document caches one object per "~C" or
// "~T" file, saves them with itself and hands them to the windows. The
// compose document itself belongs to the mail text layer, which installs the
// maker of its objects here at start-up; the store only knows this face.
//
// UI thread only.

#include "framework/Document.h"

#include <cstdint>
#include <memory>
#include <string>

class CComposedText : public CDocument {
public:
    // Reads the file: a missing file is an empty text and no failure.
    virtual bool OnOpenDocument(const std::string& path) = 0;
    // Saves to the path it was opened from, without asking.
    virtual bool DoFileSave() = 0;
    virtual bool IsEmpty() const = 0;
    virtual int32_t GetLineCount() const = 0;
    // The display line from the column on, its tabs expanded.
    virtual std::string GetExpandedLine(int32_t column, int32_t line) const = 0;
    // Wraps every paragraph again with the current wrap settings.
    virtual void RecalcLines() = 0;
    // The text as it is saved: the body's paragraphs joined by LF.
    virtual std::string GetText() const = 0;
};

using ComposedTextMaker = std::unique_ptr<CComposedText> (*)();
void SetComposedTextMaker(ComposedTextMaker maker);
// A new, empty composed text; none while no maker is installed.
std::unique_ptr<CComposedText> MakeComposedText();
