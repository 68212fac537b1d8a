/*
 * Cuts a file or a text in memory into the parts that are sent, one per call of TakeNextPart. When
 * no part of the current line is left, TakeNextPart reads the next line through ReadSourceLine and
 * has WrapCurrentLine work out the break offsets; later calls only hand out the pieces between
 * them. m_nNextPart carries that state, negative meaning that a new line is due. m_nConsumed moves
 * a whole line at a time, so positions inside a line are its start plus a break offset.
 */
#include "shell/TextSendSource.h"

#include <cstring>

#include "mailtext/Paragraph.h"
#include "store/ProcessSettings.h"

namespace {

std::string ExpandTabs(const std::string& part, uint32_t tabWidth)
{
    if (part.find('\t') == std::string::npos)
        return part;
    const uint32_t width = tabWidth == 0 ? 1 : tabWidth;
    std::string out;
    for (char c : part) {
        // Tab stops count in bytes from the start of the part, not of the source line. With width
        // 8, "ab\tc" gets 6 blanks after "ab", and a tab already on a stop gets a full 8.
        if (c == '\t')
            out.append(width - out.size() % width, ' ');
        else
            out += c;
    }
    return out;
}

}  // namespace

CTextSendSource::~CTextSendSource()
{
    Close();
}

bool CTextSendSource::OpenFile(const std::string& path)
{
    Close();
    m_pFile = std::fopen(path.c_str(), "rb");
    if (!m_pFile)
        return false;
    std::fseek(m_pFile, 0, SEEK_END);
    const long size = std::ftell(m_pFile);
    std::fseek(m_pFile, 0, SEEK_SET);
    // Binary mode makes this a byte count that ftell positions can be compared with. A failed
    // ftell gives -1 and so a total of 0.
    m_nTotal = size > 0 ? static_cast<uint32_t>(size) : 0;
    return true;
}

void CTextSendSource::SetText(std::string text)
{
    Close();
    text.resize(std::strlen(text.c_str()));
    // Texts of this desktop end their lines with LF alone: each becomes CR LF.
    m_strText.clear();
    m_strText.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An LF that already follows a CR is left alone. "a\nb" grows to "a\r\nb", so the total
        // becomes 4, counted after the conversion.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            m_strText += '\r';
        m_strText += text[i];
    }
    m_bFromMemory = true;
    m_nReadPointer = 0;
    m_bTextLeft = true;
    m_nTotal = static_cast<uint32_t>(m_strText.size());
}

void CTextSendSource::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

uint32_t CTextSendSource::GetReadPosition() const
{
    return m_nConsumed;
}

bool CTextSendSource::ReadSourceLine(std::string& line)
{
    line.clear();
    if (m_bFromMemory) {
        if (!m_bTextLeft)
            return false;
        const size_t cr = m_strText.find('\r', m_nReadPointer);
        if (cr == std::string::npos) {
            line = m_strText.substr(m_nReadPointer);
            m_nReadPointer = m_strText.size();
            m_bTextLeft = false;
        } else {
            line = m_strText.substr(m_nReadPointer, cr - m_nReadPointer + 1);
            // Past the CR and the LF of a CR LF pair; a break at the very end
            // leaves no empty line to send after it.
            m_nReadPointer = cr + 1 < m_strText.size() && m_strText[cr + 1] == '\n' ? cr + 2 : cr + 1;
            m_bTextLeft = m_nReadPointer < m_strText.size();
        }
        m_nConsumed = static_cast<uint32_t>(m_nReadPointer);
        return true;
    }
    if (!m_pFile)
        return false;
    int c = 0;
    // A longer line comes out in pieces, and only the piece holding the LF gets a CR: 2500
    // characters and an LF give 1998 bytes without CR, then 502 with one.
    while (line.size() < kFilePieceBytes && (c = std::fgetc(m_pFile)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (std::ferror(m_pFile)) {
        m_bReadFailed = true;
        return false;
    }
    m_nConsumed = static_cast<uint32_t>(std::ftell(m_pFile));
    // Empty means end of file; a blank line still holds its LF at this point.
    if (line.empty())
        return false;
    if (line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line += '\r';
    }
    return true;
}

void CTextSendSource::WrapCurrentLine()
{
    // The CR is kept out of the wrapping, so it cannot count towards the width.
    const bool hadCr = !m_strLine.empty() && m_strLine.back() == '\r';
    std::string body = hadCr ? m_strLine.substr(0, m_strLine.size() - 1) : m_strLine;
    m_breaks.clear();
    CParagraph::WrapText(m_breaks, true, body);
}

bool CTextSendSource::TakeNextPart(std::string& part, uint32_t& sentBefore)
{
    if (m_nNextPart < 0) {
        // Must be taken before ReadSourceLine, which moves m_nConsumed past the new line.
        m_nPosition = m_nConsumed;
        if (!ReadSourceLine(m_strLine))
            return false;
        WrapCurrentLine();
        m_nNextPart = 0;
    }
    const size_t k = static_cast<size_t>(m_nNextPart);
    const uint32_t start = k == 0 ? 0 : m_breaks[k - 1];
    sentBefore = m_nPosition + start;
    const CProcessSettings& settings = GetProcessSettings();
    // With breaks at 80 and 160 in a 200-byte line, three calls give bytes 0-79, 80-159 and the
    // rest. The first two get a CR added; the last keeps whatever ending the line has.
    if (k < m_breaks.size()) {
        part = ExpandTabs(m_strLine.substr(start, m_breaks[k] - start), settings.m_nTabWidth) + '\r';
        ++m_nNextPart;
    } else {
        part = ExpandTabs(m_strLine.substr(start), settings.m_nTabWidth);
        m_nNextPart = -1;
    }
    return true;
}

bool CTextSendSource::IsExhausted() const
{
    // This comes first because m_nConsumed already covers the whole line while parts of it are
    // still waiting.
    if (m_nNextPart >= 0)
        return false;
    if (m_bFromMemory)
        return !m_bTextLeft;
    return !m_pFile || m_nConsumed >= m_nTotal;
}
