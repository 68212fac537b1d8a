// The document file.
//
// TEMPORARY: Serialize stores and loads a stand-in of the document file that
// holds only what opening a member needs: the marker, the format version and the
// member's password as its encrypted 96-byte block. The full document file (the
// place tree, the definitions, the rules, the settings, the profile values ...)
// and saving with backups replace it.

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/File.h"
#include "framework/UiServices.h"
#include "platform/Profile.h"
#include "store/PathUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A file refused after its own message was shown (wrong marker or version).
class CRefusedFileException : public CArchiveException {
public:
    using CArchiveException::CArchiveException;
};

// A document file is far below this; anything larger is not one of ours.
constexpr uint64_t MAX_DOCUMENT_FILE_BYTES = 256ull * 1024 * 1024;

void ShowMessage(uint32_t id, uint32_t style, std::string_view arg = {})
{
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(id, style, 0, arg);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
            return false;
        const uint64_t length = file.GetLength();
        if (length > MAX_DOCUMENT_FILE_BYTES)
            return false;
        bytes.resize(static_cast<size_t>(length));
        size_t got = 0;
        while (got < bytes.size()) {
            const size_t n = file.Read(bytes.data() + got, bytes.size() - got);
            if (n == 0)
                break;
            got += n;
        }
        bytes.resize(got);
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

}  // namespace

void CKavDoc::Serialize(CArchive& ar)
{
    if (!m_fieldKey)
        throw CArchiveException("no field key for the member's secret fields");
    if (ar.IsStoring()) {
        ar.WriteUInt32(DOC_FILE_MARKER);
        ar.WriteUInt32(DOC_FILE_VERSION);
        WriteScrambledField(ar, m_pHostSession->m_szPassword, *m_fieldKey);
        return;
    }
    // The profile values come first, as for the full file.
    const ProfileKey section = CProfile::Instance().OpenUserSection(m_pHostSession->m_szUserID);
    ReadProfileSettings(section, GetUserFolderString(), *m_pHostSession);
    m_bLastCloseClean = static_cast<int32_t>(section.GetDword("CloseSuccess", 1));
    if (ar.ReadUInt32() != DOC_FILE_MARKER) {
        ShowMessage(1135, MB_ICONEXCLAMATION);
        throw CRefusedFileException("not a document file");
    }
    const uint32_t version = ar.ReadUInt32();
    if (version > DOC_FILE_VERSION) {
        ShowMessage(1068, MB_ICONERROR);
        throw CRefusedFileException("document file of a newer version");
    }
    if (version < DOC_FILE_OLDEST_VERSION) {
        ShowMessage(1145, MB_ICONEXCLAMATION);
        throw CRefusedFileException("document file of a version too old");
    }
    const std::string password = ReadScrambledField(ar, *m_fieldKey, PASSWORD_MAX);
    std::memset(m_pHostSession->m_szPassword, 0, sizeof m_pHostSession->m_szPassword);
    CopyFieldBounded(m_pHostSession->m_szPassword, PASSWORD_MAX, password.c_str());
}

bool CKavDoc::LoadDocumentFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        ShowMessage(28730, MB_ICONEXCLAMATION, path);
        return false;
    }
    DeleteContents();
    try {
        CArchive ar = CArchive::ForLoading(std::move(bytes));
        Serialize(ar);
    } catch (const CRefusedFileException&) {
        return false;
    } catch (const CArchiveException&) {
        ShowMessage(28730, MB_ICONEXCLAMATION, path);
        return false;
    }
    if (m_pTermLines == nullptr)
        AllocateTerminal();
    return true;
}

bool CKavDoc::SaveDocumentFile(const std::string& path)
{
    CArchive ar = CArchive::ForStoring();
    try {
        Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    // Written beside the file and renamed over it only when complete, so that a
    // failed write leaves the previous file as it was.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const std::vector<uint8_t>& bytes = ar.Bytes();
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
