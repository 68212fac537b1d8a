#pragma once
// The reading of reserved texts that announcements, boards and clipping folders
// share: the entries reserved for reading are collected (at most 512 a time),
// their numbers go out as range lines of about 60 characters, and each article
// the host prints, up to its "next>" or the "＞" after a line's last article, is
// appended to the place's body file. What the host wants after the last
// article, and what a board reads out of an article's lines, belong to the
// place's own reader.

#include <cstdint>
#include <string>
#include <vector>

class CAutoPatrol;
class CItem;
class CItemArray;
struct ItemCursor;

class CArticleReading {
public:
    explicit CArticleReading(CAutoPatrol& engine) : m_engine(engine) {}
    virtual ~CArticleReading() = default;
    CArticleReading(const CArticleReading&) = delete;
    CArticleReading& operator=(const CArticleReading&) = delete;

    // Reads the reserved entries of the list, walking from the index to the end
    // (downward: from the end down to the index). An entry that the line took
    // away before its text was complete keeps its reservation for the next
    // patrol; while the status word is 0 the list's first reserved index is set
    // anew. False when the body file could not be opened (the status word says so).
    bool Read(CItemArray& list, int32_t from, bool downward);
    // Read on the place's own list, when it holds reservations. changedFromTop:
    // a list with unsaved changes (a listing just reserved new entries) is
    // walked from its first entry.
    void ReadPlace(ItemCursor& cursor, bool downward, bool changedFromTop = false);

    // The numbers a reading step takes from one list and patrol at most; the
    // entries beyond stay reserved for the next one.
    static constexpr size_t kReadLimit = 512;

protected:
    // The host's "＞" after a line's last article; more: another line of
    // numbers follows (NextLine() then asks for it).
    virtual void AfterLastArticle(bool more) = 0;
    // The line by which the host refuses the numbers, or none.
    virtual const std::string* RefusalLine() const { return nullptr; }
    // Up to the start of the article: the rest of the echoed line.
    virtual int WaitArticleStart();
    virtual void BeginArticle() {}
    // Every line of the article as it comes, counted from 1.
    virtual void TakeLine(const std::string& /*line*/, int32_t /*lineNumber*/) {}
    // The stored entry, before it is announced.
    virtual void FinishEntry(CItem& /*entry*/) {}

    // "M": back to the place's prompt for the next line of numbers.
    void NextLine();

    CAutoPatrol& m_engine;

private:
    struct Asked {
        int32_t number;
        int32_t index;
    };
    enum class Outcome { Next, LastOfLine, Refused, Stopped };

    std::vector<Asked> Collect(CItemArray& list, int32_t from, bool downward);
    Outcome ReadArticle(CItemArray& list, const Asked& asked, bool more);
    void Store(CItemArray& list, int32_t index, const std::string& text, int32_t lines);
};
