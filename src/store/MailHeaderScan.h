#pragma once
// The sender, subject and date of a mail's header, read line by line as a mail
// file is filed: each is taken from the first line that starts with its name,
// with the continuation lines that follow, unfolded as RFC 5322 says (the line
// break goes, the blanks that begin the next line become one blank) and its
// encoded words decoded in whatever charset they name.

#include <string>
#include <string_view>

class CMailHeaderScan {
public:
    // One line of the mail, without its line end.
    void Examine(std::string_view line);

    bool HasFrom() const { return m_from.Found(); }
    bool HasSubject() const { return m_subject.Found(); }
    bool HasDate() const { return m_date.Found(); }
    // The decoded sender split into its address and the name to show (the
    // address when it has none).
    void GetSender(std::string& address, std::string& name) const;
    // The decoded subject, trimmed.
    std::string GetSubject() const;
    // The date value as written.
    const std::string& GetDateText() const { return m_date.Value(); }

private:
    class Field {
    public:
        explicit Field(std::string_view name) : m_name(name) {}
        void Examine(std::string_view line);
        bool Found() const { return m_state != NOT_SEEN; }
        const std::string& Value() const { return m_value; }

    private:
        enum State { NOT_SEEN, OPEN, DONE };
        std::string_view m_name;
        std::string m_value;
        State m_state = NOT_SEEN;
    };
    Field m_from{"FROM:"};
    Field m_subject{"SUBJECT:"};
    Field m_date{"DATE:"};
};
