/*
 * Tests the composed texts a document keeps by number and kind. GetComDoc hands out a text backed
 * by a file in the scratch folder, SaveComDocs writes the texts back together, and DeleteComDoc
 * removes the file. The maker must be installed before the first GetComDoc, which SetUp does.
 */
#include "mailtext/ComDoc.h"
#include "store/ItemKinds.h"
#include "store/KavDocTestUtil.h"

#include <filesystem>

namespace {

class ComDocCache : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        CComDoc::InstallMaker();
        CParagraph::ResetDefaults();
    }
};

TEST_F(ComDocCache, NumbersBeyondSixteenBitsAreTextsOfTheirOwn)
{
    // 65539 is 65536 + 3, so a number cut to 16 bits would find text 3 again.
    WriteTextFile(PathOf("~C000003.MSG"), "three");
    WriteTextFile(PathOf("~C065539.MSG"), "sixty-five thousand five hundred thirty-nine");
    CComposedText* small = m_doc->GetComDoc(3, KIND_POST_OFFLINE);
    CComposedText* large = m_doc->GetComDoc(65539, KIND_POST_OFFLINE);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, small);
    EXPECT_EQ(small->GetText(), "three");
    EXPECT_EQ(large->GetText(), "sixty-five thousand five hundred thirty-nine");
}

TEST_F(ComDocCache, TheDocumentSaveWritesEveryCachedText)
{
    CComDoc* text = CComDoc::From(m_doc->GetComDoc(4, KIND_MAIL_TO_SEND));
    ASSERT_NE(text, nullptr);
    text->InsertTextBlock({0, 0}, "line one\r\nline two", false);
    // The same number under another kind is a separate text with a separate file, ~T instead of
    // ~C.
    CComDoc* tmpl = CComDoc::From(m_doc->GetComDoc(4, KIND_TEMPLATE));
    tmpl->InsertChar({0, 0}, 'T');
    EXPECT_TRUE(m_doc->SaveComDocs());
    EXPECT_EQ(ReadTextFile(PathOf("~C000004.MSG")), "line one\nline two");
    EXPECT_EQ(ReadTextFile(PathOf("~T000004.MSG")), "T");
    m_doc->DeleteComDoc(4, KIND_MAIL_TO_SEND);
    EXPECT_FALSE(std::filesystem::exists(PathOf("~C000004.MSG")));
}

TEST_F(ComDocCache, AnUnreadableTextIsNeverWrittenOverItsFile)
{
    const std::string path = PathOf("~C000005.MSG");
    WriteTextFile(path, "x");
    // Growing the file puts it one byte over the limit without writing out the content.
    std::filesystem::resize_file(path, COMDOC_MAX_FILE_BYTES + 1);
    CComDoc* text = CComDoc::From(m_doc->GetComDoc(5, KIND_POST_OFFLINE));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsLoadFailed());
    // The edit gives the save something to write, yet the save must report failure and leave the
    // size alone.
    text->InsertChar({0, 0}, 'y');
    EXPECT_FALSE(m_doc->SaveComDocs());
    EXPECT_EQ(std::filesystem::file_size(path), COMDOC_MAX_FILE_BYTES + 1);
}

}  // namespace
