// The body file of a list: the append handle that storing callers write through,
// and the reads of single bodies.

#include "store/ItemArray.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <climits>
#include <sys/stat.h>

namespace {

constexpr uint32_t MSG_CANNOT_OPEN = 28689;  // "%1 がｵｰﾌﾟﾝできません"

// Any thread: the UI services carry a box asked from a worker to the UI thread.
void ShowCannotOpen(const std::string& name)
{
    CUiServices* ui = GetApp().m_pUiServices;
    if (ui != nullptr)
        ui->MessageBox(MSG_CANNOT_OPEN, MB_OK | MB_ICONERROR, 0, name);
}

// -1 when the file is missing or unreadable.
int64_t FileSize(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace

std::string CItemArray::MakeDataFileName() const
{
    IStoreDocument* doc = GetStoreDocument();
    if (doc == nullptr || m_pOwner == nullptr)
        return std::string();
    return doc->MakeContentsPath(m_pOwner->m_szCode, m_pOwner->m_nKind, m_pOwner->m_nNumber, m_pOwner->m_dwFlags);
}

int CItemArray::OpenDataFile(int textMode)
{
    const std::string name = MakeDataFileName();
    {
        CSingleLock lock(m_bodyLock);
        if (m_pDataFile && m_pDataFile->GetPath() != name)
            m_pDataFile.reset();
        if (!m_pDataFile && !name.empty())
            m_pDataFile = std::make_unique<CDiskBodyFile>(name);
        uint64_t length = 0;
        if (m_pDataFile && m_pDataFile->OpenOrCreate() && m_pDataFile->GetLength(length)) {
            m_bDataTextMode = textMode != 0;
            m_nDataPos = length;
            return 0;
        }
        m_pDataFile.reset();
    }
    // Outside the lock: the box waits for the member, and the other thread may
    // need the body file meanwhile.
    ShowCannotOpen(name);
    return DATA_FILE_ERROR;
}

bool CItemArray::IsDataFileOpen()
{
    CSingleLock lock(m_bodyLock);
    return m_pDataFile && m_pDataFile->IsOpen();
}

int CItemArray::OpenForRead(int32_t offset)
{
    return OpenForRead(m_bodyReader, offset);
}

int CItemArray::OpenForRead(CMyFile& reader, int64_t offset)
{
    {
        // The append handle writes straight to the file, so there is nothing to
        // flush; taking the lock waits for a write in progress on the other thread.
        CSingleLock lock(m_bodyLock);
    }
    const std::string name = MakeDataFileName();
    reader.Close();
    bool opened = !name.empty() && offset >= 0 &&
                  reader.Open(name, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
    if (opened) {
        try {
            reader.Seek(offset, CFile::begin);
        } catch (const CFileException&) {
            reader.Close();
            opened = false;
        }
    }
    if (!opened) {
        if (IStoreDocument* doc = GetStoreDocument())
            doc->AddEventLogFormat(MSG_CANNOT_OPEN, name);
        return DATA_FILE_ERROR;
    }
    return 0;
}

int64_t CItemArray::GetDataPosition()
{
    CSingleLock lock(m_bodyLock);
    return m_pDataFile ? static_cast<int64_t>(m_nDataPos) : -1;
}

int64_t CItemArray::WriteDataText(std::string_view text)
{
    if (!m_bDataTextMode) {
        return WriteData(text.data(), text.size()) ? static_cast<int64_t>(text.size()) : -1;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return WriteData(out.data(), out.size()) ? static_cast<int64_t>(out.size()) : -1;
}

int64_t CItemArray::WriteBodies(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return WriteDataText(text);
}

bool CItemArray::WriteData(const void* buffer, size_t n)
{
    CSingleLock lock(m_bodyLock);
    if (!m_pDataFile || !m_pDataFile->WriteAt(m_nDataPos, buffer, n))
        return false;
    m_nDataPos += n;
    return true;
}

size_t CItemArray::ReadData(void* buffer, size_t n)
{
    CSingleLock lock(m_bodyLock);
    uint64_t length = 0;
    if (!m_pDataFile || !m_pDataFile->GetLength(length) || m_nDataPos >= length)
        return 0;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, length - m_nDataPos));
    if (!m_pDataFile->ReadAt(m_nDataPos, buffer, take))
        return 0;
    m_nDataPos += take;
    return take;
}

void CItemArray::SeekData(int64_t position)
{
    CSingleLock lock(m_bodyLock);
    if (position >= 0)
        m_nDataPos = static_cast<uint64_t>(position);
}

int64_t CItemArray::GetDataLength()
{
    CSingleLock lock(m_bodyLock);
    uint64_t length = 0;
    if (!m_pDataFile || !m_pDataFile->GetLength(length))
        return -1;
    return static_cast<int64_t>(length);
}

bool CItemArray::SetDataLength(int64_t n)
{
    CSingleLock lock(m_bodyLock);
    return n >= 0 && m_pDataFile && m_pDataFile->SetLength(static_cast<uint64_t>(n));
}

void CItemArray::SeekDataEnd()
{
    CSingleLock lock(m_bodyLock);
    uint64_t length = 0;
    if (m_pDataFile && m_pDataFile->GetLength(length))
        m_nDataPos = length;
}

void CItemArray::CloseDataFile()
{
    CSingleLock lock(m_bodyLock);
    if (m_pDataFile)
        m_pDataFile->Close();
    m_pDataFile.reset();
}

std::string CItemArray::ReadBody(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return std::string();
    const CItem& it = *GetItem(index);
    const int32_t offset = it.m_nOffset;
    const int32_t length = it.m_nLength;
    if (length <= 0)
        return std::string();
    // A damaged offset or length must not make us read outside the file or take
    // memory the file could never fill: the read is bounded by what is there.
    const int64_t size = FileSize(MakeDataFileName());
    if (offset < 0 || (size >= 0 && offset >= size))
        return std::string();
    // A reader per read: the UI thread and the patrol read bodies of one list at
    // the same time.
    CMyFile reader;
    if (OpenForRead(reader, offset) != 0)
        return std::string();
    const int64_t want = size >= 0 ? std::min<int64_t>(length, size - offset) : length;
    std::string body(static_cast<size_t>(want), '\0');
    size_t got = 0;
    try {
        while (got < body.size()) {
            const size_t n = reader.Read(body.data() + got, body.size() - got);
            if (n == 0)
                break;
            got += n;
        }
    } catch (const CFileException&) {
        // what was read stays
    }
    reader.Close();
    body.resize(got);
    return body;
}
