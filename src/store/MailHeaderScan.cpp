/*
 * Offers each line to three fields; a field moves from NOT_SEEN to OPEN at the first line with its
 * name and to DONE at the next line that does not begin with a blank or tab. Values are kept raw
 * and decoded only when asked for, so encoded words folded over several lines stand joined before
 * DecodeMimeHeader sees them.
 */
#include "store/MailHeaderScan.h"

#include "store/MailAddress.h"
#include "store/MimeHeader.h"
#include "store/TextUtil.h"

#include <strings.h>

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlankOrTab(text[i]))
        ++i;
    return text.substr(i);
}

}  // namespace

void CMailHeaderScan::Field::Examine(std::string_view line)
{
    if (m_state == OPEN) {
        if (!line.empty() && IsBlankOrTab(line[0])) {
            m_value += ' ';
            m_value.append(SkipBlanks(line));
            return;
        }
        // DONE is final: a second line with the same name changes nothing.
        m_state = DONE;
    }
    if (m_state == NOT_SEEN && line.size() >= m_name.size() &&
        ::strncasecmp(line.data(), m_name.data(), m_name.size()) == 0) {
        // The value starts after the name and its blanks; a line that is no
        // more than the name has an empty value.
        m_value.assign(SkipBlanks(line.substr(m_name.size())));
        m_state = OPEN;
    }
}

void CMailHeaderScan::Examine(std::string_view line)
{
    m_from.Examine(line);
    m_subject.Examine(line);
    m_date.Examine(line);
}

void CMailHeaderScan::GetSender(std::string& address, std::string& name) const
{
    SplitMailAddress(DecodeMimeHeader(m_from.Value()), address, name);
}

std::string CMailHeaderScan::GetSubject() const
{
    return TrimString(DecodeMimeHeader(m_subject.Value()));
}
